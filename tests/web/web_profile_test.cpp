// What the chat page asks besides the chat: /api/me, /api/avatar, voice notes from
// the browser and the staff's media route, over the website server.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/bridge.hpp"
#include "records/media.hpp"
#include "web/chat_fixture.hpp"

namespace {

using qv::Json;
using qvtest::RawHttpClient;
using qvtest::RawReply;

class WebProfile : public qvtest::ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    token = login(num(1));
    jid = jid_of(token);
  }
  std::filesystem::path media() {
    qv::using_account bind(acc.get());
    return qv::media_dir();
  }
  // A raw voice upload with the given extra headers (Content-Length included).
  std::optional<RawReply> upload(const std::string& tok, std::string_view headers,
                                 std::string_view body) {
    RawHttpClient c(port());
    std::string r = "POST /api/voice HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nCookie: qel_web=" + tok +
                    "\r\nCF-Connecting-IP: " + ip() + "\r\n" + std::string(headers) + "\r\n" +
                    std::string(body);
    return c.request(r);
  }
  std::string token, jid;
};

TEST_F(WebProfile, PageInfoWithoutAndWithASession) {
  auto r = get("/api/me", from());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_FALSE(r->header("Set-Cookie"));
  Json j = r->json();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  const std::vector<std::string> eight{"business", "logged_in", "logo",      "voice",
                                       "rtl",      "strings",   "allow_new", "online"};
  EXPECT_EQ(keys, eight);
  EXPECT_FALSE(j["logged_in"].get<bool>());
  EXPECT_TRUE(j["online"].get<bool>());
  EXPECT_EQ(j["strings"]["web_send_code"], "Send code");
  EXPECT_EQ(j["strings"].size(), 50u);
  EXPECT_FALSE(j["strings"].contains("m_web_error"));

  r = get_as(token, "/api/me");
  ASSERT_TRUE(r);
  j = r->json();
  keys.clear();
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  auto twelve = eight;
  for (auto k : {"name", "wa_name", "phone", "menu"}) twelve.push_back(k);
  EXPECT_EQ(keys, twelve);
  EXPECT_TRUE(j["logged_in"].get<bool>());
  EXPECT_EQ(j["wa_name"], "");
  EXPECT_EQ(j["phone"], num(1));
  EXPECT_TRUE(j["menu"].contains("items"));
  const std::string cookie = r->header("Set-Cookie").value_or("");
  EXPECT_TRUE(cookie.starts_with("qel_web=" + token + ";")) << cookie;
  EXPECT_NE(cookie.find("Max-Age=34560000"), std::string::npos) << cookie;

  // A blocked number counts as no session.
  {
    qv::using_account bind(acc.get());
    ASSERT_TRUE(qv::svc_web_block(jid, true).ok);
  }
  r = get_as(token, "/api/me");
  EXPECT_FALSE(r->json()["logged_in"].get<bool>());
  EXPECT_FALSE(r->header("Set-Cookie"));
}

TEST_F(WebProfile, PageSwitchesFollowTheSettings) {
  struct Case {
    Json settings;
    const char* key;
    Json want;
  };
  qvtest::write_file(media() / "logo.png", "png");
  for (const auto& c : std::vector<Case>{
           {{{"bot_logo", "logo.png"}}, "logo", "/media/logo.png"},
           {{{"bot_logo", "gone.png"}}, "logo", ""},
           {{{"bot_logo", "../bot_data.json"}}, "logo", ""},
           {{{"voice_enabled", false}, {"complaints_enabled", true}}, "voice", true},
           {{{"voice_enabled", false}, {"complaints_enabled", false}}, "voice", false},
           {{{"voice_enabled", true}, {"complaints_enabled", false}}, "voice", true},
           {{{"web_allow_new", false}}, "allow_new", false},
       }) {
    set(c.settings);
    auto r = get("/api/me", from());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->json()[c.key], c.want) << c.settings.dump();
  }
  engine().update_status(Json{{"state", "reconnecting"}});
  EXPECT_FALSE(get("/api/me", from())->json()["online"].get<bool>());
}

TEST_F(WebProfile, TheAvatarIsServedWhileFreshAndAskedOfTheEngineOnce) {
  const std::string digits = num(1).substr(1);
  std::string base;
  {
    qv::using_account bind(acc.get());
    base = qv::avatar_path(digits);
  }
  std::filesystem::create_directories(std::filesystem::path(base).parent_path());
  const auto put = [&](const std::string& ext, double hours_old) {
    qvtest::write_file(base + ext, ext == ".none" ? "" : "pic" + ext);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec ts[2] = {now, now};
    ts[1].tv_sec -= static_cast<time_t>(hours_old * 3600);
    ASSERT_EQ(utimensat(AT_FDCWD, (base + ext).c_str(), ts, 0), 0);
  };
  const auto clear = [&] {
    for (auto ext : {".jpg", ".png", ".none"}) std::filesystem::remove(base + ext);
    engine().pop_requests();
  };
  struct Case {
    std::vector<std::pair<std::string, double>> files;
    bool connected;
    int status;
    std::string body;  // the picture's bytes, or the JSON answer
    std::size_t requests;
  };
  for (const auto& c : std::vector<Case>{
           {{{".jpg", 23}}, true, 200, "pic.jpg", 0},
           {{{".jpg", 25}}, true, 202, R"({"ok":false,"wait":true})", 1},
           {{{".jpg", 25}}, false, 404, R"({"ok":false,"none":true})", 0},
           {{{".jpg", 25}, {".png", 1}}, true, 200, "pic.png", 0},
           {{{".none", 5}}, true, 404, R"({"ok":false,"none":true})", 0},
           {{{".none", 7}}, true, 202, R"({"ok":false,"wait":true})", 1},
           {{}, true, 202, R"({"ok":false,"wait":true})", 1},
       }) {
    clear();
    engine().update_status(Json{{"state", c.connected ? "connected" : "reconnecting"}});
    for (const auto& [ext, hours] : c.files) put(ext, hours);
    auto r = get_as(token, "/api/avatar");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.body;
    if (c.status == 200) {
      EXPECT_EQ(r->body, c.body);
      EXPECT_EQ(r->header("Cache-Control"), "private, no-store");
      EXPECT_EQ(r->header("Content-Type"), c.body == "pic.png" ? "image/png" : "image/jpeg");
    } else {
      EXPECT_EQ(r->json(), Json::parse(c.body));
    }
    if (c.status == 202) (void)get_as(token, "/api/avatar");  // asking again queues nothing
    EXPECT_EQ(engine().pop_requests().size(), c.requests) << c.body;
  }
  EXPECT_EQ(get("/api/avatar", from())->status, 401);
}

TEST_F(WebProfile, VoiceUploadsAreCheckedInOrderBeforeTheBodyIsRead) {
  struct Case {
    std::string headers;
    std::string body;
    int status;
    const char* message;  // key of the answer's text, or none
  };
  const std::string blob(64, 'x');
  const auto len = [](std::size_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; };
  for (const auto& c : std::vector<Case>{
           {"Content-Type: audio/webm;codecs=opus\r\n" + len(0), "", 413, "m_web_voice_big"},
           {"Content-Type: audio/webm\r\n", "", 413, "m_web_voice_big"},
           {"Content-Type: audio/webm\r\nContent-Length: abc\r\n", "", 413, "m_web_voice_big"},
           {"Content-Type: audio/webm\r\n" + len(3000001), "", 413, "m_web_voice_big"},
           {len(blob.size()), blob, 415, "m_web_error"},
           {"Content-Type: audio/x-wav\r\n" + len(blob.size()), blob, 415, "m_web_error"},
           {"Content-Type: AUDIO/WEBM ; codecs=opus\r\n" + len(blob.size()), blob, 200, nullptr},
           {"Content-Type: audio/mp4\r\n" + len(blob.size()), blob, 200, nullptr},
           // The ninth upload within the minute, though three before were refused.
           {"Content-Type: audio/ogg\r\n" + len(blob.size()), blob, 429, "m_web_slow_down"},
       }) {
    auto r = upload(token, c.headers, c.body);
    ASSERT_TRUE(r) << c.headers;
    EXPECT_EQ(r->status, c.status) << c.headers;
    if (c.message) {
      EXPECT_EQ(message_of(*r), qv::tr(c.message)) << c.headers;
    }
    if (c.status != 200) continue;
    EXPECT_EQ(r->json(), Json({{"ok", true}}));
  }
  // Two stored notes, named for their types, each in the customer's chat and only theirs.
  std::vector<std::string> links;
  for (const auto& m : chat(jid))
    if (m.contains("audio")) links.push_back(m["audio"]);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_TRUE(links[0].starts_with("/api/media/voice_web_") && links[0].ends_with(".webm"));
  EXPECT_TRUE(links[1].ends_with(".m4a"));
  EXPECT_EQ(get_as(token, links[0])->body, blob);
  const std::string other = login(num(2));
  EXPECT_EQ(get_as(other, links[0])->status, 404);
  // Another customer has a limit of their own; without a session the answer is 401.
  EXPECT_EQ(upload(other, "Content-Type: audio/ogg\r\n" + len(blob.size()), blob)->status, 200);
  EXPECT_EQ(upload("nope", "Content-Type: audio/ogg\r\n" + len(blob.size()), blob)->status, 401);
}

TEST_F(WebProfile, ARefusedOrShortUploadEndsItsConnection) {
  // Refused: the recording is never taken for a next request on the connection.
  RawHttpClient c(port());
  std::string req = "POST /api/voice HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nCookie: qel_web=" + token +
                    "\r\nCF-Connecting-IP: " + ip() +
                    "\r\nContent-Type: audio/x-wav\r\nContent-Length: 40\r\n\r\n";
  auto r = c.request(req + "GET /api/me HTTP/1.1\r\nHost: x\r\n\r\n12345");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 415);
  EXPECT_TRUE(c.closed());

  // Shorter than announced: a 500 once the body times out or the client goes away,
  // with the log line, and nothing stored.
  RawHttpClient s(port());
  ASSERT_TRUE(s.send("POST /api/voice HTTP/1.1\r\nHost: 127.0.0.1:8765\r\nCookie: qel_web=" +
                     token + "\r\nCF-Connecting-IP: " + ip() +
                     "\r\nContent-Type: audio/ogg\r\nContent-Length: 1000\r\n\r\nshort"));
  ::shutdown(s.fd(), SHUT_WR);
  r = s.read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(message_of(*r), qv::tr("m_web_error"));
  auto errors = lines("web", "error");
  ASSERT_FALSE(errors.empty());
  EXPECT_TRUE(errors.back().starts_with("Website voice error: ")) << errors.back();
  EXPECT_TRUE(chat(jid).empty());
}

TEST_F(WebProfile, StaffMediaNeedsTheAdminCheck) {
  qvtest::write_file(media() / "any.ogg", "voice");
  // Without the admin module the path is unknown.
  auto r = get("/admin/media/any.ogg", from());
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "Not found");
  std::vector<bool> csrf_asked;
  qv::web_register_admin({[](const std::string&) { return true; },
                          [&](qv::WebHandler& h, bool csrf) -> std::optional<qv::HttpResponse> {
                            csrf_asked.push_back(csrf);
                            if (h.cookie("qel_admin").value_or("") == "staff") return std::nullopt;
                            return h.send_json(Json{{"ok", false}}, 401);
                          }});
  EXPECT_EQ(get("/admin/media/any.ogg", from())->status, 401);
  r = get("/admin/media/any.ogg", from("Cookie: qel_admin=staff\r\n"));
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "voice");
  EXPECT_EQ(r->header("Cache-Control"), "no-store");
  EXPECT_EQ(get("/admin/media/%2e%2e%2fbot_data.json", from("Cookie: qel_admin=staff\r\n"))->status,
            404);
  EXPECT_EQ(csrf_asked, std::vector<bool>(3, false));
}

}  // namespace
