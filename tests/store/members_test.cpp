// The member an incoming message names, and finding members by id in a document.
#include "store/members.hpp"

#include <gtest/gtest.h>

#include "support/identity_fixture.hpp"

namespace qv {
namespace {

using namespace identity_test;

// An empty id, or one with no "@", comes back unchanged, and the alias map isn't even created for
// it.
TEST(ResolveIdentity, EmptyIdWritesNothing) {
  Json d = Json::object({{"registered_users", Json::array()}});
  EXPECT_EQ(resolve_identity(d, "", {}), "");
  EXPECT_EQ(resolve_identity(d, "no-at", {}), "no-at");
  EXPECT_FALSE(d.contains("jid_alias"));
}

// A record can hold the phone id in three places: its own jid, its pn_jid, or only the digits of
// its mobile. Each must lead to that record, whose jid is the answer, and the linked id is then
// stored both in the record's lid and as an alias.
TEST(ResolveIdentity, LinkedIdWithMembersPhoneIdFindsMember) {
  for (const char* how : {"jid", "pn_jid", "mobile"}) {
    SCOPED_TRACE(how);
    Json u = std::string(how) == "jid"      ? member(kPn)
             : std::string(how) == "pn_jid" ? member("web-abc@x", "", "", kPn)
                                            : member("web-abc@x", "+923001234567");
    Json d = Json::object({{"registered_users", Json::array({u})}});
    std::string want = u["jid"];
    EXPECT_EQ(resolve_identity(d, kLid + "", {kPn}), want);
    EXPECT_EQ(d["registered_users"][0]["lid"], kLid);
    EXPECT_EQ(d["jid_alias"][kLid], want);
  }
}

// With no phone id beside it, the linked id can't be tied to the mobile, so it is returned as sent
// and the record's lid stays empty.
TEST(ResolveIdentity, NumberAloneDoesNotFindALinkedId) {
  Json d = Json::object({{"registered_users", Json::array({member("web-1@x", "+923001234567")})}});
  EXPECT_EQ(resolve_identity(d, kLid, {}), kLid);
  EXPECT_EQ(d["registered_users"][0]["lid"], "");
}

// Both records match kPn, the first through pn_jid and the second through jid: place in the list
// decides, not which field matched.
TEST(ResolveIdentity, FirstMemberWinsAndMembersBeatAliases) {
  Json d =
      Json::object({{"registered_users", Json::array({member("a@lid", "", "", kPn), member(kPn)})},
                    {"jid_alias", Json::object({{kLid, "other@lid"}})}});
  EXPECT_EQ(resolve_identity(d, kLid, {kPn}), "a@lid");
  EXPECT_EQ(d["jid_alias"][kLid], "a@lid");  // retargeted in place
}

TEST(ResolveIdentity, StrangerKeepsFirstIdAndAliasesTheRest) {
  Json d = Json::object();
  std::string sent = "923001234567:5@c.us";
  EXPECT_EQ(resolve_identity(d, sent, {kLid}), sent);  // as sent, not made bare
  // The alias key is the bare phone id while its target keeps the device suffix. The inner
  // parentheses stop the macro from splitting its arguments at the commas in the braces.
  EXPECT_EQ(d["jid_alias"], (Json{{kPn, sent}, {kLid, sent}}));
  // A later message under the linked id alone lands on the same id.
  EXPECT_EQ(resolve_identity(d, kLid, {}), sent);
  EXPECT_EQ(d["jid_alias"].size(), 2u);
}

TEST(ResolveIdentity, SeveralAliasTargetsChooseTheMessageIdFirst) {
  // "b@lid" stands first in the map, so answering "A" below shows that map order doesn't decide.
  Json d = Json::object({{"jid_alias", Json::object({{"b@lid", "B"}, {"a@lid", "A"}})}});
  EXPECT_EQ(resolve_identity(d, "a@lid", {"b@lid"}), "A");
  Json e = Json::object({{"jid_alias", Json::object({{"b@lid", "B"}, {"a@lid", "A"}})}});
  EXPECT_EQ(resolve_identity(e, "b@lid", {"a@lid"}), "B");
}

TEST(ResolveIdentity, AliasMapIsCapped) {
  for (std::size_t start : {std::size_t(20000), std::size_t(19999)}) {
    Json alias = Json::object();
    // Appended straight to the ordered store: keyed inserts would search each time.
    auto& items = static_cast<Json::object_t::Container&>(alias.get_ref<Json::object_t&>());
    for (std::size_t i = 0; i < start; ++i) items.emplace_back(std::to_string(i) + "@lid", "t");
    Json d = Json::object({{"jid_alias", std::move(alias)}});
    resolve_identity(d, "member@s.whatsapp.net", {"new@lid"});
    if (start == 20000) {
      // A map already at 20000 loses its oldest 2000 entries before the new one goes in: 20000 -
      // 2000 + 1 = 18001. Starting from 19999, the new entry just reaches 20000 and nothing is
      // dropped.
      EXPECT_EQ(d["jid_alias"].size(), 18001u);
      EXPECT_FALSE(d["jid_alias"].contains("1999@lid"));
      EXPECT_TRUE(d["jid_alias"].contains("2000@lid"));
    } else {
      EXPECT_EQ(d["jid_alias"].size(), 20000u);
      EXPECT_TRUE(d["jid_alias"].contains("0@lid"));
    }
  }
}

TEST(MemberOf, ExactComparison) {
  Json d = Json::object({{"registered_users", Json::array({member(kPn), member(kPn)})}});
  d["registered_users"][1]["name"] = "second";
  Json* m = member_of(d, kPn);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ((*m)["name"], "Customer 1");
  // Unlike resolve_identity, the lookup doesn't strip a device suffix.
  EXPECT_EQ(member_of(d, "923001234567:1@s.whatsapp.net"), nullptr);
  EXPECT_EQ(member_of(Json::object(), kPn), nullptr);
  (*m)["credits"] = 5;  // the live item
  EXPECT_EQ(d["registered_users"][0]["credits"], 5);
}

}  // namespace
}  // namespace qv
