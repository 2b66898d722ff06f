// Finding and downloading the tunnel client, against a release-host stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/digest.hpp"
#include "components/components.hpp"
#include "web/sites/website_services.hpp"
#include "web/stand_in_http.hpp"
#include "web/tunnel_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using qv::Json;
using qvtest::StandInHttp;
using qvtest::StandInRequest;

class Install : public qvtest::TunnelFixture {
 protected:
  void SetUp() override {
    TunnelFixture::SetUp();
    fs::remove_all(bin());
  }
  qv::CloudflaredSource source(const StandInHttp& host, std::string path = "/dl/cf") {
    qv::CloudflaredSource s;
    s.machine = {false, "x86_64"};
    s.urls = {{"linux-amd64", host.url(path)}};
    return s;
  }
  std::vector<std::pair<int, std::string>> progress;
  qv::InstallProgress on_progress() {
    return [this](int p, const std::string& t) { progress.emplace_back(p, t); };
  }
};

TEST(CloudflaredKey, MachineTypesPickTheirBuild) {
  struct Case {
    bool windows;
    std::string machine, key;
    bool known;
  };
  for (const auto& c : std::vector<Case>{{false, "x86_64", "linux-amd64", true},
                                         {false, "AMD64", "linux-amd64", true},
                                         {false, "aarch64", "linux-386", false},
                                         {false, "i686", "linux-386", false},
                                         {true, "arm64", "windows-amd64", true},
                                         {true, "x86", "windows-386", true},
                                         {true, "AMD64", "windows-amd64", true}}) {
    EXPECT_EQ(qv::cloudflared_download_key({c.windows, c.machine}), c.key) << c.machine;
    EXPECT_EQ(qv::CLOUDFLARED_URLS().count(c.key), c.known ? 1u : 0u) << c.key;
  }
  EXPECT_EQ(qv::CLOUDFLARED_URLS().size(), 3u);
  for (const auto& [key, url] : qv::CLOUDFLARED_URLS())
    EXPECT_TRUE(url.starts_with("https://") &&
                url.find("/cloudflare/cloudflared/releases/download/" +
                         std::string(qv::CLOUDFLARED_VERSION) + "/cloudflared-" + key) !=
                    std::string::npos)
        << url;
}

TEST_F(Install, StartingThePublicLinkFetchesThePinnedBuildAndChecksItsDigest) {
  const std::string exe = qvtest::read_file(QV_FAKE_CLOUDFLARED);
  StandInHttp release([&](const StandInRequest&) { return StandInHttp::answer(200, exe, "x"); });
  setenv("QV_CLOUDFLARED_BASE_URL", release.url("/releases/").c_str(), 1);
  qv::using_account b(acc.get());
  site().start();
  creds("ready_after=50");
  struct Case {
    std::string what, sha256;
    bool starts;
  } cases[] = {{"a wrong digest", std::string(64, '0'), false},
               {"the right digest", qv::sha256_hex(exe), true}};
  std::size_t asked_before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("QV_CLOUDFLARED_SHA256", c.sha256.c_str(), 1);
    auto r = qv::svc_tunnel_start();
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(qvtest::wait_for([&] {
      return release.requests().size() > asked_before && !qv::COMPONENTS().job("cloudflared").busy;
    }));
    asked_before = release.requests().size();
    if (c.starts) {
      EXPECT_TRUE(state_is("running"));
    } else {
      EXPECT_EQ(qv::COMPONENTS().job("cloudflared").ok, std::optional<bool>(false));
      EXPECT_FALSE(fs::exists(bin() / "cloudflared"));
      EXPECT_EQ(tunnel().state(), "stopped");
    }
  }
  unsetenv("QV_CLOUDFLARED_SHA256");
  unsetenv("QV_CLOUDFLARED_BASE_URL");
  auto asked = release.requests();
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& r : asked)
    EXPECT_EQ(r.path,
              "/releases/" + std::string(qv::CLOUDFLARED_VERSION) + "/cloudflared-linux-amd64");
}

TEST_F(Install, ReportsProgressPerPieceAndTheDownloadedClientRunsATunnel) {
  std::string body(1048576, 'b');
  StandInHttp host([&](const StandInRequest&) { return StandInHttp::answer(200, body, "x"); });
  auto err = qv::install_cloudflared(on_progress(), nullptr, source(host));
  ASSERT_FALSE(err) << *err;
  EXPECT_EQ(progress, (std::vector<std::pair<int, std::string>>{{24, "Downloading 25%"},
                                                                {49, "Downloading 50%"},
                                                                {73, "Downloading 75%"},
                                                                {98, "Downloading 100%"}}));
  struct stat st {};
  ASSERT_EQ(::stat((bin() / "cloudflared").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat(bin().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 022, 0u);
  EXPECT_FALSE(fs::exists(bin() / "cloudflared.part"));
  EXPECT_EQ(count("installer", "info", "cloudflared installed ✔"), 1u);

  // Without a length: no progress; through a redirect; then the client runs.
  std::string exe = qvtest::read_file(QV_FAKE_CLOUDFLARED);
  StandInHttp release([&](const StandInRequest& r) -> std::string {
    if (r.path == "/latest")
      return "HTTP/1.1 302 Found\r\nLocation: /files/cf\r\nContent-Length: 0\r\n\r\n";
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + exe;
  });
  progress.clear();
  auto src = source(release, "/latest");
  src.sha256 = {{"linux-amd64", qv::sha256_hex(exe)}};
  err = qv::install_cloudflared(on_progress(), nullptr, src);
  ASSERT_FALSE(err) << *err;
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(qv::cloudflared_path(), bin() / "cloudflared");
  creds("ready_after=50");
  ASSERT_TRUE(tunnel().start(site().port()).ok);
  EXPECT_TRUE(state_is("running"));
}

TEST_F(Install, NoBuildForThisSystemWritesNothing) {
  StandInHttp host([](const StandInRequest&) { return StandInHttp::answer(200, "x"); });
  for (std::string machine : {"aarch64", "i686"}) {
    auto src = source(host);
    src.machine = {false, machine};
    src.urls = qv::CLOUDFLARED_URLS();
    EXPECT_EQ(qv::install_cloudflared(on_progress(), nullptr, src),
              std::optional<std::string>("No cloudflared build for this system"));
    EXPECT_FALSE(fs::exists(bin()));
  }
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(Install, AFailedDownloadKeepsTheClientThatWasThere) {
  fs::create_directories(bin());
  qvtest::write_file(bin() / "cloudflared", "old client");
  std::string loop_to;
  struct Case {
    std::string name, raw, error;
    std::optional<std::string> sha;
  };
  std::vector<Case> cases = {
      {"error status", StandInHttp::answer(500, "no"), "HTTP 500", std::nullopt},
      {"redirect to plain http elsewhere",
       "HTTP/1.1 302 Found\r\nLocation: http://downloads.example.test/cf\r\n"
       "Content-Length: 0\r\n\r\n",
       "https only", std::nullopt},
      {"redirect loop", "HTTP/1.1 302 Found\r\nLocation: /dl/cf\r\nContent-Length: 0\r\n\r\n",
       "too many times", std::nullopt},
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: lots\r\n\r\nabc", "not a number",
       std::nullopt},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this", "incomplete",
       std::nullopt},
      {"checksum", StandInHttp::answer(200, "new client"), "checksum", std::string(64, '0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInHttp host([&](const StandInRequest&) { return c.raw; });
    auto src = source(host);
    if (c.sha) src.sha256 = {{"linux-amd64", *c.sha}};
    auto err = qv::install_cloudflared(on_progress(), nullptr, src);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find(c.error), std::string::npos) << *err;
    EXPECT_EQ(qvtest::read_file(bin() / "cloudflared"), "old client");
    EXPECT_EQ(qv::cloudflared_path(), bin() / "cloudflared");
  }
  // A download cut short leaves its partial file, never the client's name.
  EXPECT_TRUE(fs::exists(bin() / "cloudflared.part"));
}

TEST_F(Install, TheClientInBinWinsAndAFolderOfThatNameDoesNot) {
  fs::create_directories(bin() / "cloudflared");
  fs::path other = tmp.path() / "path-bin";
  qvtest::write_file(other / "cloudflared", "#!/bin/sh\n");
  fs::permissions(other / "cloudflared", fs::perms::owner_all);
  std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (other.string() + ":" + old).c_str(), 1);
  EXPECT_EQ(qv::cloudflared_path(), other / "cloudflared");
  fs::remove(bin() / "cloudflared");
  install_fake();
  EXPECT_EQ(qv::cloudflared_path(), bin() / "cloudflared");
  ::setenv("PATH", old.c_str(), 1);
}

}  // namespace
