// Renaming members, automatic member names and the queue of contact saves.
#include <gtest/gtest.h>

#include <stdexcept>

#include "bot/chain/contact_saves.hpp"
#include "campaign_fixture.hpp"
#include "services/member_rename.hpp"

namespace {

using qv::Json;
using qvtest::member;

// Tests renaming, automatic customer names and the queue of contact saves against a campaign store
// seeded with three members. One has a number with a plus sign, one has no number and one has
// plain digits. A rename changes the member and puts the number in pending_contact_saves, which
// the tests read back after each step. The naming tests run inside the store's transaction,
// because the counter they use lives in the document.
class MemberNames : public qvtest::CampaignStore {
 protected:
  void SetUp() override {
    CampaignStore::SetUp();
    edit([](Json& d) {
      d["registered_users"] =
          Json::array({member("ali@lid", "Ali", "+923001234567"), member("sara@lid", "Sara", ""),
                       member("zed@lid", "Zed", "923007654321")});
      d["pending_contact_saves"] = Json::array();
    });
  }
  Json saves() { return doc()["pending_contact_saves"]; }
};

TEST_F(MemberNames, RenameRefusalsChangeNothing) {
  // The name is checked before the member is looked up: an unknown jid with a blank name gets the
  // message about the name. A jid of the wrong type is simply not found.
  struct Case {
    Json jid, name;
    std::string message;
  } cases[] = {
      {"ali@lid", "   ", "Name cannot be empty."},
      {"nobody@lid", "   ", "Name cannot be empty."},
      {"ali@lid", nullptr, "Name cannot be empty."},
      {"nobody@lid", "New", "Member not found."},
      {"", "New", "Member not found."},
      {Json::array(), "New", "Member not found."},
  };
  const Json before = doc();
  for (const Case& c : cases) {
    auto r = qv::svc_rename_member(c.jid, c.name);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message) << c.jid.dump() << " " << c.name.dump();
  }
  EXPECT_EQ(doc()["registered_users"], before["registered_users"]);
  EXPECT_TRUE(saves().empty());
  EXPECT_TRUE(logs("activity").empty());
}

TEST_F(MemberNames, RenameStoresTheCutNameAndQueuesTheContactAgain) {
  // Trimmed first, then cut to 60 characters. Cutting first would count the two leading spaces and
  // leave only 58 letters.
  const std::string long_name = "  " + std::string(70, 'x') + " ";
  auto r = qv::svc_rename_member("ali@lid", long_name);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Name saved. It is also sent to WhatsApp contacts.");
  EXPECT_EQ(doc()["registered_users"][0]["name"], std::string(60, 'x'));
  ASSERT_TRUE(qv::svc_rename_member("zed@lid", "Zed").ok) << "the same name is queued again";
  ASSERT_TRUE(qv::svc_rename_member("ali@lid", "Ali K").ok);
  // Traced: Ali is queued, then Zed, then Ali again. The second Ali removes the first and goes to
  // the end, so Zed leads. The queued jid is built from the digits of the phone, not taken from
  // the member's own jid.
  EXPECT_EQ(
      saves(),
      Json::array(
          {{{"phone", "923007654321"}, {"jid", "923007654321@s.whatsapp.net"}, {"name", "Zed"}},
           {{"phone", "923001234567"}, {"jid", "923001234567@s.whatsapp.net"}, {"name", "Ali K"}}}))
      << "a phone queued again moves to the end with its newest name";
  ASSERT_TRUE(qv::svc_rename_member("sara@lid", "Sara B").ok) << "no number: renamed, not queued";
  EXPECT_EQ(doc()["registered_users"][1]["name"], "Sara B");
  EXPECT_EQ(saves().size(), 2u);
  EXPECT_EQ(logs("activity")[0], "Contact renamed: Ali -> " + std::string(60, 'x'));
  // Index 3 is the fourth successful rename, so a rename to the same name and one without a number
  // are logged too.
  EXPECT_EQ(logs("activity")[3], "Contact renamed: Sara -> Sara B");
}

TEST_F(MemberNames, QueueKeepsOneEntryPerPhoneWithDigitsFolded) {
  edit([](Json& d) {
    // Two stale entries for the same phone (an older document) both go.
    d["pending_contact_saves"] = Json::array({{{"phone", "923001234567"}, {"name", "old"}},
                                              {{"phone", "111"}, {"name", "B"}},
                                              {{"phone", "923001234567"}, {"name", "older"}}});
    // The digits fold to 923001234567, which matches both stale entries. They are removed and one
    // new entry is added behind 111, which keeps its place.
    qv::queue_contact_sync(d, member("x", "Urdu digits",
                                     "+\xDB\xB9\xDB\xB2\xDB\xB3\xDB\xB0\xDB\xB0\xDB\xB1\xDB\xB2"
                                     "\xDB\xB3\xDB\xB4\xDB\xB5\xDB\xB6\xDB\xB7"));
    qv::queue_contact_sync(d, member("y", "", "+923001234567"));  // no name: nothing
    qv::queue_contact_sync(d, member("z", "No number", " - "));   // no digits: nothing
  });
  EXPECT_EQ(saves(), Json::array({{{"phone", "111"}, {"name", "B"}},
                                  {{"phone", "923001234567"},
                                   {"jid", "923001234567@s.whatsapp.net"},
                                   {"name", "Urdu digits"}}}));
}

TEST_F(MemberNames, AutomaticNamesUseTheStoredPrefixAndNeverRepeatANumber) {
  // The counter is shared by all prefixes, so the numbers run from 1 to 5 while the prefix
  // changes. A missing or blank prefix becomes Customer, spaces around Guest are trimmed, and the
  // number 7 is used as text. The order of the cases matters.
  struct Case {
    Json prefix;
    std::string name;
  } cases[] = {{nullptr, "Customer 1"},
               {"   ", "Customer 2"},
               {" Guest ", "Guest 3"},
               {"", "Customer 4"},
               {7, "7 5"}};
  for (const Case& c : cases) {
    std::string got;
    edit([&](Json& d) {
      // Null stands for a key that is absent, not for a stored null.
      if (c.prefix.is_null())
        d["settings"].erase("customer_prefix");
      else
        d["settings"]["customer_prefix"] = c.prefix;
      got = qv::next_customer_name(d);
    });
    EXPECT_EQ(got, c.name) << c.prefix.dump();
  }
  // A transaction that fails after taking numbers leaves the counter as it was.
  EXPECT_THROW(edit([](Json& d) {
                 EXPECT_EQ(qv::next_customer_name(d), "7 6");
                 EXPECT_EQ(qv::next_customer_name(d), "7 7");
                 throw std::runtime_error("later step failed");
               }),
               std::runtime_error);
  EXPECT_EQ(doc()["app"]["customer_seq"], 5);
}

}  // namespace
