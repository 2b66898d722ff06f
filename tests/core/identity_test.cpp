#include "core/identity.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

const std::string kPn = "923001234567@s.whatsapp.net";
const std::string kLid = "12345678901234@lid";

Json member(std::string jid, std::string mobile = "", std::string lid = "", std::string pn = "") {
  return Json{{"jid", jid},           {"lid", lid},   {"pn_jid", pn},  {"mobile_number", mobile},
              {"name", "Customer 1"}, {"credits", 0}, {"sub_until", 0}};
}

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

TEST(ResolveIdentity, EmptyIdWritesNothing) {
  Json d = Json::object({{"registered_users", Json::array()}});
  EXPECT_EQ(resolve_identity(d, "", {}), "");
  EXPECT_EQ(resolve_identity(d, "no-at", {}), "no-at");
  EXPECT_FALSE(d.contains("jid_alias"));
}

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

TEST(ResolveIdentity, NumberAloneDoesNotFindALinkedId) {
  Json d = Json::object({{"registered_users", Json::array({member("web-1@x", "+923001234567")})}});
  EXPECT_EQ(resolve_identity(d, kLid, {}), kLid);
  EXPECT_EQ(d["registered_users"][0]["lid"], "");
}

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
  EXPECT_EQ(d["jid_alias"], (Json{{kPn, sent}, {kLid, sent}}));
  // A later message under the linked id alone lands on the same id.
  EXPECT_EQ(resolve_identity(d, kLid, {}), sent);
  EXPECT_EQ(d["jid_alias"].size(), 2u);
}

TEST(ResolveIdentity, SeveralAliasTargetsChooseTheMessageIdFirst) {
  Json d = Json::object({{"jid_alias", Json::object({{"b@lid", "B"}, {"a@lid", "A"}})}});
  EXPECT_EQ(resolve_identity(d, "a@lid", {"b@lid"}), "A");
  Json e = Json::object({{"jid_alias", Json::object({{"b@lid", "B"}, {"a@lid", "A"}})}});
  EXPECT_EQ(resolve_identity(e, "b@lid", {"a@lid"}), "B");
}

TEST(ResolveIdentity, AliasMapIsCapped) {
  for (std::size_t start : {std::size_t(20000), std::size_t(19999)}) {
    Json alias = Json::object();
    // Appended straight to the ordered store: keyed inserts would search each time.
    auto& items = static_cast<Json::object_t::Container&>(
        alias.get_ref<Json::object_t&>());
    for (std::size_t i = 0; i < start; ++i) items.emplace_back(std::to_string(i) + "@lid", "t");
    Json d = Json::object({{"jid_alias", std::move(alias)}});
    resolve_identity(d, "member@s.whatsapp.net", {"new@lid"});
    if (start == 20000) {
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
  EXPECT_EQ(member_of(d, "923001234567:1@s.whatsapp.net"), nullptr);
  EXPECT_EQ(member_of(Json::object(), kPn), nullptr);
  (*m)["credits"] = 5;  // the live item
  EXPECT_EQ(d["registered_users"][0]["credits"], 5);
}

}  // namespace
}  // namespace qv
