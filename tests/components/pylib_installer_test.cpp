/*
 * Drives the plug-in installer from index page to installed folder against a package index served
 * on the local host, so a wrong digest, a stall or a redirect can be staged for one file. Each
 * test fills the index first and then asks an installer, because an installer keeps the project
 * pages it has read; a test that publishes a newer version afterwards takes a new installer. The
 * path followed is: read the page, choose a wheel, read its requirements, resolve, download,
 * unpack, write the marker and swap the folder. Some tests call one of these steps directly,
 * others run a whole install or a component job. The index address, the plug-in runtime and the QR
 * handle are shared by the whole process, so the fixture resets them around each test.
 */
#include "components/pylib_installer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <optional>

#include "app/app_support.hpp"
#include "base/plugins.hpp"
#include "components/installer_fixture.hpp"
#include "components/log_capture.hpp"
#include "components/plugin_index.hpp"
#include "rules/mysql_service.hpp"
#include "support/archive_maker.hpp"
#include "support/error_of.hpp"
#include "support/mariadb_server.hpp"
#include "text/strings.hpp"

namespace {

namespace fs = std::filesystem;

using qvtest::error_of;

// Gives each test its own package index and a clean plug-in runtime. The helpers below build
// installers whose downloads stay inside the test's temporary folder.
class PluginInstall : public qvtest::InstallerTest {
 protected:
  // The base fixture is set up first. The index is a data member, so its server already exists and
  // has an address when this runs.
  void SetUp() override {
    InstallerTest::SetUp();
    setenv("QV_PLUGIN_INDEX_URL", index.base().c_str(), 1);
    qv::plugin_runtime_reset_for_tests();
  }
  void TearDown() override {
    InstallerTest::TearDown();
    // The server goes away with the fixture object, so its address must not stay in the
    // environment for the next test.
    unsetenv("QV_PLUGIN_INDEX_URL");
    qv::plugin_runtime_reset_for_tests();
    // Some tests set the QR handle to null or let a job replace it. The built-in one is put back
    // here so that this does not reach later tests.
    qv::set_qrcode_handle(qv::builtin_qrcode());
  }
  // Returns a new installer with an empty page cache, reporting to `r` if one is given. Tests call
  // it again whenever packages were added to a project whose page an earlier installer has already
  // read.
  qv::PyLibInstaller installer(qv::PyLibInstaller::Report r = {}) {
    qv::PyLibInstaller p(std::move(r));
    p.download_dir = tmp / "downloads" / "qel-pylib";
    return p;
  }
  // Flattens a resolution to "name version" texts in its own order, which lets a test check the
  // order in which packages were taken as well as the versions. It reads through `p.file`, so each
  // entry must have a chosen file.
  std::vector<std::string> versions(const qv::Resolution& r) {
    std::vector<std::string> out;
    for (const auto& [k, p] : r) out.push_back(p.name + " " + p.file->version);
    return out;
  }

  qvtest::PluginIndex index;
};

}  // namespace

TEST_F(PluginInstall, OpenAllowsHttpsAndTheLocalHostOnly) {
  auto p = installer();
  for (const char* url : {"ftp://example.com/x", "http://example.com/simple/",
                          "http://localhost.evil.com/x", "http://localhost@evil.com/x"})
    EXPECT_EQ(error_of([&] { p.fetch_https(url, "", 100); }),
              std::string("refused (not https): ") + url);
  // Getting an HTTP status back proves that the local address passed the check and the request was
  // really sent.
  EXPECT_NE(error_of([&] { p.fetch_https(index.site.url("/nothing"), "", 100); }).find("HTTP 404"),
            std::string::npos);
  // Scheme and host are matched without regard to case. These fetches may still fail to connect,
  // but their error text must not contain the word "refused".
  for (const char* url : {"HTTPS://example.invalid/x", "http://LOCALHOST:9/x"})
    EXPECT_EQ(error_of([&] { p.fetch_https(url, "", 100); }).find("refused"), std::string::npos)
        << url;
}

// Eight files are published and four stay listed, in page order. Dropped are the yanked 0.9,
// version 2.0 because it wants Python 3.11 while 3.10.0 is assumed, the source archive, and the
// name ending in capital ".WHL". A `yanked` of false and an empty `requires-python` exclude
// nothing.
TEST_F(PluginInstall, IndexFiltersCachesAndChoosesVersionBeforeTag) {
  index.add_wheel("foo-bar", "1.0");
  index.add_wheel("foo-bar", "1.1rc1");
  index.add_wheel("foo-bar", "0.9", {}, {}, {{"yanked", "broken"}});
  index.add_wheel("foo-bar", "0.8", {}, {}, {{"yanked", false}, {"requires-python", ""}});
  index.add_wheel("foo-bar", "2.0", {}, {}, {{"requires-python", ">=3.11"}});
  index.add("foo-bar", "foo_bar-1.0.tar.gz", "src");
  index.add("foo-bar", "foo_bar-3.0-py3-none-any.WHL", "x");
  // Same version as the first file but with a tag for this exact Python, and listed last, so
  // choosing it shows that the tag decides and not the page order. Its null `hashes` must not
  // remove it from the list.
  index.add_wheel("foo-bar", "1.0", {}, {}, {{"hashes", nullptr}}, "cp310-none-any");
  auto p = installer();
  const auto& files = p.index_files_of("Foo_Bar");
  // Comparing addresses shows that both spellings reach one cached list: "Foo_Bar" is normalised
  // to "foo-bar" before the lookup, and the single request below confirms it.
  EXPECT_EQ(&files, &p.index_files_of("foo-bar"));
  EXPECT_EQ(index.site.requests(), std::vector<std::string>{"/simple/foo-bar/"});
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f->filename);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "foo_bar-1.0-py3-none-any.whl", "foo_bar-1.1rc1-py3-none-any.whl",
                       "foo_bar-0.8-py3-none-any.whl", "foo_bar-1.0-cp310-none-any.whl"}));
  // The page gives "../../files/...", which is resolved against the page's own address: two levels
  // up from /simple/foo-bar/ is the root.
  EXPECT_EQ(files[0]->url, index.site.url("/files/foo_bar-1.0-py3-none-any.whl"));
  EXPECT_FALSE(files[3]->sha256);

  // The version is settled before the tag is looked at. For "<1" the answer is 0.8, since the
  // yanked 0.9 is no longer in the list.
  struct Case {
    std::vector<std::string> specs;
    std::string want;
  } cases[] = {
      {{}, "foo_bar-1.0-cp310-none-any.whl"},  // final before pre-release; then the better tag
      {{"", ">=1"}, "foo_bar-1.0-cp310-none-any.whl"},
      {{">=1.1rc1"}, "foo_bar-1.1rc1-py3-none-any.whl"},
      {{">1.0"}, "foo_bar-1.1rc1-py3-none-any.whl"},  // only a pre-release fits: second pass
      {{"<1"}, "foo_bar-0.8-py3-none-any.whl"},
  };
  for (auto& cs : cases) EXPECT_EQ(p.choose_wheel("foo-bar", cs.specs)->filename, cs.want);
  // Empty specifiers set no limit and are left out of the message, so only ">=5" is named.
  EXPECT_EQ(error_of([&] {
              p.choose_wheel("foo-bar", {"", ">=5"});
            }),
            "no version of 'foo-bar' fits >=5 for this computer");
  // The message repeats the name as the caller wrote it, not the normalised form used in the
  // address.
  EXPECT_EQ(error_of([&] { p.choose_wheel("Nope", {}); }), "package not found: Nope");
  // A page without a `files` member counts as an empty list, so the failure comes from choosing. A
  // `files` of the wrong type, as in the next page, already fails while the page is read.
  index.site.put("/simple/empty/", "{}");
  EXPECT_EQ(error_of([&] { p.choose_wheel("empty", {""}); }),
            "no download of 'empty' is made for this computer (Python 3.10.0)");
  index.site.put("/simple/bad/", R"({"files": {}})");
  EXPECT_NE(error_of([&] { p.index_files_of("bad"); }).find("files is not a list"),
            std::string::npos);
}

// Covers the dependency walk: extras switch lines on, a package that requires itself adds nothing,
// and a limit met too late starts a new attempt that knows it from the beginning.
TEST_F(PluginInstall, ResolveFollowsExtrasMarkersAndRepairsAClash) {
  // The line for b counts only when a is asked for with the extra x. The last line makes a depend
  // on itself, which must not loop or list a twice.
  index.add_wheel("a", "1.0", {"b; extra == 'x'", "c", "a"});
  index.add_wheel("b", "1.0");
  index.add_wheel("c", "1.0");
  index.add_wheel("c", "2.0");
  index.add_wheel("d", "1.0", {"c<2"}, {}, {{"core-metadata", true}});
  index.site.put("/files/d-1.0-py3-none-any.whl.metadata", "Requires-Dist: c<2\n\n");
  index.add_wheel("e", "1.0", {"c>=2"});
  std::vector<std::string> checks;
  // While resolving there is no share of work to show, so the percentage is -1 and only the text
  // carries information.
  auto p = installer([&](int pct, const std::string& t) {
    EXPECT_EQ(pct, -1);
    checks.push_back(t);
  });
  EXPECT_EQ(versions(p.resolve({"a"})), (std::vector<std::string>{"a 1.0", "c 2.0"}));
  EXPECT_EQ(versions(p.resolve({"a[x]"})), (std::vector<std::string>{"a 1.0", "b 1.0", "c 2.0"}));
  // The extra arrives after a was already taken without it. Its additional line is still followed,
  // which is why b comes last here but before c when "a[x]" is the only root.
  EXPECT_EQ(versions(p.resolve({"a", "a[x]"})),
            (std::vector<std::string>{"a 1.0", "c 2.0", "b 1.0"}));
  checks.clear();
  // c is chosen at 2.0 through a's line, d's line clashes; the next attempt takes c below 2.
  EXPECT_EQ(versions(p.resolve({"a", "d"})), (std::vector<std::string>{"a 1.0", "d 1.0", "c 1.0"}));
  // A clash starts the walk over from the roots, so all three packages are reported a second time.
  EXPECT_EQ(checks, (std::vector<std::string>{"Checking a", "Checking d", "Checking c",
                                              "Checking a", "Checking d", "Checking c"}));
  // Here a new attempt cannot help. e wants c at 2 or above and d wants it below 2, so once both
  // limits are known no version is left, and the message lists them together.
  EXPECT_EQ(error_of([&] {
              p.resolve({"e", "d"});
            }),
            "no version of 'c' fits <2, >=2 for this computer");
  // The direct link is refused although its marker names another system, so the form of the line
  // is judged before its marker. The whole line is quoted in the error.
  EXPECT_EQ(error_of([&] {
              p.resolve({"a", "x @ https://example.com/x.whl; os_name == 'nt'"});
            }),
            "direct links are not supported: x @ https://example.com/x.whl; os_name == 'nt'");
  EXPECT_TRUE(p.resolve({}).empty());
}

// Covers the digest check, the reuse of a finished download and the mapping of member names to
// places in the target folder.
TEST_F(PluginInstall, DownloadsAreCheckedAndUnpackedSafely) {
  index.add_wheel("good", "1.0", {}, {{"good/plugin.json", "{}"}});
  index.add_wheel("bad", "1.0", {}, {}, {{"hashes", {{"sha256", std::string(64, 'a')}}}});
  // An entry without a digest may still be listed and chosen; it is the download that insists on
  // one.
  index.add_wheel("none", "1.0", {}, {}, {{"hashes", qv::Json::object()}});
  auto p = installer();
  auto bad = p.choose_wheel("bad", {});
  EXPECT_EQ(error_of([&] { p.download_wheel(bad); }),
            "checksum mismatch (download damaged): bad-1.0-py3-none-any.whl");
  auto none = p.choose_wheel("none", {});
  EXPECT_EQ(error_of([&] { p.download_wheel(none); }),
            "no checksum given for none-1.0-py3-none-any.whl");
  EXPECT_FALSE(fs::exists(p.download_dir / "bad-1.0-py3-none-any.whl.part"));
  auto good = p.choose_wheel("good", {});
  std::string path = p.download_wheel(good);
  EXPECT_EQ(path, (p.download_dir / "good-1.0-py3-none-any.whl").string());
  // The test did not create this folder. The installer did, and it must be open to its owner
  // alone, because a folder with wider rights is refused as a download folder.
  EXPECT_EQ(fs::status(p.download_dir).permissions() & fs::perms::all, fs::perms::owner_all);
  auto n = index.site.requests().size();
  // Reuse hangs on the same file object, which remembers its path after the first download. A file
  // that merely lies on disk under that name is not reused, as a later test shows.
  EXPECT_EQ(p.download_wheel(good), path);  // reused, not fetched again
  EXPECT_EQ(index.site.requests().size(), n);

  // Unpacking: the data folder's library files land at the root; unsafe names stop it.
  auto wheel = tmp / "w-1.0-py3-none-any.whl";
  qvtest::write_file(wheel, qvtest::make_wheel("w", "1.0", {},
                                               {{"dir/", ""},
                                                {"w-1.0.data/purelib/pkg/a.txt", "a"},
                                                {"w-1.0.data/platlib/b.so", "b"},
                                                {"w-1.0.data/data/x.txt", "x"},
                                                {"w-1.0.data/headers/../../x", "x"},
                                                {"x.data", "skipped"}}));
  // Of the members under "w-1.0.data", the purelib and platlib parts lose that prefix and land at
  // the root of the target. The data and headers parts are skipped, so the climbing name under
  // headers raises no error here.
  qv::PyLibInstaller::unpack_wheel(wheel, tmp / "out");
  EXPECT_EQ(qvtest::read_file(tmp / "out" / "pkg" / "a.txt"), "a");
  EXPECT_EQ(qvtest::read_file(tmp / "out" / "b.so"), "b");
  EXPECT_FALSE(fs::exists(tmp / "out" / "x.txt"));
  EXPECT_FALSE(fs::exists(tmp / "out" / "x.data"));
  EXPECT_FALSE(fs::exists(tmp / "x"));
  // In turn: an absolute path, an empty part, a "." part, a ".." part, a drive letter, and a climb
  // that shows up behind the purelib prefix. The message quotes the full stored name in each case.
  for (const char* name :
       {"/etc/x", "a//b", "a/./b", "a/../b", "C:/x", "w-1.0.data/purelib/../x"}) {
    qvtest::write_file(wheel,
                       qvtest::make_wheel("w", "1.0", {}, {{"ok.txt", "fine"}, {name, "x"}}));
    EXPECT_EQ(error_of([&] { qv::PyLibInstaller::unpack_wheel(wheel, tmp / "u"); }),
              std::string("unsafe file name in w-1.0-py3-none-any.whl: ") + name);
  }
  // Names are checked member by member while unpacking, so the file before the refused one is
  // already written. A caller of `unpack_wheel` has to remove the target itself after a failure.
  EXPECT_TRUE(fs::exists(tmp / "u" / "ok.txt"));
  qvtest::write_file(wheel, "PK\x03\x04 damaged");
  EXPECT_NE(error_of([&] { qv::PyLibInstaller::unpack_wheel(wheel, tmp / "d"); }), "no error");
}

// Decides where dependency lines come from. A metadata file that answers 404 or 500 makes the
// installer read the package itself, while a wrong digest or a timeout ends the call without
// touching the package.
TEST_F(PluginInstall, RequiresReadsTheMetadataFileOrFallsBackToThePackagesOwn) {
  using Meta = qvtest::PluginIndex::Meta;
  // The separate file and the package name different dependencies, so the line that comes back
  // tells which of the two was read.
  const std::string from_file = "Metadata-Version: 2.1\r\nRequires-Dist: from-file\r\n\r\n";
  struct Case {
    std::string project;
    std::optional<Meta> meta;                // none: no metadata file announced
    std::optional<qvtest::SiteFile> answer;  // in place of the metadata file
    std::string want;                        // the one dependency line, or the error
    std::vector<std::string> fetched;        // the files asked for, by their endings
  } cases[] = {
      {"plain", Meta::Unchecked, std::nullopt, "from-file", {".metadata"}},
      {"digest", Meta::Digest, std::nullopt, "from-file", {".metadata"}},
      {"wrong",
       Meta::WrongDigest,
       std::nullopt,
       "metadata checksum mismatch: wrong-1.0-py3-none-any.whl",
       {".metadata"}},
      {"missing", Meta::Missing, std::nullopt, "from-wheel", {".metadata", ".whl"}},
      {"failing",
       Meta::Unchecked,
       qvtest::SiteFile("oops", 500),
       "from-wheel",
       {".metadata", ".whl"}},
      {"stalled",
       Meta::Unchecked,
       [] {
         // A stalled answer has to end through the installer's time limit, which is lowered to 300
         // milliseconds below to keep the test short.
         qvtest::SiteFile f("x");
         f.stall = true;
         return f;
       }(),
       "download timed out",
       {".metadata"}},
      {"none", std::nullopt, std::nullopt, "from-wheel", {".whl"}},
  };
  auto p = installer();
  p.timeout = std::chrono::milliseconds(300);
  for (auto& cs : cases) {
    std::string fn = index.add_wheel(cs.project, "1.0", {"from-wheel"});
    // The announcement has to be on the page before `choose_wheel` reads and caches it. The
    // replacement answer comes after this call because the call itself serves the regular text at
    // the same address.
    if (cs.meta) index.add_metadata(cs.project, fn, from_file, *cs.meta);
    if (cs.answer) index.site.put("/files/" + fn + ".metadata", *cs.answer);
    auto f = p.choose_wheel(cs.project, {});
    // Counted after the project page was fetched, so that only requests made for the requirements
    // are compared.
    auto before = index.site.requests().size();
    std::string got;
    try {
      // Exactly one line is expected. Packages from `make_wheel` also carry a "Requires-Dist" line
      // in the body below the headers, and a reader that ran past the blank line would return two.
      auto lines = p.wheel_requirements(f);
      got = lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size());
    } catch (const std::exception& e) {
      got = e.what();
    }
    EXPECT_EQ(got, cs.want) << cs.project;
    auto requests = index.site.requests();
    std::vector<std::string> fetched;
    for (auto i = before; i < requests.size(); ++i)
      fetched.push_back(requests[i].ends_with(".metadata")
                            ? ".metadata"
                            : requests[i].substr(requests[i].rfind('.')));
    EXPECT_EQ(fetched, cs.fetched) << cs.project;
    // A package fetched for its metadata is kept for the install.
    EXPECT_EQ(f->path.empty(), cs.fetched.back() != ".whl") << cs.project;
  }
}

// Two ways a walk must end: a cycle, where each package is still checked once although b names a
// as "A", and a chain of clashes, which is cut off after a fixed number of attempts.
TEST_F(PluginInstall, ResolveEndsMutualDependenciesAndGivesUpAfterTenClashes) {
  index.add_wheel("a", "1.0", {"b>=1"});
  index.add_wheel("b", "1.0", {"A<2"});
  std::vector<std::string> checks;
  auto p = installer([&](int, const std::string& t) { checks.push_back(t); });
  EXPECT_EQ(versions(p.resolve({"a"})), (std::vector<std::string>{"a 1.0", "b 1.0"}));
  EXPECT_EQ(checks, (std::vector<std::string>{"Checking a", "Checking b"}));

  // Each attempt takes the newest c the limits so far allow, and the next root
  // line refuses it: ten attempts, ten clashes, although an eleventh would fit.
  for (int v = 1; v <= 11; ++v) index.add_wheel("c", std::to_string(v) + ".0");
  std::vector<std::string> roots{"c"};
  // The roots become c, c<11, c<10 and so on down to c<2. Attempt one takes 11.0 and c<11 refuses
  // it, attempt two takes 10.0 and c<10 refuses it, until attempt ten takes 2.0 and c<2 refuses
  // that. Version 1.0 would have been next.
  for (int v = 11; v >= 2; --v) roots.push_back("c<" + std::to_string(v));
  checks.clear();
  EXPECT_EQ(error_of([&] { p.resolve(roots); }), "the needed packages do not fit together");
  EXPECT_EQ(checks, std::vector<std::string>(10, "Checking c"));
  // Without "c<2" the tenth attempt takes 2.0 and no remaining line objects, which pins the limit
  // at ten attempts from the other side.
  roots.pop_back();  // nine clashes: the tenth attempt fits
  EXPECT_EQ(versions(p.resolve(roots)), std::vector<std::string>{"c 2.0"});
}

// Covers which length a download reports as its total and how strictly the digest is compared.
TEST_F(PluginInstall, DownloadTakesTheLengthItIsGivenAndTheDigestAsWritten) {
  auto p = installer();
  // A file name that is not one plain name is refused before anything is asked or made.
  for (const char* name : {"", ".", "..", "../x.whl", "a/b.whl", "a\\b.whl"}) {
    // The file entry is built by hand, because here the name has to reach `download_wheel` without
    // passing the page reader. Address and digest are filled in so that the name is the one thing
    // to object to.
    auto f = std::make_shared<qv::IndexFile>();
    f->filename = name;
    f->url = index.site.url("/files/x.whl");
    f->sha256 = qv::sha256_hex("");
    EXPECT_EQ(error_of([&] { p.download_wheel(f); }),
              std::string("not a plain file name: ") + name);
  }
  EXPECT_TRUE(index.site.requests().empty());
  EXPECT_FALSE(fs::exists(p.download_dir));

  // Larger than one block of 262144 bytes, so progress is reported twice: after the first block
  // and at 300000.
  const std::string big(300000, 'b');
  auto unsized = [](std::string body) {
    qvtest::SiteFile f(std::move(body));
    f.no_length = true;
    return f;
  };
  // The cast to unsigned char is needed because `toupper` is undefined for negative values other
  // than EOF, and plain char may be signed.
  auto upper = [](std::string hex) {
    for (auto& ch : hex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return hex;
  };
  using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // The server's length goes before the index's size: "announced" reports 300000 although the
  // index says 7. Without a server length the index's size serves as the total and is not a limit,
  // so "unsized-longer" reports 300000 of 1000 and is accepted. With neither, or with an empty
  // body, nothing is reported. The digest is compared as text, so the right value in capitals
  // fails.
  struct Case {
    std::string name;
    qvtest::SiteFile served;
    std::uint64_t size;  // the index's
    std::string sha256;  // empty: the body's own
    std::string error;   // empty: accepted
    Calls calls;
  } cases[] = {
      {"unsized", unsized("abc"), 0, "", "", {}},
      {"unsized-longer", unsized(big), 1000, "", "", {{262144, 1000}, {300000, 1000}}},
      {"announced", qvtest::SiteFile(big), 7, "", "", {{262144, 300000}, {300000, 300000}}},
      {"empty", qvtest::SiteFile(""), 500, "", "", {}},
      {"empty-other-digest",
       qvtest::SiteFile(""),
       0,
       qv::sha256_hex("x"),
       "checksum mismatch (download damaged): ",
       {}},
      {"capitals",
       qvtest::SiteFile("abc"),
       0,
       upper(qv::sha256_hex("abc")),
       "checksum mismatch (download damaged): ",
       {}},
      {"cut",
       [&] {
         qvtest::SiteFile f(big);
         f.short_by = 10;
         return f;
       }(),
       0,
       "",
       "download incomplete",
       {{262144, 300000}}},
  };
  for (auto& cs : cases) {
    const std::string fn = cs.name + "-1.0-py3-none-any.whl";
    index.site.put("/files/" + fn, cs.served);
    auto f = std::make_shared<qv::IndexFile>();
    f->filename = fn;
    f->url = index.site.url("/files/" + fn);
    f->sha256 = cs.sha256.empty() ? qv::sha256_hex(cs.served.body) : cs.sha256;
    f->size = cs.size;
    Calls calls;
    p.on_bytes = [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); };
    std::string e = error_of([&] { p.download_wheel(f); });
    EXPECT_EQ(calls, cs.calls) << cs.name;
    const fs::path target = p.download_dir / fn;
    if (cs.error.empty()) {
      EXPECT_EQ(e, "no error") << cs.name;
      EXPECT_EQ(f->path, target.string()) << cs.name;
      EXPECT_EQ(qvtest::read_file(target), cs.served.body) << cs.name;
    } else {
      // The errors are compared by their beginning, since the checksum message goes on with the
      // file name.
      EXPECT_EQ(e.rfind(cs.error, 0), 0u) << cs.name << ": " << e;
      // An unset path after a failure matters because a set one would count as a finished download
      // on the next call.
      EXPECT_TRUE(f->path.empty()) << cs.name;
      EXPECT_FALSE(fs::exists(target)) << cs.name;
    }
    if (cs.error.empty() || cs.error.starts_with("checksum")) {
      EXPECT_FALSE(fs::exists(target.string() + ".part")) << cs.name;
    }
  }
  // A complete file an earlier run left is fetched again and replaced.
  auto f = std::make_shared<qv::IndexFile>();
  // A new entry for a name that the first case already served as "abc". Its path is empty, so the
  // stale bytes on disk must be replaced and not returned.
  f->filename = "unsized-1.0-py3-none-any.whl";
  f->url = index.site.url("/files/" + f->filename);
  f->sha256 = qv::sha256_hex("abc");
  qvtest::write_file(p.download_dir / f->filename, "stale");
  EXPECT_EQ(qvtest::read_file(p.download_wheel(f)), "abc");
}

// Covers how stored names are decoded and what may appear on disk: private regular files and the
// folders they need, whatever kind or mode the archive states.
TEST_F(PluginInstall, UnpackReadsNamesByTheirFlagAndWritesPlainFilesOnly) {
  using qvtest::raw_zip;
  const std::string good = raw_zip({{"ok.txt", "fine"}});
  // Without the UTF-8 flag a name is read as code page 437, where byte 82 is é, and the two UTF-8
  // bytes C3 A9 become the two characters ├ and ⌐. With the flag the bytes must be valid UTF-8.
  // The mode 0120777 marks a symbolic link, and its target text is written as the content of an
  // ordinary file.
  struct Case {
    std::string what, zip;
    std::map<std::string, std::string> files;  // what the target holds afterwards
    std::string error;                         // how the failure begins; empty: none
  } cases[] = {
      {"code page 437", raw_zip({{"caf\x82.txt", "a"}}), {{"café.txt", "a"}}, ""},
      {"UTF-8 under its flag", raw_zip({{"caf\xc3\xa9.txt", "b", true}}), {{"café.txt", "b"}}, ""},
      {"UTF-8 bytes without the flag", raw_zip({{"\xc3\xa9.txt", "c"}}), {{"├⌐.txt", "c"}}, ""},
      {"a stored link",
       raw_zip({{"pkg/link", "/etc/passwd", false, 0120777}, {"pkg/tool", "x", false, 0100755}}),
       {{"pkg/link", "/etc/passwd"}, {"pkg/tool", "x"}},
       ""},
      {"only folders",
       raw_zip({{"a/", "", false, 040755}, {"a/b.data/purelib/", "", false, 040755}}),
       {},
       ""},
      {"cut short", good.substr(0, good.size() - 10), {}, "bad package file: "},
      {"a backslash",
       raw_zip({{"ok.txt", "fine"}, {"x/a\\b", "x"}}),
       {{"ok.txt", "fine"}},
       "unsafe file name in w.whl: x/a\\b"},
      // The zip library reads backslashes in a name without a slash as a
      // Windows-made path, so the climb is seen as one.
      {"a Windows-made climb",
       raw_zip({{"..\\..\\x", "x"}}),
       {},
       "unsafe file name in w.whl: ../../x"},
      {"not UTF-8 under the flag", raw_zip({{"x\xff", "d", true}}), {}, "bad package file: "},
  };
  // Private plain files, whatever the stored modes or the umask.
  const auto plain = static_cast<fs::perms>(0600);
  int i = 0;
  for (const auto& cs : cases) {
    // Each case gets its own numbered target, so files left by one cannot be counted for the next.
    // The wheel name stays the same because the expected errors contain it.
    const fs::path wheel = tmp / "w.whl", target = tmp / "unpacked" / std::to_string(i++);
    qvtest::write_file(wheel, cs.zip);
    std::string e = error_of([&] { qv::PyLibInstaller::unpack_wheel(wheel, target); });
    if (cs.error.empty()) {
      EXPECT_EQ(e, "no error") << cs.what;
    } else {
      EXPECT_EQ(e.rfind(cs.error, 0), 0u) << cs.what << ": " << e;
    }
    std::map<std::string, std::string> files;
    // A directory iterator throws on a missing folder, and several cases leave none behind.
    if (fs::exists(target)) {
      for (const auto& en : fs::recursive_directory_iterator(target)) {
        // Asked separately because `is_regular_file` follows links and would also be true for a
        // link to a file.
        EXPECT_FALSE(en.is_symlink()) << cs.what;
        EXPECT_TRUE(en.is_regular_file() || en.is_directory()) << cs.what;
        if (en.is_regular_file()) {
          files[fs::relative(en.path(), target).string()] = qvtest::read_file(en.path());
          EXPECT_EQ(en.status().permissions() & fs::perms::all, plain) << cs.what;
        }
      }
    }
    EXPECT_EQ(files, cs.files) << cs.what;
    // Folders are made only for files that go into them, so a package of nothing but folder
    // entries does not even create the target.
    if (cs.files.empty()) {
      EXPECT_FALSE(fs::exists(target)) << cs.what;
    }
  }
}

// The download folder is checked before anything is fetched, and an existing ".part" entry is not
// followed if it is a link.
TEST_F(PluginInstall, DownloadFolderIsRefusedUnlessPrivateAndPartLinksAreNotFollowed) {
  index.add_wheel("good", "1.0");
  auto p = installer();
  auto f = p.choose_wheel("good", {});
  const fs::path elsewhere = tmp / "elsewhere";
  fs::create_directories(elsewhere);
  // The link's destination is private itself, so the first case can fail only because the folder
  // is a link.
  fs::permissions(elsewhere, fs::perms::owner_all);
  struct Case {
    std::string what;
    std::function<fs::path()> make;
  } cases[] = {
      {"a link",
       [&] {
         fs::create_directory_symlink(elsewhere, tmp / "linked");
         return tmp / "linked";
       }},
      {"shared",
       [&] {
         fs::create_directories(tmp / "shared");
         fs::permissions(tmp / "shared", fs::perms::all);
         return tmp / "shared";
       }},
      {"readable by the group",
       [&] {
         // Read access for the group is enough for a refusal, even though nobody but the owner
         // could write there.
         fs::create_directories(tmp / "group");
         fs::permissions(tmp / "group",
                         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
         return tmp / "group";
       }},
      {"another user's",
       [&] {
         // An ordinary user cannot give a folder away, so root's home serves as the foreign
         // folder. When the test runs as root it makes one and hands it to user 65534 instead.
         if (::geteuid() != 0) return fs::path("/root");  // private, and root's
         fs::create_directories(tmp / "foreign");
         fs::permissions(tmp / "foreign", fs::perms::owner_all);
         EXPECT_EQ(::chown((tmp / "foreign").c_str(), 65534, 65534), 0);
         return tmp / "foreign";
       }},
  };
  for (const auto& cs : cases) {
    p.download_dir = cs.make();
    EXPECT_EQ(error_of([&] { p.download_wheel(f); }),
              "unsafe download folder: " + p.download_dir.string())
        << cs.what;
  }
  // Shows that the linked case was refused before a byte went through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(index.site.requests().size(), 1u);  // the project page only

  // A ".part" planted as a link is not written through.
  p.download_dir = tmp / "private";
  fs::create_directories(p.download_dir);
  fs::permissions(p.download_dir, fs::perms::owner_all);
  qvtest::write_file(elsewhere / "victim", "keep");
  fs::create_symlink(elsewhere / "victim", p.download_dir / (f->filename + ".part"));
  // The download must fail here, neither writing through the link nor leaving a finished file
  // under the package's name.
  EXPECT_NE(error_of([&] { p.download_wheel(f); }), "no error");
  EXPECT_EQ(qvtest::read_file(elsewhere / "victim"), "keep");
  EXPECT_FALSE(fs::exists(p.download_dir / f->filename));
}

// Sorts malformed page entries into two groups. A member of the wrong type fails the whole page
// with a message that names project and member, while an empty, false or null value counts as not
// given and the entry stays usable.
TEST_F(PluginInstall, IndexEntriesOfTheWrongShapeFailOrLoseOnlyTheirDigest) {
  // Builds a page with one valid entry and then overwrites or adds the given members, so each case
  // differs from a good page in what it names.
  auto page = [](const std::string& project, qv::Json changes) {
    qv::Json e = {{"filename", project + "-1.0-py3-none-any.whl"}, {"url", "x.whl"}};
    for (auto& [k, v] : changes.items()) e[k] = v;
    return qv::Json{{"files", {e}}}.dump();
  };
  // The difference shows in `hashes`: an empty list or false means no digest, but a list with
  // something in it is an error. A null size becomes 0, whereas a text, a negative number or a
  // fraction is refused. A digest is kept as written, so "AB" stays in capitals.
  struct Case {
    std::string project, page;
    std::string error;  // empty: the entry is listed, as below
    std::optional<std::string> sha256 = {};
    std::uint64_t size = 0;
  } cases[] = {
      {"toplist", "[]", "index page of toplist is not an object"},
      {"notobject", R"({"files": ["x-1.0-py3-none-any.whl"]})",
       "index page of notobject: an entry is not an object"},
      {"namenumber", page("x", {{"filename", 5}}),
       "index page of namenumber: filename is not a text"},
      {"urllist", page("urllist", {{"url", {"x"}}}), "index page of urllist: url is not a text"},
      {"hashlist", page("hashlist", {{"hashes", {"abc"}}}),
       "index page of hashlist: hashes is not a map"},
      {"hashnumber", page("hashnumber", {{"hashes", {{"sha256", 5}}}}),
       "index page of hashnumber: sha256 is not a text"},
      {"sizetext", page("sizetext", {{"size", "12"}}),
       "index page of sizetext: size is not a number"},
      {"sizenegative", page("sizenegative", {{"size", -1}}),
       "index page of sizenegative: size is not a number"},
      {"sizefraction", page("sizefraction", {{"size", 1.5}}),
       "index page of sizefraction: size is not a number"},
      {"hashempty", page("hashempty", {{"hashes", qv::Json::array()}, {"size", 12}}), "",
       std::nullopt, 12},
      {"hashfalse", page("hashfalse", {{"hashes", false}, {"size", nullptr}}), "", std::nullopt, 0},
      {"md5only", page("md5only", {{"hashes", {{"md5", "00"}, {"sha256", nullptr}}}}), "",
       std::nullopt, 0},
      {"sha", page("sha", {{"hashes", {{"sha256", "AB"}}}, {"size", 3}}), "", std::string("AB"), 3},
  };
  auto p = installer();
  for (const auto& cs : cases) {
    index.site.put("/simple/" + cs.project + "/", cs.page);
    if (!cs.error.empty()) {
      EXPECT_EQ(error_of([&] { p.index_files_of(cs.project); }), cs.error);
      continue;
    }
    const auto& files = p.index_files_of(cs.project);
    // Stops the test if the list is empty, since the next lines read its first entry.
    ASSERT_EQ(files.size(), 1u) << cs.project;
    EXPECT_EQ(files[0]->sha256, cs.sha256) << cs.project;
    EXPECT_EQ(files[0]->size, cs.size) << cs.project;
  }
}

// Follows a complete install of four packages through its progress reports, the marker, the swap
// and the clean-up.
TEST_F(PluginInstall, InstallReportsProgressWritesTheMarkerAndSwapsTheFolder) {
  // Metadata files on the index, so every package is downloaded during the install;
  // bravo is two blocks long.
  std::string noise(520000, '\0');
  unsigned seed = 1;
  // A small generator with a fixed seed gives the same noise on every run. Noise hardly
  // compresses, so the package stays about 520000 bytes and takes two blocks to download.
  for (auto& ch : noise) ch = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  for (std::string n : {"Delta", "alpha", "charlie", "bravo"}) {
    index.add_wheel(n, "1.0", {}, {{n + "/f", n == "bravo" ? noise : "x"}},
                    {{"core-metadata", true}});
    // With a metadata file to read, resolving does not fetch the packages early. Otherwise they
    // would already be on disk and the download would report no steps.
    index.site.put("/files/" + n + "-1.0-py3-none-any.whl.metadata", "Name: " + n + "\n");
  }
  std::vector<std::pair<int, std::string>> seen;
  auto p = installer([&](int pct, const std::string& t) {
    // Leaves out the "Checking" reports, which come with -1.
    if (pct >= 0) seen.emplace_back(pct, t);
  });
  // Stands for an earlier installation that has to be moved aside, not merged into the new one.
  fs::create_directories(p.pylib_dir / "demo" / "old");
  auto got = p.install("demo", {"Delta", "alpha", "charlie", "bravo"});
  // Sorted without regard to case, so Delta comes after charlie. A plain byte comparison would put
  // it first.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"alpha", "1.0"}, {"bravo", "1.0"}, {"charlie", "1.0"}, {"Delta", "1.0"}}));
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::make_pair(0, std::string("Downloading alpha 1.0 (1/4)")));
  auto second = std::find(seen.begin(), seen.end(),
                          std::make_pair(25, std::string("Downloading bravo 1.0 (2/4)")));
  ASSERT_NE(second, seen.end());
  // Makes sure that the two entries after `second` exist before they are read.
  ASSERT_GE(seen.end() - second, 3);
  // Each of the four packages has 25 points. bravo starts at 25, and its first block is 262144 of
  // a little over 520000 bytes, about half, which adds roughly 12.6 and is cut to 37.
  EXPECT_EQ((second + 1)->first, 37);
  EXPECT_EQ((second + 2)->first, 50);  // all of it: where the third package starts
  EXPECT_EQ(seen.back().first, 100);
  fs::path folder = p.pylib_dir / "demo";
  std::string marker = qvtest::read_file(folder / ".qel-plugin.json");
  std::string head = "{\n \"plugin\": \"demo\",\n \"python\": \"3.10.0\",\n \"installed\": \"";
  EXPECT_EQ(marker.substr(0, head.size()), head);
  // The 16 characters skipped here are the installation time, which differs from run to run.
  // Everything around it must match exactly, down to the indentation.
  EXPECT_EQ(marker.substr(head.size() + 16),
            "\",\n \"packages\": {\n  \"alpha\": \"1.0\",\n  \"bravo\": \"1.0\",\n  \"charlie\": "
            "\"1.0\",\n  \"Delta\": \"1.0\"\n }\n}");
  EXPECT_TRUE(fs::exists(folder / "alpha" / "f"));
  int old = 0;
  for (const auto& e : fs::directory_iterator(p.pylib_dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind("demo.old-", 0) == 0) {
      ++old;
      // Nine characters for "demo.old-" and ten for the time in seconds.
      EXPECT_EQ(name.size(), 9u + 10u);
      EXPECT_TRUE(fs::exists(e.path() / "old"));
    }
  }
  EXPECT_EQ(old, 1);
  EXPECT_FALSE(fs::exists(p.pylib_dir / "demo.tmp"));
  // The downloaded packages are deleted after a successful install, but the folder itself stays.
  EXPECT_TRUE(fs::is_empty(p.download_dir));
  // The new plug-in has to be at the front of the search path at once, so that it is found without
  // a restart.
  EXPECT_EQ(qv::plugin_search_path().front(), folder);
  EXPECT_EQ(qv::plugin_marker_text("p", "3.10.0", "t", {}),
            "{\n \"plugin\": \"p\",\n \"python\": \"3.10.0\",\n \"installed\": \"t\",\n "
            "\"packages\": {}\n}");
  // Characters outside ASCII are written as escapes, so the marker is plain ASCII whatever the
  // plug-in is called.
  EXPECT_EQ(qv::plugin_marker_text("é", "3", "t", {}).find("\\u00e9") != std::string::npos, true);
}

// Runs the component jobs instead of the installer itself, and checks that what they install is in
// use in the same process.
TEST_F(PluginInstall, QrAndMysqlComponentsSwitchOnWithoutARestart) {
  index.add_wheel("qrcode", "7.4.2", {},
                  {{"qrcode/plugin.json", qvtest::module_manifest("qrcode")}});
  index.add_wheel("PyMySQL", "1.1.0", {},
                  {{"pymysql/plugin.json", qvtest::module_manifest("pymysql")}});
  // The built-in QR support would otherwise count as installed and hide what the job changes.
  qv::set_qrcode_handle(nullptr);
  EXPECT_FALSE(c.installed("qrcode"));
  qvtest::LogCapture log;
  run_job("qrcode");
  EXPECT_EQ(c.job("qrcode"), (qv::ComponentJob{false, 100, qv::tr("prog_done"), true}));
  ASSERT_TRUE(qv::qrcode_handle());
  // The name appears twice in the path: first the plug-in's own folder, then the package inside
  // it.
  EXPECT_EQ(qv::qrcode_handle()->folder, qv::paths().PYLIB_DIR / "qrcode" / "qrcode");
  EXPECT_EQ(log.lines("installer"),
            (std::vector<std::string>{"info installer: Downloading plugin libraries: qrcode ...",
                                      "info installer: Installed: qrcode 7.4.2"}));
  // Makes the driver check depend on whether the plug-in can be found, so the change from false to
  // true below comes from the job alone.
  qv::MySQLService::set_driver_check([] { return qv::plugin_find("pymysql").has_value(); });
  EXPECT_FALSE(qv::MySQLService::driver_ok());
  run_job("mysql");
  EXPECT_EQ(c.job("mysql").ok, std::optional<bool>(true));
  EXPECT_TRUE(qv::MySQLService::driver_ok());
  // The check belongs to the class and not to an object, so it has to be cleared for the tests
  // that follow.
  qv::MySQLService::set_driver_check({});

  // A tampered package fails the job and leaves the installed plug-in in use.
  index.add_wheel("qrcode", "7.5", {}, {{"qrcode/plugin.json", "tampered"}},
                  {{"hashes", {{"sha256", std::string(64, '0')}}}});
  // A second capture keeps the lines of the successful job apart from those of the failing one.
  qvtest::LogCapture log2;
  run_job("qrcode");
  EXPECT_EQ(c.job("qrcode").ok, std::optional<bool>(false));
  EXPECT_EQ(log2.lines("plugins"),
            (std::vector<std::string>{"error plugins: Install of qrcode failed: checksum mismatch "
                                      "(download damaged): qrcode-7.5-py3-none-any.whl"}));
  // Version 7.5 is newer and therefore chosen, but its digest does not match, so the manifest on
  // disk must still be the one from 7.4.2.
  EXPECT_EQ(qvtest::read_file(qv::paths().PYLIB_DIR / "qrcode" / "qrcode" / "plugin.json"),
            qvtest::module_manifest("qrcode"));
}

// The package passes its checksum and unpacks; the manifest turns out unreadable only when the
// plug-in is loaded. The job has to report that as its own failure and leave the QR handle unset.
TEST_F(PluginInstall, QrPluginThatDoesNotLoadFailsTheJobQuietly) {
  index.add_wheel("qrcode", "7.4.2", {}, {{"qrcode/plugin.json", "{damaged"}});
  qv::set_qrcode_handle(nullptr);
  qvtest::LogCapture log;
  run_job("qrcode");
  EXPECT_EQ(c.job("qrcode").ok, std::optional<bool>(false));
  auto lines = log.lines("plugins");
  ASSERT_EQ(lines.size(), 1u);  // one failure, one line
  EXPECT_EQ(lines[0].rfind("error plugins: Install of qrcode failed: still not importable: bad "
                           "plug-in manifest of 'qrcode'",
                           0),
            0u)
      << lines[0];
  EXPECT_FALSE(qv::qrcode_handle());
}

// The fixture has set the address, so it is removed here before the job starts. The message names
// the variable that is needed.
TEST_F(PluginInstall, NoIndexAddressIsOneClearFailure) {
  unsetenv("QV_PLUGIN_INDEX_URL");
  qvtest::LogCapture log;
  run_job("mysql");
  EXPECT_EQ(
      log.lines("plugins")[0],
      "error plugins: Install of mysql failed: no plug-in index is set (QV_PLUGIN_INDEX_URL)");
}

// Each faulty page must end in an error that names its cause: a server error, a stall, a redirect
// to plain http, text that is not JSON, and a lone byte E9, which is not valid UTF-8.
TEST_F(PluginInstall, IndexFaultsFailWithoutHanging) {
  index.add_wheel("good", "1.0");
  qvtest::SiteFile stalled("{\"files\": []}");
  stalled.stall = true;
  qvtest::SiteFile to_plain("", 302);
  to_plain.location = "http://example.com/simple/moved/";
  index.site.put("/simple/broken/", qvtest::SiteFile("oops", 500));
  index.site.put("/simple/stalled/", stalled);
  index.site.put("/simple/moved/", to_plain);
  index.site.put("/simple/notjson/", "<html>");
  index.site.put("/simple/latin1/", "{\"files\": [], \"x\": \"\xe9\"}");
  struct Case {
    std::string project, error;
  } cases[] = {
      {"broken", "HTTP 500"},
      {"stalled", "download timed out"},
      {"moved", "refused (not https): http://example.com/simple/moved/"},
      {"notjson", "index page of notjson is not JSON"},
      {"latin1", "index page of latin1 is not UTF-8"},
  };
  auto p = installer();
  p.timeout = std::chrono::milliseconds(300);
  for (const auto& cs : cases) {
    std::string e = error_of([&] { p.index_files_of(cs.project); });
    EXPECT_NE(e, "no error") << cs.project;
    EXPECT_NE(e.find(cs.error), std::string::npos) << cs.project << ": " << e;
  }
  // A package file redirected to plain http is refused too, and leaves nothing behind.
  auto good = p.choose_wheel("good", {});
  // The address is changed after the wheel was chosen, so the redirect is met in the download and
  // not while the page is read.
  good->url = index.site.url("/files/elsewhere");
  index.site.put("/files/elsewhere", to_plain);
  EXPECT_EQ(error_of([&] { p.download_wheel(good); }),
            "refused (not https): http://example.com/simple/moved/");
  EXPECT_TRUE(fs::is_empty(p.download_dir));
}

// Makes the swap fail at its first move and checks that the installed version stays complete and
// the staging folder is removed.
TEST_F(PluginInstall, SwapThatFailsKeepsTheInstalledPluginInUse) {
  index.add_wheel("demo", "1.0", {}, {{"demo/f", "one"}});
  auto p = installer();
  p.install("demo", {"demo"});
  const fs::path folder = p.pylib_dir / "demo";
  const std::string marker = qvtest::read_file(folder / ".qel-plugin.json");

  index.add_wheel("demo", "2.0", {}, {{"demo/f", "two"}});
  // The old folder cannot be moved aside: a full folder holds each name it could take.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  // The old folder is renamed to "demo.old-" plus the current second, and a rename onto a folder
  // with content fails. Sixty names are taken because the install happens some moments after `now`
  // was read.
  for (auto s = now; s < now + 60; ++s)
    qvtest::write_file(p.pylib_dir / ("demo.old-" + std::to_string(s)) / "x", "taken");
  // The first installer has cached a page that lists 1.0 only, so a new one is needed to see 2.0.
  auto q = installer();
  EXPECT_EQ(error_of([&] { q.install("demo", {"demo"}); }),
            "the plugin is in use: close the software, open it again and install again");
  EXPECT_EQ(qvtest::read_file(folder / "demo" / "f"), "one");
  EXPECT_EQ(qvtest::read_file(folder / ".qel-plugin.json"), marker);
  EXPECT_FALSE(fs::exists(p.pylib_dir / "demo.tmp"));
  EXPECT_TRUE(fs::is_empty(q.download_dir));
}

// Installs from the index the build itself writes, so it checks the real packages and manifests
// instead of ones made up in a test.
TEST_F(PluginInstall, TheBuiltIndexInstallsEachPluginOfTheProject) {
  index.add_built_index();
  // The key names the component and its folder, the module is what gets loaded, and the two differ
  // for mysql and voice. The first pair is written out so that the list has a type to deduce.
  for (const auto& [key, module] :
       {std::pair{"qrcode", "qrcode"}, {"mysql", "pymysql"}, {"voice", "faster_whisper"}}) {
    auto p = installer();
    auto got = p.install(key, qv::plugin_roots(key));
    ASSERT_EQ(got.size(), 1u) << key;
    EXPECT_EQ(got[0].first, qv::plugin_roots(key)[0]);
    // Loading needs no path, because installing has already put the folder on the search path.
    EXPECT_NO_THROW(qv::plugin_load(module)) << key;
    // Package files carry manifests and data only, and their own record.
    for (const auto& e : fs::recursive_directory_iterator(p.pylib_dir / key)) {
      if (!e.is_regular_file()) continue;
      std::string name = e.path().filename().string();
      EXPECT_TRUE(name.ends_with(".json") || name == "METADATA" || name == "WHEEL" ||
                  name == "RECORD")
          << e.path();
    }
  }
  // Metadata came from the index's own files, checked against their digests.
  for (const auto& r : index.site.requests()) {
    if (r.starts_with("/files/") && !r.ends_with(".metadata")) {
      EXPECT_TRUE(r.ends_with("-py3-none-any.whl")) << r;
    }
  }
  EXPECT_TRUE(qv::plugin_find("faster_whisper") &&
              fs::exists(*qv::plugin_find("faster_whisper") / "models.json"));
}

// Runs the packing tool as a separate program, twice on the same data folder. The second run must
// succeed and change nothing.
TEST_F(PluginInstall, PackToolPlacesTheBuildsQrPluginOnce) {
  const fs::path data = tmp / "home";
  auto place = [&] {
    return qvtest::run_to_end(
        {QV_PLUGIN_PACK, "place", QV_PLUGIN_INDEX_DIR, "qrcode", data.string()});
  };
  auto first = place();
  ASSERT_EQ(first.code, 0) << first.out;
  // The tool adds the "pylib" folder and the tag folder below the data folder it is given, and the
  // plug-in goes under those.
  const fs::path folder = data / "pylib" / qv::pylib_tag() / "qrcode";
  qv::Json marker = qv::Json::parse(qvtest::read_file(folder / ".qel-plugin.json"));
  EXPECT_EQ(marker["plugin"], "qrcode");
  EXPECT_EQ(marker["packages"].size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(folder / "qrcode" / "plugin.json"));
  auto again = place();
  EXPECT_EQ(again.code, 0);
  EXPECT_NE(again.out.find("is in place"), std::string::npos) << again.out;
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(folder.parent_path())) entries += e.exists();
  EXPECT_EQ(entries, 1u);  // nothing moved aside
}

// Goes all the way to a real server: the same connection test fails for want of a driver, then
// succeeds after the job, within one process.
TEST_F(PluginInstall, MysqlDriverFromTheBuiltIndexConnectsWithoutARestart) {
  qv::MYSQL();  // the client library is set up before any other thread
  const qv::MySqlConfig cfg{"127.0.0.1", qvtest::test_mariadb().port, qvtest::new_mariadb_user(),
                            qvtest::kShopPassword};
  index.add_built_index();
  qv::use_plugin_mysql_driver();
  // Clears both hooks in a destructor, so they are reset even if an exception leaves the test
  // early.
  struct Reset {
    ~Reset() {
      qv::MySQLService::set_driver_check({});
      qv::MySQLService::set_driver_loader({});
    }
  } reset;
  EXPECT_FALSE(qv::MySQLService::driver_ok());
  EXPECT_EQ(qv::MYSQL().test(cfg), std::make_pair(false, qv::tr("m_mysql_driver")));
  run_job("mysql");
  EXPECT_EQ(c.job("mysql").ok, std::optional<bool>(true));
  EXPECT_TRUE(qv::MySQLService::driver_ok());
  auto [ok, text] = qv::MYSQL().test(cfg);
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(text.rfind("Connected to MySQL ", 0), 0u) << text;
}

namespace {

// A package file as a zip writer makes it (members deflated), with a dist-info.
std::string deflated_wheel(const std::string& name, std::vector<qvtest::ArchiveMember> members) {
  // The dist-info goes last, after the members under test. The installer needs this METADATA when
  // the package comes from an index without a separate metadata file.
  members.push_back({name + "-1.0.dist-info/METADATA",
                     "Metadata-Version: 2.1\nName: " + name + "\nVersion: 1.0\n"});
  return qvtest::make_archive(members, qvtest::ArchiveKind::Zip);
}

// Sets every uncompressed size the zip declares (local and central headers) to `n`.
std::string understate_sizes(std::string zip, std::uint32_t n) {
  // Writes `n` as four bytes, lowest first, which is the byte order of zip fields.
  auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((n >> (8 * i)) & 0xff);
  };
  // The uncompressed size lies 24 bytes into a central header and 22 bytes into a local one.
  // Headers are found by their signatures and not by parsing, so member data containing the same
  // four bytes would be changed as well.
  for (std::size_t at = 0; (at = zip.find("PK\x01\x02", at)) != std::string::npos; at += 4)
    put(at + 24);
  for (std::size_t at = 0; (at = zip.find("PK\x03\x04", at)) != std::string::npos; at += 4)
    put(at + 22);
  return zip;
}

// Counts regular files at any depth. With the error code given, a missing folder yields 0 instead
// of throwing, and an error on the way ends the count early.
std::size_t files_under(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    n += it->is_regular_file() ? 1 : 0;
  return n;
}

}  // namespace

// A small package must not fill the disk or the folder: the bounds hold from the
// sizes the directory declares, before a byte is written.
TEST_F(PluginInstall, UnpackRefusesBombsBeforeWritingAnything) {
  auto wheel = tmp / "w-1.0-py3-none-any.whl";
  struct Case {
    const char* what;
    std::string zip;
    std::string error;
  };
  std::vector<qvtest::ArchiveMember> many;
  // The loop includes the limit itself, which already makes one member too many before the
  // METADATA file is added.
  for (std::uint64_t i = 0; i <= qv::PACKAGE_MAX_MEMBERS; ++i)
    many.push_back({"w/f" + std::to_string(i), ""});
  std::vector<qvtest::ArchiveMember> spread;  // each member small, the sum too large
  // Forty members of 1 MiB each. None is large alone, so the bound has to apply to the sum.
  for (int i = 0; i < 40; ++i)
    spread.push_back({"w/z" + std::to_string(i), std::string(1 << 20, '\0')});
  // Zeros deflate to roughly a thousandth of their size, so 64 MiB arrives as a package of some
  // tens of kilobytes.
  const std::vector<Case> cases = {
      {"one member of zeros", deflated_wheel("w", {{"w/zeros", std::string(64u << 20, '\0')}}),
       "unpacks to more than"},
      {"many small members of zeros", deflated_wheel("w", spread), "unpacks to more than"},
      {"more members than allowed", deflated_wheel("w", many),
       "holds more than " + std::to_string(qv::PACKAGE_MAX_MEMBERS) + " files"},
  };
  for (const auto& c : cases) {
    qvtest::write_file(wheel, c.zip);
    const fs::path out = tmp / "out";
    // Cleared before each case, so that the folder's absence afterwards says something about this
    // case.
    fs::remove_all(out);
    const std::string err = error_of([&] { qv::PyLibInstaller::unpack_wheel(wheel, out); });
    EXPECT_TRUE(err.starts_with("refused: w-1.0-py3-none-any.whl ")) << c.what << ": " << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": " << err;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
  // Just inside the bounds unpacks whole.
  qvtest::write_file(wheel, deflated_wheel("w", {{"w/a", std::string(1000, 'a')}}));
  qv::PyLibInstaller::unpack_wheel(wheel, tmp / "fine");
  EXPECT_EQ(qvtest::read_file(tmp / "fine" / "w" / "a"), std::string(1000, 'a'));
}

// A directory that understates its sizes is caught by the bytes themselves.
TEST_F(PluginInstall, UnpackCountsTheBytesWhileWritingAndTheAbsoluteCapHolds) {
  auto wheel = tmp / "w-1.0-py3-none-any.whl";
  // The headers claim 10 bytes for a member that unpacks to 32 MiB, so the check of declared sizes
  // lets it through and only counting during the write can stop it.
  qvtest::write_file(
      wheel,
      understate_sizes(deflated_wheel("w", {{"w/zeros", std::string(32u << 20, '\0')}}), 10));
  const std::string err = error_of([&] { qv::PyLibInstaller::unpack_wheel(wheel, tmp / "out"); });
  EXPECT_TRUE(err.starts_with("refused: w-1.0-py3-none-any.whl unpacks to more than")) << err;
  // The unpacking stops part of the way, so a partial file is left, but it may not exceed twenty
  // times the size of the package.
  EXPECT_LE(fs::file_size(tmp / "out" / "w" / "zeros"), 20 * fs::file_size(wheel));

  // The fixed cap binds a package large enough that its ratio would allow more.
  std::string noise(300000, '\0');
  unsigned seed = 7;
  for (auto& ch : noise) ch = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  qvtest::write_file(wheel, deflated_wheel("w", {{"w/noise", noise}, {"w/more", noise}}));
  qv::UnpackLimits small;
  // One noise member of 300000 bytes fits under 400000, both together do not. With 700000 the same
  // package passes, so it is this limit that decides.
  small.max_bytes = 400000;
  EXPECT_TRUE(error_of([&] {
                qv::PyLibInstaller::unpack_wheel(wheel, tmp / "cap", small);
              }).starts_with("refused: w-1.0-py3-none-any.whl unpacks to more than 400000 bytes"));
  small.max_bytes = 700000;
  qv::PyLibInstaller::unpack_wheel(wheel, tmp / "cap2", small);
  EXPECT_EQ(qvtest::read_file(tmp / "cap2" / "w" / "more"), noise);
}

// Through the real install from the stand-in index: a refused package leaves no
// plug-in folder, no staging folder and no download, and the installed copy stays.
TEST_F(PluginInstall, ARefusedPackageFromTheIndexLeavesNothingBehind) {
  index.add_wheel("demo", "1.0", {}, {{"demo/f", "one"}});
  auto p = installer();
  p.install("demo", {"demo"});
  const fs::path folder = p.pylib_dir / "demo";
  // Taken before the failing installs, to show afterwards that no file was added to or lost from
  // the installed copy.
  const std::size_t installed_files = files_under(folder);
  std::vector<qvtest::ArchiveMember> many;
  for (int i = 0; i < 60; ++i) many.push_back({"demo/f" + std::to_string(i), "x"});
  index.add("bomb", "bomb-1.0-py3-none-any.whl",
            deflated_wheel("bomb", {{"bomb/zeros", std::string(64u << 20, '\0')}}));
  index.add("swarm", "swarm-1.0-py3-none-any.whl", deflated_wheel("swarm", many));
  for (const char* project : {"bomb", "swarm"}) {
    auto q = installer();
    // The limit is lowered so that 60 tiny files are too many for swarm. bomb has few members and
    // is refused for its unpacked size.
    q.unpack_limits.max_members = 50;
    // The packages are installed under the key "demo", so the folder at stake is that of the
    // working plug-in.
    const std::string err = error_of([&] { q.install("demo", {project}); });
    EXPECT_TRUE(err.starts_with(std::string("refused: ") + project + "-1.0-py3-none-any.whl"))
        << err;
    EXPECT_EQ(qvtest::read_file(folder / "demo" / "f"), "one");
    EXPECT_EQ(files_under(folder), installed_files);
    EXPECT_FALSE(fs::exists(p.pylib_dir / "demo.tmp"));
    EXPECT_TRUE(fs::is_empty(q.download_dir));
  }
}

// Every reinstall used to leave a copy; only the one just moved aside stays.
TEST_F(PluginInstall, AReinstallKeepsOneOldCopyAtMost) {
  index.add_wheel("demo", "1.0", {}, {{"demo/f", "one"}});
  auto p = installer();
  p.install("demo", {"demo"});
  // Two older copies from earlier times, with content that differs from both versions, so the
  // check below can tell which copy was kept.
  for (const char* old : {"demo.old-1000000000", "demo.old-1500000000"})
    qvtest::write_file(p.pylib_dir / old / "demo" / "f", "older");
  // Matches the naming pattern for another plug-in. Cleaning up after demo must not reach it.
  qvtest::write_file(p.pylib_dir / "other.old-1000000000" / "x", "another plug-in's");
  index.add_wheel("demo", "2.0", {}, {{"demo/f", "two"}});
  auto q = installer();
  q.install("demo", {"demo"});
  std::vector<std::string> old;
  for (const auto& e : fs::directory_iterator(p.pylib_dir))
    if (e.path().filename().string().starts_with("demo.old-"))
      old.push_back(e.path().filename().string());
  // Stops here if the count is wrong, because the next check opens the first entry.
  ASSERT_EQ(old.size(), 1u);
  EXPECT_EQ(qvtest::read_file(p.pylib_dir / old[0] / "demo" / "f"),
            "one");  // the copy just replaced
  EXPECT_EQ(qvtest::read_file(p.pylib_dir / "demo" / "demo" / "f"), "two");
  EXPECT_TRUE(fs::exists(p.pylib_dir / "other.old-1000000000" / "x"));
}
