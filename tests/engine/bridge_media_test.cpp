// Profile pictures and WhatsApp broadcast lists through a real bridge.
#include "base/base64.hpp"
#include "base/clock.hpp"
#include "bridge_fixture.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

std::string base64(std::string_view bytes) { return qv::encode_base64(bytes); }

const std::string kJpegHead = "\xFF\xD8\xFF\xE0";
// The length is given so that the string is exactly the eight bytes of the PNG signature.
const std::string kPngHead("\x89PNG\r\n\x1A\n", 8);

// Tests post a picture and then look at which files the account's avatars folder holds for one
// fixed number.
class BridgeMediaTest : public qvtest::BridgeFixture {
 protected:
  // The picture name of 923001234567 (first 32 hex digits of SHA-256 of the digits).
  fs::path pic(qv::Account& acc) {
    // The name is written out instead of computed, so a change in how names are derived fails
    // here; it would orphan pictures already stored.
    return acc.dir / "avatars" / "9f545b34641264848f0653da69036bdc";
  }
  // Which of the three files exist for 923001234567.
  std::string files(qv::Account& acc) {
    // The endings found are joined in a fixed order, so a result of ".jpg" also says that neither
    // of the other two files exists.
    std::string out;
    for (const char* ext : {".jpg", ".png", ".none"})
      if (fs::exists(pic(acc).string() + ext)) out += ext;
    return out;
  }
  void avatar(const Json& data, qv::Account* acc = nullptr) {
    post_ok("/internal/avatar", {{"jid", "923001234567@s.whatsapp.net"}, {"data", data}}, acc);
  }
};

TEST_F(BridgeMediaTest, PictureNamesComeFromTheDigits) {
  // avatar_path takes no account, so the one to use must be bound for this scope.
  qv::using_account bind(a1.get());
  EXPECT_EQ(qv::avatar_path("923001234567"), pic(*a1).string());
  for (std::string same : {"+92 300-1234567", "92 (300) 123 4567", "923001234567@s.whatsapp.net"})
    EXPECT_EQ(qv::avatar_path(same), pic(*a1).string()) << same;
  // The last entry is made of Arabic-Indic digits: just ASCII digits count, so it gives no name,
  // like text without digits.
  for (std::string none : {"", "abc", "+--", "٩٢٣"}) EXPECT_EQ(qv::avatar_path(none), "") << none;
}

TEST_F(BridgeMediaTest, EachAnswerLeavesOneFile) {
  const std::string jpeg = kJpegHead + "jpeg body";
  const std::string png = kPngHead + "png body";
  avatar(base64(jpeg));
  EXPECT_EQ(files(*a1), ".jpg");
  EXPECT_EQ(qvtest::read_file(pic(*a1).string() + ".jpg"), jpeg);

  avatar("");  // the chat has no picture (any more)
  // The marker takes the picture's place, which records that the chat was asked and has none.
  EXPECT_EQ(files(*a1), ".none");
  EXPECT_EQ(fs::file_size(pic(*a1).string() + ".none"), 0u);

  avatar(base64(png));
  EXPECT_EQ(files(*a1), ".png");
  EXPECT_EQ(qvtest::read_file(pic(*a1).string() + ".png"), png);

  // Not strict Base64, or not a JPEG or PNG: the marker.
  std::string b = base64(jpeg);
  // The JPEG is 13 bytes, so its Base64 has 20 characters; cutting one leaves 19, which is not a
  // multiple of four. The others have a line break, URL-safe letters, a leading space, another
  // image format, or a value that is not text.
  for (Json bad : {Json(b.substr(0, 8) + "\n" + b.substr(8)), Json("_-" + b.substr(2)),
                   Json(b.substr(0, b.size() - 1)), Json(" " + b), Json(base64("GIF89a....")),
                   Json(base64("RIFF....WEBPVP8 ")), Json(nullptr), Json(12345)}) {
    SCOPED_TRACE(bad.dump().substr(0, 40));
    // A good picture is stored first each time, so the marker must replace it and cannot be left
    // over from the previous case.
    avatar(base64(jpeg));
    avatar(bad);
    EXPECT_EQ(files(*a1), ".none");
  }
}

TEST_F(BridgeMediaTest, PictureSizeBoundary) {
  // The head counts towards the limit, so the filler is shortened by its size. The picture is then
  // exactly as large as allowed, and one more byte turns it into the marker.
  const std::string at_limit =
      kJpegHead + std::string(qv::AVATAR_MAX_BYTES - kJpegHead.size(), 'x');
  avatar(base64(at_limit));
  EXPECT_EQ(files(*a1), ".jpg");
  EXPECT_EQ(fs::file_size(pic(*a1).string() + ".jpg"), qv::AVATAR_MAX_BYTES);
  avatar(base64(at_limit + "x"));
  EXPECT_EQ(files(*a1), ".none");
  EXPECT_EQ(fs::file_size(pic(*a1).string() + ".none"), 0u);
}

TEST_F(BridgeMediaTest, UnusableNumbersStoreNothing) {
  // No id, nothing before the @, letters alone, and digits that come after the @: none gives a
  // usable number. The engine still gets ok, but not even the folder is created.
  for (Json body : {Json::object(), Json{{"jid", "@s.whatsapp.net"}, {"data", base64(kJpegHead)}},
                    Json{{"jid", "abc@s.whatsapp.net"}}, Json{{"jid", "x@92300"}}})
    EXPECT_EQ(post_ok("/internal/avatar", body), (Json{{"ok", true}})) << body.dump();
  EXPECT_FALSE(fs::exists(a1->dir / "avatars"));
}

TEST_F(BridgeMediaTest, EachAccountKeepsItsOwnPictures) {
  // Both accounts report the same number, so the file names are equal and the folders alone keep
  // them apart.
  avatar(base64(kJpegHead + "one"), a1.get());
  avatar(base64(kPngHead + "two"), a2.get());
  EXPECT_EQ(files(*a1), ".jpg");
  EXPECT_EQ(files(*a2), ".png");
}

TEST_F(BridgeMediaTest, PlantedLinkIsReplacedNotFollowed) {
  const fs::path target = tmp / "elsewhere.txt";
  qvtest::write_file(target, "keep me");
  fs::create_directories(a1->dir / "avatars");
  // All three names are links to an existing file. Writing through one would overwrite that file,
  // and a link left behind would still count as existing in files().
  for (const char* ext : {".jpg", ".png", ".none"})
    fs::create_symlink(target, pic(*a1).string() + ext);
  avatar(base64(kJpegHead + "new"));
  EXPECT_EQ(qvtest::read_file(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(pic(*a1).string() + ".jpg"));
  EXPECT_EQ(files(*a1), ".jpg");
}

// Strict means full padding, the standard alphabet and no stray characters. "QQ==" is 16 and 16,
// or 010000 010000; the first eight bits are 01000001, the letter A, and the rest is padding.
TEST(BridgeBase64, StrictDecoding) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QQ", std::nullopt},
      {"QQ=", std::nullopt},
      {"Q===", std::nullopt},
      {"QQ=A", std::nullopt},
      {"Q Q=", std::nullopt},
      {"QUJD\n", std::nullopt},
      {"-_8=", std::nullopt},
      {"QUJDé", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::decode_base64_strict(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------- broadcast lists

class BridgeListsTest : public qvtest::BridgeFixture {
 protected:
  // Gives a copy of the stored entry, or null when the list is unknown.
  Json list(const std::string& jid) {
    // The snapshot is kept in a variable because looping over a part of a temporary would read
    // freed memory.
    const Json d = doc();
    for (const Json& e : d["wa_broadcast_lists"])
      if (e["jid"] == jid) return e;
    return nullptr;
  }
  std::vector<std::string> order() {
    std::vector<std::string> out;
    const Json d = doc();
    for (const Json& e : d["wa_broadcast_lists"]) out.push_back(e["jid"].get<std::string>());
    return out;
  }
  void report(const Json& lists) { post_ok("/internal/broadcast-lists", {{"lists", lists}}); }
};

TEST_F(BridgeListsTest, ReportsMergeIntoTheStoredCopy) {
  change(*a1, [](Json& d) {
    d["wa_broadcast_lists"] = Json::array({{{"jid", "A@broadcast"},
                                            {"name", "Alpha"},
                                            {"recipients", {"1@s.whatsapp.net"}},
                                            {"updated", "old"},
                                            {"readable", true}},
                                           {{"jid", "B@broadcast"},
                                            {"name", "Beta"},
                                            {"recipients", Json::array()},
                                            {"updated", "old"},
                                            {"readable", false}}});
  });
  // The clock stands still, so the time the bridge writes is the same text as now.
  qv::PinnedClock clock(qv::make_utc(2025, 3, 1, 9, 30, 0));
  const std::string now = qv::fmt_datetime();
  // The empty name for B must not wipe the stored "Beta", while its recipients are replaced and it
  // becomes readable.
  report({{{"jid", "B@broadcast"},
           {"name", ""},
           {"ok", true},
           {"recipients", {"1@s.whatsapp.net", "2@s.whatsapp.net", "3@s.whatsapp.net"}}},
          {{"jid", "C@broadcast"},
           {"name", "Gamma"},
           {"ok", true},
           {"recipients", {"4@s.whatsapp.net", "5@s.whatsapp.net"}}}});
  // A is missing from the report but stays, B keeps its place and the new C goes to the end: a
  // report merges and does not replace.
  EXPECT_EQ(order(), (std::vector<std::string>{"A@broadcast", "B@broadcast", "C@broadcast"}));
  EXPECT_EQ(list("A@broadcast")["updated"], "old");
  EXPECT_EQ(list("B@broadcast"),
            (Json{{"jid", "B@broadcast"},
                  {"name", "Beta"},
                  {"recipients", {"1@s.whatsapp.net", "2@s.whatsapp.net", "3@s.whatsapp.net"}},
                  {"updated", now},
                  {"readable", true}}));
  EXPECT_EQ(list("C@broadcast")["recipients"].size(), 2u);
  EXPECT_EQ(lines("activity", "info"),
            std::vector<std::string>{"Broadcast lists read from WhatsApp: 2"});
}

TEST_F(BridgeListsTest, UnreadableListsKeepWhatWasKnown) {
  change(*a1, [](Json& d) {
    d["wa_broadcast_lists"] = Json::array({{{"jid", "A@broadcast"},
                                            {"name", "Alpha"},
                                            {"recipients", {"1@s", "2@s", "3@s", "4@s", "5@s"}},
                                            {"updated", "old"},
                                            {"readable", true}}});
  });
  // Five entries: a known list that failed, a new one that failed, and three ids that are not
  // storable lists, namely the status feed, a group and an empty id.
  report({{{"jid", "A@broadcast"}, {"name", "Alpha 2"}, {"ok", false}, {"error", "not allowed"}},
          {{"jid", "N@broadcast"}, {"ok", false}},
          {{"jid", "status@broadcast"}, {"ok", true}},
          {{"jid", "120363@g.us"}, {"ok", true}},
          {{"jid", ""}, {"ok", true}}});
  Json a = list("A@broadcast");
  // A failed read keeps the five recipients and the readable mark, but still takes the new name
  // and time.
  EXPECT_EQ(a["recipients"].size(), 5u);
  EXPECT_EQ(a["readable"], true);
  EXPECT_EQ(a["name"], "Alpha 2");
  EXPECT_NE(a["updated"], "old");
  // Without a name, the part of the id before the @ is used. The time is compared with itself
  // because the clock is not pinned here.
  EXPECT_EQ(list("N@broadcast"), (Json{{"jid", "N@broadcast"},
                                       {"name", "N"},
                                       {"recipients", Json::array()},
                                       {"updated", list("N@broadcast")["updated"]},
                                       {"readable", false}}));
  EXPECT_EQ(order(), (std::vector<std::string>{"A@broadcast", "N@broadcast"}));
  // N failed too but gave no error text, so it adds no warning.
  EXPECT_EQ(lines("broadcast", "warn"),
            std::vector<std::string>{"Could not read broadcast list A@broadcast: not allowed"});
  // The count is of entries reported, not stored: five came in and two are kept.
  EXPECT_EQ(lines("activity", "info"),
            std::vector<std::string>{"Broadcast lists read from WhatsApp: 5"});
}

TEST_F(BridgeListsTest, TheSameListTwiceInOneReport) {
  // The second entry finds what the first one just stored, so its failure is treated like that of
  // a known list and no duplicate appears.
  report({{{"jid", "D@broadcast"}, {"name", "First"}, {"ok", true}, {"recipients", {"1@s"}}},
          {{"jid", "D@broadcast"}, {"ok", false}}});
  Json d = list("D@broadcast");
  EXPECT_EQ(d["name"], "First");
  EXPECT_EQ(d["recipients"], (Json{"1@s"}));
  EXPECT_EQ(d["readable"], true);
  EXPECT_EQ(order().size(), 1u);
}

TEST_F(BridgeListsTest, EmptyAndBrokenReports) {
  report(Json::array());
  // A body without "lists" counts as an empty report, so it is accepted and logged with 0 as well.
  post_ok("/internal/broadcast-lists", Json::object());
  EXPECT_TRUE(doc()["wa_broadcast_lists"].empty());
  EXPECT_EQ(lines("activity", "info"),
            std::vector<std::string>(2, "Broadcast lists read from WhatsApp: 0"));
  // Text, a single object, and a good entry followed by a number. The last one shows that a report
  // is stored whole or not at all, since its valid first entry must not remain.
  for (Json bad : {Json{{"lists", "A@broadcast"}}, Json{{"lists", {{"jid", "A@broadcast"}}}},
                   Json{{"lists", {{{"jid", "A@broadcast"}, {"ok", true}}, 7}}}}) {
    auto r = post("/internal/broadcast-lists", bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500) << bad.dump();
  }
  EXPECT_TRUE(doc()["wa_broadcast_lists"].empty());
  // Still the two lines from the empty reports: a broken one fails before it is logged as read.
  EXPECT_EQ(lines("activity", "info").size(), 2u);
}

TEST_F(BridgeListsTest, RefreshNeedsAConnectedEngine) {
  qv::using_account bind(a1.get());
  for (std::string state : {"qr", "starting"}) {
    qv::ENGINE().update_status({{"state", state}, {"qr", "x"}});
    auto r = qv::svc_refresh_broadcast_lists();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Connect WhatsApp first.");
  }
  // A refused refresh must leave nothing queued, or it would run later once the engine connects.
  EXPECT_TRUE(qv::ENGINE().pop_requests().empty());
  qv::ENGINE().update_status({{"state", "connected"}});
  // Asking twice succeeds both times but queues a single request, as the last check shows.
  for (int i = 0; i < 2; ++i) {
    auto r = qv::svc_refresh_broadcast_lists();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Reading broadcast lists from WhatsApp...");
  }
  EXPECT_EQ(qv::ENGINE().pop_requests(), (Json{{{"type", "refresh_lists"}}}));
}

}  // namespace
