#include "records/identity.hpp"

#include <gtest/gtest.h>

#include "support/identity_fixture.hpp"

namespace qv {
namespace {

using namespace identity_test;

TEST(BareJid, Forms) {
  struct Case {
    Json in;
    std::string want;
  } cases[] = {
      {"  923001234567:12@c.us \n", kPn},
      {kPn, kPn},
      {"923001234567:1:2@s.whatsapp.net", kPn},
      {kLid, kLid},
      {"12345678901234:3@lid", kLid},
      {"no-at-sign", ""},
      {"", ""},
      {nullptr, ""},
      {false, ""},
      {0, ""},
      {"x@g.us", "x@g.us"},  // other servers pass through
  };
  for (const auto& c : cases) EXPECT_EQ(bare_jid(c.in), c.want) << c.in.dump();
  EXPECT_EQ(bare_jid(std::string(" a@c.us")), "a@s.whatsapp.net");
}

TEST(MemberIds, NumberGivesAnIdFromEightDigits) {
  EXPECT_EQ(member_ids(member(kLid, "+1234567")), (std::vector<std::string>{kLid}));
  EXPECT_EQ(member_ids(member(kLid, "+12345678")),
            (std::vector<std::string>{kLid, "12345678@s.whatsapp.net"}));
  // Other-script digits in a stored number still make an ASCII id.
  EXPECT_EQ(member_ids(member(kLid, "+۹۲۳۰۰۱۲۳۴۵۶۷")), (std::vector<std::string>{kLid, kPn}));
  EXPECT_EQ(member_ids(member(kPn, "+923001234567", "", kPn)), (std::vector<std::string>{kPn}));
  EXPECT_TRUE(member_ids(Json::object()).empty());
}

TEST(FillMemberIds, FillsOnlyEmptyFields) {
  Json u = member(kLid + "", "+923001234567");
  EXPECT_TRUE(fill_member_ids(u));
  EXPECT_EQ(u["lid"], kLid);
  EXPECT_EQ(u["pn_jid"], kPn);
  EXPECT_FALSE(fill_member_ids(u));
  // Extras never replace what is set, and the jid and number never change.
  EXPECT_FALSE(fill_member_ids(u, {"999@lid", "111111111111@s.whatsapp.net"}));
  EXPECT_EQ(u["lid"], kLid);
  EXPECT_EQ(u["jid"], kLid);

  Json v{{"jid", kPn}};  // missing keys count as empty
  EXPECT_TRUE(fill_member_ids(v, {"777:4@lid"}));
  EXPECT_EQ(v["lid"], "777@lid");
  EXPECT_EQ(v["pn_jid"], kPn);
}

TEST(CleanAlts, KeepsValidIdsAmongFirstEight) {
  Json ten = Json::array();
  for (int i = 0; i < 10; ++i) ten.push_back("10000" + std::to_string(i) + "@lid");
  auto got = clean_alts(ten);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[7], "100007@lid");

  // Matches the pattern (40-character user part, long device part) but is 81 long.
  std::string long81 = std::string(40, '1') + ":" + std::string(25, '2') + "@s.whatsapp.net";
  ASSERT_EQ(long81.size(), 81u);
  ASSERT_TRUE(matches_jid_re(long81));
  EXPECT_EQ(clean_alts(Json{kPn, long81, " " + kLid + " "}), (std::vector<std::string>{kPn, kLid}));
  EXPECT_TRUE(clean_alts(Json(kPn)).empty());
  EXPECT_TRUE(clean_alts(Json::object({{"a", kPn}})).empty());
  // Too short, wrong server, non-text, blanks inside, other-script digits are dropped;
  // a valid id keeps its device part (not made bare) and loses surrounding blanks.
  EXPECT_EQ(clean_alts(Json{"ab@lid", "abc@g.us", 12345, nullptr, "abc:7@c.us", "a b c@lid",
                            "١٢٣٤@lid", "abc@lid\n"}),
            (std::vector<std::string>{"abc:7@c.us", "abc@lid"}));
}

}  // namespace
}  // namespace qv
