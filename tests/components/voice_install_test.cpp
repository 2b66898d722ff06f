// The offline voice component's install: the speech package when missing and
// the model of the account's size from a stand-in model host, every file
// checked against its digest, model.bin last.
#include "components/voice_install.hpp"

#include <gtest/gtest.h>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/digest.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "bot/voice/voice.hpp"
#include "rules/support/test_http_server.hpp"
#include "store/database.hpp"
#include "support/test_support.hpp"

namespace {

using qv::Json;
namespace fs = std::filesystem;

class VoiceInstallTest : public ::testing::Test {
 protected:
  VoiceInstallTest()
      : host([this](const qvtest::SeenRequest& r) -> qvtest::CannedReply {
          auto it = files.find(r.target);
          if (it == files.end()) return {404, {}, "missing"};
          return {200, {{"Content-Type", "application/octet-stream"}}, it->second};
        }) {
    qv::init_program_paths(tmp.path() / "quelvane" / "quelvane");
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
    qv::ACCOUNTS().load();
    bind = std::make_unique<qv::using_account>(&qv::ACCOUNTS().selected());
    files["/vad.bin"] = std::string(300000, 'v');
    files["/model.bin"] = std::string(700000, 'm');
    mark = qv::log_book().last_id();
    qv::set_voice_package_installer({});
  }
  ~VoiceInstallTest() override { qv::set_voice_package_installer({}); }

  void package() {
    qvtest::write_file(pkg / "faster_whisper" / "models.json",
                       R"({"sizes": {"small": [{"name": "model.bin", "approx_bytes": 700000},
                                                {"name": "vad.bin", "approx_bytes": 300000}],
                                     "base": [{"name": "model.bin"}]}})");
    qv::plugin_path_prepend(pkg);
  }
  void source(const std::string& size, std::string model_digest = {}) {
    if (model_digest.empty()) model_digest = qv::sha256_hex(files["/model.bin"]);
    Json list = Json::array(
        {{{"name", "vad.bin"},
          {"url", host.url("/vad.bin")},
          {"sha256", qv::sha256_hex(files["/vad.bin"])}},
         {{"name", "model.bin"}, {"url", host.url("/model.bin")}, {"sha256", model_digest}}});
    qvtest::write_file(qv::voice_model_source_file(), Json({{"sizes", {{size, list}}}}).dump());
  }
  std::vector<std::string> installer_log() const {
    std::vector<std::string> out;
    for (auto kind : qv::LOG_KINDS)
      for (auto& e : qv::log_book().entries_after(kind, mark))
        if (e.source == "installer") out.push_back(e.message);
    return out;
  }
  qv::InstallOutcome install() {
    return qv::install_voice_component(
        [this](int p, const std::string& t) { progress.emplace_back(p, t); }, [] { return false; });
  }

  qvtest::TempDir tmp;
  fs::path pkg = tmp.path() / "plugins" / "voice";
  std::map<std::string, std::string> files;
  qvtest::TestHttpServer host;
  std::unique_ptr<qv::using_account> bind;
  std::int64_t mark = 0;
  std::vector<std::pair<int, std::string>> progress;
};

TEST_F(VoiceInstallTest, DownloadsTheModelWithThePackageAlreadyThere) {
  package();
  source("small");
  bool fetched = false;
  qv::set_voice_package_installer([&](const qv::InstallProgress&) {
    fetched = true;
    return qv::InstallOutcome{};
  });
  EXPECT_EQ(install(), std::nullopt);
  EXPECT_FALSE(fetched);
  fs::path dir = qv::paths().MODELS_DIR / "whisper-small";
  EXPECT_EQ(qvtest::read_file(dir / "model.bin"), files["/model.bin"]);
  EXPECT_EQ(qvtest::read_file(dir / "vad.bin"), files["/vad.bin"]);
  EXPECT_TRUE(qv::VoiceEngine::model_ready("small"));
  EXPECT_EQ(installer_log(),
            (std::vector<std::string>{"Downloading the voice model 'small' (one time)...",
                                      "Voice model 'small' ready ✔"}));
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress[0], std::make_pair(-1, std::string("Installing...")));
  EXPECT_EQ(progress[1],
            std::make_pair(-1, std::string("Downloading voice model 'small'... (one time)")));
  EXPECT_EQ(progress.back().second, "Downloading model.bin");
  // One figure per piece on disk, over the sizes the list announces, never 100 early.
  using Step = std::pair<int, std::string>;
  EXPECT_EQ(std::vector<Step>(progress.begin() + 2, progress.end()),
            (std::vector<Step>{{26, "Downloading vad.bin"},
                               {30, "Downloading vad.bin"},
                               {56, "Downloading model.bin"},
                               {82, "Downloading model.bin"},
                               {99, "Downloading model.bin"}}));
  // model.bin is fetched last even when the list names it first.
  auto seen = host.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/vad.bin");
  EXPECT_EQ(seen[1].target, "/model.bin");
}

TEST_F(VoiceInstallTest, AMissingPackageIsFetchedFirstAndTheSizeFollowsTheAccount) {
  qv::DB().tx([](Json& d) { d["settings"]["voice_model"] = "base"; });
  qvtest::write_file(
      qv::voice_model_source_file(),
      Json({{"sizes",
             {{"base", Json::array({{{"name", "model.bin"},
                                     {"url", host.url("/model.bin")},
                                     {"sha256", qv::sha256_hex(files["/model.bin"])}}})}}}})
          .dump());
  int fetched = 0;
  qv::set_voice_package_installer([&](const qv::InstallProgress&) {
    ++fetched;
    package();
    return qv::InstallOutcome{};
  });
  EXPECT_EQ(install(), std::nullopt);
  EXPECT_EQ(fetched, 1);
  EXPECT_TRUE(qv::VoiceEngine::model_ready("base"));
}

TEST_F(VoiceInstallTest, FailuresLeaveNoModelBehind) {
  package();
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string error;
  } cases[] = {
      {"wrong digest", [&] { source("small", std::string(64, 'a')); },
       "checksum mismatch (download damaged): model.bin"},
      {"no model source", [&] { fs::remove(qv::voice_model_source_file()); },
       "no source is configured for the voice model 'small': write the address and SHA-256 of "
       "each file into " +
           qv::voice_model_source_file().string()},
      {"file missing on the host",
       [&] {
         source("small");
         files.erase("/model.bin");
       },
       ""},
      {"plain http elsewhere",
       [&] {
         qvtest::write_file(
             qv::voice_model_source_file(),
             R"({"sizes": {"small": [{"name": "model.bin", "url": "http://example.com/m",
                                "sha256": ")" +
                 std::string(64, 'a') + R"("}, {"name": "vad.bin",
                                "url": "https://example.com/v", "sha256": ")" +
                 std::string(64, 'b') + "\"}]}}");
       },
       "refused address for model.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(qv::paths().MODELS_DIR);
    files["/model.bin"] = std::string(700000, 'm');
    c.setup();
    auto err = install();
    ASSERT_TRUE(err.has_value());
    if (!c.error.empty()) {
      EXPECT_EQ(*err, c.error);
    }
    EXPECT_FALSE(qv::VoiceEngine::model_ready("small"));
    fs::path dir = qv::paths().MODELS_DIR / "whisper-small";
    EXPECT_FALSE(fs::exists(dir / "model.bin.part"));
  }
  // Without a way to fetch the package the install says so.
  fs::remove_all(pkg);
  EXPECT_EQ(install(), std::string("the speech package cannot be installed here"));
}

TEST_F(VoiceInstallTest, CancellingMidFileStopsAtThePieceAndLeavesNothing) {
  package();
  source("small");
  auto err = qv::install_voice_component(
      [this](int p, const std::string& t) { progress.emplace_back(p, t); },
      [this] { return progress.size() > 2; });  // once the first piece is on disk
  EXPECT_EQ(err, std::string("cancelled"));
  fs::path dir = qv::paths().MODELS_DIR / "whisper-small";
  EXPECT_FALSE(fs::exists(dir / "vad.bin"));
  EXPECT_FALSE(fs::exists(dir / "vad.bin.part"));
  EXPECT_EQ(host.requests().size(), 1u);  // model.bin never asked for
  EXPECT_FALSE(qv::VoiceEngine::model_ready("small"));
}

}  // namespace
