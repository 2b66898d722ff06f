// Fetches into memory and downloads to a file through the one redirect-following
// path: caps, status failures, refused hops and the hash returned.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/digest.hpp"
#include "net/http_download.hpp"
#include "support/error_of.hpp"
#include "support/file_site.hpp"

namespace fs = std::filesystem;

TEST(HttpFetch, FollowsRedirectsCapsAndRefuses) {
  qvtest::FileSite site;
  site.put("/ten", std::string(10, 'x'));
  qvtest::SiteFile open_end{std::string(10, 'y')};
  open_end.no_length = true;
  site.put("/open", open_end);
  qvtest::SiteFile hop{"", 302};
  hop.location = "/ten";
  site.put("/hop", hop);
  qvtest::SiteFile out{"", 301};
  out.location = "http://example.com/x?key=secret";
  site.put("/out", out);

  EXPECT_EQ(qv::http_fetch(site.url("/hop"), 10), std::string(10, 'x'));
  struct Case {
    const char* path;
    std::size_t cap;
    std::string failure;
  } cases[] = {
      {"/ten", 9, "answer too large"},
      {"/open", 9, "answer too large"},  // no length announced: the cap still holds
      {"/out", 100, "download address refused (https only)"},
      {"/none", 100, "HTTP 404 X"},  // the stand-in names every status "X"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(qvtest::error_of([&] { qv::http_fetch(site.url(c.path), c.cap); }), c.failure);
  }
  try {
    qv::http_fetch(site.url("/none"), 100);
    ADD_FAILURE() << "no failure";
  } catch (const qv::DownloadStatusError& e) {
    EXPECT_EQ(e.status, 404);
  }
}

TEST(HttpDownload, ReturnsTheHashOfWhatItWrote) {
  qvtest::FileSite site;
  std::string body(600000, 'a');
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>(i);
  qvtest::SiteFile f{body};
  f.no_length = true;
  site.put("/f", f);
  fs::path dir = fs::temp_directory_path() / ("qv-dl-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto got = qv::http_download(site.url("/f"), dir / "f");
  EXPECT_EQ(got.bytes, body.size());
  EXPECT_EQ(got.sha256, qv::sha256_hex(body));
  std::ifstream in(dir / "f", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), body);
  fs::remove_all(dir);
}

// A failure says what failed, never how long it took (curl's "after 0 ms"): one
// cause reads the same on every try, and is logged once.
TEST(HttpFailures, SayTheCauseWithoutTheTimeItTook) {
  const std::string closed = "http://127.0.0.1:9/x";  // nothing listens on the discard port
  const fs::path target = fs::temp_directory_path() / ("qv-fail-" + std::to_string(::getpid()));
  const std::string texts[] = {
      qvtest::error_of([&] { qv::http_fetch(closed, 100); }),
      qvtest::error_of([&] { qv::http_download(closed, target); }),
      qvtest::error_of([&] { qv::http_send("GET", closed, {}, std::nullopt, {}); }),
  };
  for (const auto& text : texts) {
    EXPECT_EQ(text.rfind("Failed to connect to 127.0.0.1 port 9", 0), 0u) << text;
    EXPECT_EQ(text.find(" ms"), std::string::npos) << text;
  }
  fs::remove(target);
}
