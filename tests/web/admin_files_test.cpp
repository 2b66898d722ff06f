// Pictures uploaded from the admin panel and the restore of an uploaded backup file.
#include <filesystem>
#include <functional>
#include <set>

#include "base/clock.hpp"
#include "base/fileio.hpp"
#include "base/paths.hpp"
#include "records/media.hpp"
#include "services/backups.hpp"
#include "store/database.hpp"
#include "web/admin_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using qv::Json;
using qvtest::AdminFixture;
using qvtest::RawReply;

// The length 8 covers exactly the signature bytes. What follows is plain text, so a picture here
// passes by its leading bytes and its declared type, not by being decodable. The whole string is
// 23 bytes, which the length cases further down rely on.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-picture";

// Helpers shared by the upload and restore tests. Those that call into qv's account functions bind
// acc first, because a test body runs outside any request and has no account bound by itself.
class AdminFiles : public AdminFixture {
 protected:
  // Names come back sorted, since directory order is unspecified and callers compare whole lists
  // or index into them. The error_code overload turns a folder that cannot be opened into an empty
  // list instead of an exception.
  std::vector<std::string> folder(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The binding object lives until the return, so media_dir() runs while acc is the bound account.
  fs::path media() {
    qv::using_account bind(acc.get());
    return qv::media_dir();
  }
  // An empty type sends no Content-Type line at all, which is a different request from one with an
  // empty value. The query is appended as it stands and has to bring its own question mark.
  RawReply upload(const qvtest::AdminLogin& s, std::string_view type, std::string_view bytes,
                  std::string_view query = "") {
    std::string h = type.empty() ? "" : "Content-Type: " + std::string(type) + "\r\n";
    return raw_post(s, "/admin/api/upload" + std::string(query), bytes, h);
  }
  // The account's document as the panel's backup download gives it.
  Json backup_of() {
    // Taken from the account's state at the moment of the call, so a test that edits the result
    // differs from the account just by those edits.
    qv::using_account bind(acc.get());
    return qv::backup_snapshot();
  }
  // The password travels in its own header, unencoded: a caller with characters outside Latin-1
  // has to percent-encode them first. nullopt leaves the header out. The default is the Master
  // Admin's password, so a restore by an employee must pass STAFF_PW.
  RawReply restore(const qvtest::AdminLogin& s, std::string_view body,
                   std::optional<std::string> pw = std::string(qvtest::MASTER_PW)) {
    std::string h = pw ? "X-Admin-Password: " + *pw + "\r\n" : "";
    return raw_post(s, "/admin/api/restore", body, h);
  }
};

// Level 1 in rules is enough to upload and to fetch the picture again.
TEST_F(AdminFiles, PicturesOfTheAcceptedTypesAreStoredUnderTheirKind) {
  employee("viewer", Json{{"rules", 1}});
  auto s = login_as("viewer");
  struct Case {
    std::string type, query, prefix, ext;
  };
  // The content type is matched without its parameters and in any letter case, but the kind is
  // matched exactly: "LOGO" is not "logo" and falls back to the rule_ prefix, just as a missing
  // kind does.
  for (const Case& c :
       std::vector<Case>{{"image/png; charset=binary", "?kind=logo", "logo_", ".png"},
                         {"IMAGE/PNG", "?kind=LOGO", "rule_", ".png"},
                         {"image/png", "", "rule_", ".png"}}) {
    auto r = upload(s, c.type, PNG, c.query);
    ASSERT_EQ(r.status, 200) << r.body;
    std::string name = r.json()["name"];
    EXPECT_TRUE(name.starts_with(c.prefix) && name.ends_with(c.ext)) << name;
    EXPECT_EQ(r.json()["url"], "/admin/media/" + name);
    EXPECT_TRUE(fs::exists(media() / name));
    // Fetching through the returned url proves that the name, the stored bytes and the media route
    // agree.
    auto served = get(r.json()["url"].get<std::string>(), session_headers(s, false));
    EXPECT_EQ(served->body, PNG);
  }
  // The webp sample holds three zero bytes, so it needs its explicit length: 4 for RIFF, 4 for the
  // size field, 4 for WEBP and 4 for "VP8 " make 16. Without it the string would end after the
  // fifth byte.
  const std::string gif = "GIF89a......", jpg = "\xFF\xD8\xFF\xE0....",
                    webp("RIFF\x10\0\0\0WEBPVP8 ", 16);
  EXPECT_EQ(upload(s, "image/gif", gif).status, 200);
  EXPECT_EQ(upload(s, "image/jpeg", jpg).status, 200);
  EXPECT_EQ(upload(s, "image/webp", webp).status, 200);
}

TEST_F(AdminFiles, RefusedPicturesLeaveNoFile) {
  auto s = master();
  const auto before = folder(media());
  struct Case {
    std::string type, body, headers;
    int status;
    std::string key;
  };
  // "image/jpg" is refused although "image/jpeg" is accepted. An empty body gets the same answer
  // as one that is too big. The oversized body is one byte over 5 MiB (5 * 1024 * 1024 = 5242880)
  // and is no picture either, so its 413 shows that the size is judged before the bytes.
  const std::vector<Case> cases = {
      {"image/jpg", PNG, "", 415, "m_pic_type"},
      {"", PNG, "", 415, "m_pic_type"},
      {"image/gif", PNG, "", 415, "m_pic_type"},  // bytes of another kind
      {"image/png", "", "", 413, "m_pic_big"},
      {"image/png", std::string(5242881, 'x'), "", 413, "m_pic_big"},
  };
  for (const auto& c : cases) {
    auto r = upload(s, c.type, c.body);
    EXPECT_EQ(r.status, c.status) << c.type;
    EXPECT_EQ(msg(r), qv::tr(c.key)) << c.type;
  }
  // Not a number, and fewer bytes than declared.
  for (std::string len : {"abc", "100"}) {
    // The request is written by hand because its Content-Length must be wrong. With "100" the
    // server is promised 77 bytes more than the 23 that arrive.
    qvtest::RawHttpClient c(port());
    auto r = c.request("POST /admin/api/upload HTTP/1.1\r\nHost: 127.0.0.1:8765\r\n" +
                       session_headers(s) + "Content-Type: image/png\r\nContent-Length: " + len +
                       "\r\nConnection: close\r\n\r\n" + PNG);
    // Dropping the connection without an answer is acceptable too; the one outcome ruled out is
    // success.
    if (r) {
      EXPECT_NE(r->status, 200) << len;
    }
  }
  // Compared before the upload at the limit below, which does add a file.
  EXPECT_EQ(folder(media()), before);
  // Exactly the limit is stored.
  std::string big = PNG + std::string(5242880 - PNG.size(), 'x');
  EXPECT_EQ(upload(s, "image/png", big).status, 200);
}

TEST_F(AdminFiles, ARestoreRoundTripKeepsTheQueueAndBothCopies) {
  auto s = master();
  // The backup below has no such key, so the queued message survives just if the restore carries
  // the account's current queue over.
  acc->db().tx([](Json& d) {
    d["pending_outgoing_messages"] = Json::array({Json{{"id", "q1"}, {"message", "hi"}}});
  });
  // Both web switches are on so that the website still answers the state request at the end of the
  // test.
  Json backup{
      {"faqs", Json::array({Json{{"question", "Restored"}}})},
      {"settings",
       {{"bot_logo", "../../etc/passwd"}, {"web_enabled", true}, {"web_admin_enabled", true}}}};
  auto r = restore(s, backup.dump());
  ASSERT_EQ(r.status, 200) << r.body;
  // The logo name that is no media file is not taken: the save keeps the current one.
  EXPECT_EQ(r.json(), (Json{{"ok", true},
                            {"message", qv::tr("m_restore_done")},
                            {"corrected", Json::array({"bot_logo"})}}))
      << r.body;
  auto d = acc->db().snapshot();
  EXPECT_EQ(d["faqs"][0]["question"], "Restored");
  EXPECT_EQ(d["pending_outgoing_messages"][0]["id"], "q1");
  // In sorted order "before-restore-" comes ahead of "uploaded-", which fixes the two indexes
  // below. The size is asserted first because a shorter list would make them invalid.
  auto names = folder(qv::paths().BACKUP_DIR);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with("before-restore-"));
  EXPECT_TRUE(names[1].starts_with("uploaded-"));
  EXPECT_TRUE(activity_has("Admin panel: restore from uploaded file done"));
  auto st = state(s);
  ASSERT_EQ(st.status, 200) << st.body.substr(0, 300);
  // The refused path has not become a logo address either.
  EXPECT_EQ(st.json()["logo_url"], "");
}

TEST_F(AdminFiles, TwoRestoresInOneSecondKeepTwoUploadCopies) {
  // With the clock standing still both restores see the same second, so a copy named by time alone
  // would overwrite the first one.
  qv::PinnedClock clock(qv::make_utc(2026, 3, 1, 9));
  auto s = master();
  for (int i = 0; i < 2; ++i) {
    // The file keeps the website on, otherwise the second round would have no server to talk to.
    auto r =
        restore(s, R"({"faqs": [], "settings": {"web_enabled": true, "web_admin_enabled": true}})");
    ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  }
  int uploaded = 0;
  // Each comparison adds 0 or 1.
  for (const auto& n : folder(qv::paths().BACKUP_DIR)) uploaded += n.starts_with("uploaded-");
  EXPECT_EQ(uploaded, 2);
}

TEST_F(AdminFiles, RefusedRestoresLeaveTheAccountAsItWas) {
  auto s = master();
  acc->db().tx([](Json& d) { d["faqs"] = Json::array({Json{{"question", "Mine"}}}); });
  // Kept as text, so that any difference in the document shows, whatever key it is in.
  const auto doc = acc->db().snapshot().dump();
  // Balanced brackets, so the syntax is valid and just the depth of 600 is unusual. It has to end
  // in an ordinary refusal.
  std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    std::string body;
    std::optional<std::string> pw;
    int status;
    std::string message;
    bool copy;  // an upload is kept only once it passed the backup check
  };
  // A refusal is reported in the body under status 200. An empty message means the wording is not
  // compared. The last case sends no password: it is counted as a wrong one, and its answer wins
  // over the complaint about the body, so the password is checked before the content.
  const std::vector<Case> cases = {
      {"\xff\xfe{}", qvtest::MASTER_PW, 200, "", false},
      {"not json", qvtest::MASTER_PW, 200, "", false},
      {deep, qvtest::MASTER_PW, 200, "", false},
      {"[1, 2]", qvtest::MASTER_PW, 200, qv::tr("m_restore_bad"), false},
      {R"({"faqs": {}})", qvtest::MASTER_PW, 200, qv::tr("m_restore_bad"), false},
      {R"({"faqs": [], "notes": 1})", qvtest::MASTER_PW, 200, qv::tr("m_restore_not_backup"),
       false},
      {R"({"faqs": []})", std::nullopt, 200,
       qv::tr("m_login_wrong_left_outside", {{"n", 2}, {"m", 60}}), false},
  };
  for (const auto& c : cases) {
    const auto before = folder(qv::paths().BACKUP_DIR).size();
    auto r = restore(s, c.body, c.pw);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.json()["ok"].get<bool>());
    if (!c.message.empty()) {
      EXPECT_EQ(msg(r), c.message) << c.body.substr(0, 20);
    }
    EXPECT_EQ(folder(qv::paths().BACKUP_DIR).size(), before + (c.copy ? 1 : 0));
    EXPECT_EQ(acc->db().snapshot().dump(), doc);
  }
  EXPECT_TRUE(activity_has("Admin panel: restore from uploaded file refused"));
  // Size is the exception among these refusals: it answers with status 413 instead of 200.
  auto big = restore(s, std::string(60000001, ' '));
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(msg(big), qv::tr("m_restore_read", {{"e", "size"}}));
}

// The sign-in takes the password as plain UTF-8, while the restore header carries the same bytes
// percent-encoded: the first letter is D9 BE. The restore succeeds just if the server decodes the
// header before checking it.
TEST_F(AdminFiles, APasswordOutsideLatin1TravelsPercentEncoded) {
  ASSERT_TRUE(
      vault->update_user("boss", std::nullopt, std::nullopt, std::string("پاس-ورڈ-123")).ok);
  auto s = login_as("boss", "پاس-ورڈ-123");
  auto r = restore(s, R"({"faqs": [], "_backup": {}})",
                   std::string("%D9%BE%D8%A7%D8%B3-%D9%88%D8%B1%DA%88-123"));
  EXPECT_TRUE(r.json()["ok"].get<bool>()) << r.body;
}

TEST_F(AdminFiles, ABackupsFolderThatCannotBeWrittenAnswers500AndChangesNothing) {
  auto s = master();
  // A plain file takes the folder's name, so no copy can be created inside it. The inner braces
  // close the stream at once.
  fs::remove_all(qv::paths().BACKUP_DIR);
  { std::ofstream(qv::paths().BACKUP_DIR) << "in the way"; }
  const auto doc = acc->db().snapshot().dump();
  auto r = restore(s, R"({"faqs": [], "_backup": {}})");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(msg(r), qv::tr("m_web_error"));
  EXPECT_EQ(acc->db().snapshot().dump(), doc);
  std::vector<std::string> stray;
  // The parent folder is searched because the blocked path is no longer a folder, and a half-made
  // copy could have been left beside it.
  for (const auto& e : fs::directory_iterator(qv::paths().BACKUP_DIR.parent_path()))
    if (e.path().filename().string().find("uploaded-") != std::string::npos)
      stray.push_back(e.path());
  EXPECT_TRUE(stray.empty());
  fs::remove(qv::paths().BACKUP_DIR);
}

// A backup edited by an employee with backup and settings rights: the WhatsApp admins
// stay as they are and the port stays in the save's range.
TEST_F(AdminFiles, AnEmployeesRestoreCannotRaiseRightsOrLeaveTheRange) {
  const Json admins = Json::array({Json{
      {"jid", "923001112233@s.whatsapp.net"}, {"role", "employee"}, {"perms", {{"orders", 1}}}}});
  acc->db().tx([&](Json& d) {
    d["wa_admins"] = admins;
    d["settings"]["web_port"] = 8765;
  });
  // Settings at level 2 lets the port and country code through to the range checks, so the admin
  // list is the one part kept back for lack of rights.
  employee("keeper", Json{{"backup", 2}, {"settings", 2}});
  auto keeper = login_as("keeper");
  // Taken after the transaction above, so the file differs from the account just by the edits that
  // follow.
  Json file = backup_of();
  file["wa_admins"][0]["role"] = "master";
  file["wa_admins"][0]["perms"] = {{"orders", 2}, {"members", 2}, {"settings", 2}};
  file["settings"]["web_port"] = 22;
  file["settings"]["default_country_code"] = "abc";
  auto r = restore(keeper, file.dump(), std::string(qvtest::STAFF_PW));
  ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  EXPECT_EQ(msg(r), qv::tr("m_restore_done") + " " + qv::tr("m_restore_admins_kept"));
  // The list is compared in order. Port 22 is raised to the lower bound 1024, and a country code
  // without digits becomes empty; the restore itself still succeeds.
  EXPECT_EQ(r.json()["corrected"], Json::array({"default_country_code", "web_port"}));
  auto d = acc->db().snapshot();
  EXPECT_EQ(d["wa_admins"], admins);
  EXPECT_EQ(d["settings"]["web_port"], 1024);
  EXPECT_EQ(d["settings"]["default_country_code"], "");

  // The Master Admin's restore may change them, and the activity log names each change.
  auto boss = master();
  // The same edited file again. The first restore left the admins untouched, so role and perms
  // still differ and the log has a change to name.
  r = restore(boss, file.dump());
  ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  EXPECT_EQ(msg(r), qv::tr("m_restore_done"));
  EXPECT_EQ(acc->db().snapshot()["wa_admins"][0]["role"], "master");
  EXPECT_TRUE(
      activity_has("Restore changed WhatsApp admin 923001112233@s.whatsapp.net (role, perms"))
      << activity().back();
}

// An employee's restore changes only what his rights let him change: every other
// area keeps what the account holds now, and the answer names those areas.
TEST_F(AdminFiles, AnEmployeesRestoreKeepsEveryAreaHisRightsForbid) {
  acc->db().tx([](Json& d) {
    d["registered_users"] =
        Json::array({Json{{"jid", "923001112233@s.whatsapp.net"}, {"credits", 5}}});
    d["faqs"] = Json::array({Json{{"question", "Hours"}, {"answer", "9 to 5"}}});
    d["settings"]["mysql_host"] = "db.shop.lan";
    d["spam_logs"] = Json::array(
        {Json{{"jid", "1@s.whatsapp.net"}, {"message", "buy"}, {"timestamp", qv::now_ms()}}});
    d["complaints"] = Json::array({Json{{"id", "c1"}, {"status", "open"}}});
    d["orders"] = Json::array({Json{{"id", "o1"}, {"status", "new"}}});
    d["wa_broadcast_lists"] = Json::array({Json{{"name", "Regulars"}}});
  });
  // What an edited backup tries, per area; the last member is what his rights let him do.
  struct Edit {
    // Names the permission area and also forms the translation key "area_" + area used for the
    // expected answer.
    const char* area;
    std::function<void(Json&)> edit;
  };
  // The order matters: the expected message is built by walking this list, so it has to match the
  // order in which the restore names the areas.
  const std::vector<Edit> edits = {
      {"members", [](Json& f) { f["registered_users"][0]["credits"] = 999999; }},
      {"broadcast", [](Json& f) { f["wa_broadcast_lists"][0]["name"] = "Everyone"; }},
      {"rules",
       [](Json& f) {
         // This edit adds an entry instead of changing one, so the check afterwards is on the
         // number of entries.
         f["faqs"].push_back(Json{{"question", "Stock"},
                                  {"source", "get"},
                                  {"target_url", "http://10.0.0.5/admin?q={query}"}});
       }},
      {"settings", [](Json& f) { f["settings"]["mysql_host"] = "evil.example"; }},
      {"spam", [](Json& f) { f["spam_logs"] = Json::array(); }},
      {"complaints", [](Json& f) { f["complaints"][0]["status"] = "closed"; }},
      {"orders", [](Json& f) { f["orders"][0]["status"] = "done"; }},
  };
  Json file = backup_of();
  for (const auto& e : edits) e.edit(file);

  // Members at level 1 is there to show that a level below 2 does not allow changes. The areas not
  // listed count as no right at all.
  employee("keeper", Json{{"backup", 2}, {"members", 1}, {"orders", 2}});
  auto r = restore(login_as("keeper"), file.dump(), std::string(qvtest::STAFF_PW));
  ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  std::string names;
  // Six of the seven areas are expected, joined by "; ". Orders is left out because level 2 lets
  // the employee change it.
  for (const auto& e : edits)
    if (std::string(e.area) != "orders")
      names += (names.empty() ? "" : "; ") + qv::tr("area_" + std::string(e.area));
  EXPECT_EQ(msg(r),
            qv::tr("m_restore_done") + " " + qv::tr("m_restore_areas_kept", {{"areas", names}}));
  const Json after = acc->db().snapshot();
  EXPECT_EQ(after["registered_users"][0]["credits"], 5);
  EXPECT_EQ(after["wa_broadcast_lists"][0]["name"], "Regulars");
  ASSERT_EQ(after["faqs"].size(), 1u);
  EXPECT_EQ(after["faqs"][0]["question"], "Hours");
  EXPECT_EQ(after["settings"]["mysql_host"], "db.shop.lan");
  EXPECT_EQ(after["spam_logs"].size(), 1u);
  EXPECT_EQ(after["complaints"][0]["status"], "open");
  EXPECT_EQ(after["orders"][0]["status"], "done");  // his to change

  // The Master Admin's restore takes the whole file.
  r = restore(master(), file.dump());
  ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  EXPECT_EQ(msg(r), qv::tr("m_restore_done"));
  const Json boss = acc->db().snapshot();
  EXPECT_EQ(boss["registered_users"][0]["credits"], 999999);
  EXPECT_EQ(boss["settings"]["mysql_host"], "evil.example");
  EXPECT_EQ(boss["faqs"].size(), 2u);
}

// No restore shuts the panel it came through: the owner would be locked out until
// a restart.
TEST_F(AdminFiles, NoRestoreTurnsTheAdminPanelOff) {
  // The panel has to be on beforehand, since what is tested is that a restore keeps it so.
  acc->db().tx([](Json& d) { d["settings"]["web_admin_enabled"] = true; });
  employee("keeper", Json{{"backup", 2}, {"settings", 2}});
  struct Case {
    const char* who;
    Json settings;  // the file's
  };
  // The employee case has level 2 in settings, so his settings are restored like the Master
  // Admin's and the switch is held back for its own reason, not for missing rights.
  const std::vector<Case> cases = {
      {"boss", Json{{"web_enabled", true}, {"web_admin_enabled", false}, {"bot_name", "B"}}},
      {"keeper", Json{{"web_enabled", true}, {"web_admin_enabled", false}, {"bot_name", "K"}}},
      {"boss", Json{{"web_enabled", true}, {"bot_name", "C"}}},  // missing: the default
      {"boss", Json()},                                          // a file without settings at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + c.settings.dump());
    // A fresh backup each round makes the other areas equal to the account, so the answer carries
    // no note about kept areas and can be compared exactly.
    Json file = backup_of();
    if (c.settings.is_null())
      file.erase("settings");
    else
      file["settings"] = c.settings;
    auto s = std::string(c.who) == "boss" ? master() : login_as(c.who);
    auto r =
        restore(s, file.dump(),
                std::string(std::string(c.who) == "boss" ? qvtest::MASTER_PW : qvtest::STAFF_PW));
    ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
    EXPECT_EQ(msg(r), qv::tr("m_restore_done") + " " + qv::tr("m_restore_panel_kept"));
    const Json settings = acc->db().snapshot()["settings"];
    EXPECT_EQ(settings["web_admin_enabled"], true);
    // A file without settings has no name to compare with.
    if (!c.settings.is_null()) {
      EXPECT_EQ(settings["bot_name"], c.settings["bot_name"]);  // the rest is restored
    }
  }
}

// Uploads are kept in the backups folder, but only the newest ten of them.
TEST_F(AdminFiles, OnlyTheNewestTenUploadedCopiesStay) {
  auto s = master();
  for (int i = 0; i < 13; ++i) {
    Json file = backup_of();
    // The number inside the file tells the uploads apart later, without relying on how the copies
    // are named.
    file["settings"]["bot_name"] = "upload " + std::to_string(i);
    auto r = restore(s, file.dump());
    ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  }
  std::set<std::string> kept;
  for (const auto& n : folder(qv::paths().BACKUP_DIR))
    if (n.starts_with("uploaded-"))
      kept.insert(Json::parse(qv::read_whole_file(qv::paths().BACKUP_DIR / n))["settings"].value(
          "bot_name", ""));
  std::set<std::string> newest;
  // Of the uploads 0 to 12 the first three are dropped, which leaves 3 to 12.
  for (int i = 3; i < 13; ++i) newest.insert("upload " + std::to_string(i));
  EXPECT_EQ(kept, newest);
}

TEST_F(AdminFiles, RestoreRefusesWhatIsNoAccountBackupInItsOwnWords) {
  auto s = master();
  const auto doc = acc->db().snapshot().dump();
  struct Case {
    std::string body, message;
  };
  // The first two are valid JSON but lack both the mark and a second main key; "faqs" alone does
  // not make a backup. The other two, one cut short and one plain text, fail in the parser and get
  // a different message.
  const std::vector<Case> cases = {
      {R"({"faqs": []})", qv::tr("m_restore_not_backup")},
      {R"({"faqs": [], "notes": 1})", qv::tr("m_restore_not_backup")},
      {"{\"faqs\": [", qv::tr("m_restore_not_json")},
      {"not json", qv::tr("m_restore_not_json")},
  };
  for (const auto& c : cases) {
    auto r = restore(s, c.body);
    EXPECT_FALSE(r.json()["ok"].get<bool>()) << c.body;
    EXPECT_EQ(msg(r), c.message) << c.body;
    EXPECT_EQ(acc->db().snapshot().dump(), doc);
  }
  // One of the document's main keys, or the mark, is enough.
  // (the last one turns the website off: a restored document without settings)
  for (
      std::string body :
      {R"({"faqs": [], "_backup": {}, "settings": {"web_enabled": true, "web_admin_enabled": true}})",
       R"({"faqs": [], "orders": []})"})
    EXPECT_TRUE(restore(s, body).json()["ok"].get<bool>()) << body;
}

TEST_F(AdminFiles, ARestoreKeepsTheNewestTenBeforeRestoreCopiesAndLogsWrongTypes) {
  auto s = master();
  for (int i = 0; i < 12; ++i) {
    // "orders" is an object where a list belongs. That does not refuse the restore; it is reported
    // as a warning in the db log.
    auto r = restore(s, R"({"faqs": [], "_backup": {}, "orders": {"x": 1},
                            "settings": {"web_enabled": true, "web_admin_enabled": true}})");
    ASSERT_TRUE(r.json()["ok"].get<bool>()) << r.body;
  }
  int before = 0;
  for (const auto& n : folder(qv::paths().BACKUP_DIR)) before += n.starts_with("before-restore-");
  // Twelve restores each make a copy, and the two oldest are removed.
  EXPECT_EQ(before, 10);
  EXPECT_FALSE(lines("db", "warn").empty());
  // Other warnings may stand in the same log, so it is enough that one line names the key.
  bool named = false;
  for (const auto& l : lines("db", "warn"))
    named = named || (l.find("\"orders\" held a value of the wrong type") != std::string::npos);
  EXPECT_TRUE(named);
}

TEST_F(AdminFiles, CustomersMediaNeedsTheRightsOfItsArea) {
  std::string voice, picture;
  {
    // The binding is needed just for saving and ends with the block, before the requests, which
    // have to find the account on their own.
    qv::using_account bind(acc.get());
    voice = qv::save_media_bytes("OggS-voice", ".ogg", "voice_web");
    picture = qv::save_media_bytes(PNG, ".png", "rule");
  }
  // Full rights in orders do not open the voice file: it belongs to complaints, where level 1 is
  // enough. The picture belongs to rules, so each employee can open exactly one of the two files.
  employee("seller", Json{{"orders", 2}, {"rules", 1}});
  employee("helper", Json{{"complaints", 1}});
  auto seller = login_as("seller"), helper = login_as("helper"), boss = master();
  const auto status = [&](const qvtest::AdminLogin& who, const std::string& name) {
    return get("/admin/media/" + name, session_headers(who, false))->status;
  };
  EXPECT_EQ(status(seller, voice), 403);
  EXPECT_EQ(status(seller, picture), 200);
  EXPECT_EQ(status(helper, voice), 200);
  EXPECT_EQ(status(helper, picture), 403);
  EXPECT_EQ(status(boss, voice), 200);
}

}  // namespace
