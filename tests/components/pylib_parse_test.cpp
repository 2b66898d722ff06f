/*
 * Checks the parsing and matching rules for Python package versions, requirement lines,
 * environment markers and wheel file names, mostly through tables of input and expected result.
 * The helpers turn parsed keys and thrown errors into plain strings, so a failed row prints
 * something readable. Platform facts are built by hand and passed in, which keeps marker and tag
 * results independent of the computer running the tests. Tag tests go in two steps: wheel_tags
 * builds an ordered table from the facts, then wheel_rank looks a file name up in it.
 */
#include "components/pylib_parse.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Prints the stored digits as they are, with no conversion to an integer, so numbers too long for
// 64 bits still show exactly.
std::string nums(const std::vector<qv::VersionNumber>& v) {
  std::string s = "(";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i].digits;
  return s + ")";
}

// The key as "(epoch, (release), (rank, n), post, dev)".
std::string key_text(const qv::VersionKey& k) {
  std::ostringstream o;
  o << "(" << k.epoch.digits << ", " << nums(k.release) << ", (" << k.pre_rank << ", "
    << k.pre_num.digits << "), " << (k.post.minus_one ? "-1" : k.post.digits) << ", "
    << k.dev.digits << ")";
  return o.str();
}

// Passing std::nullopt for libc stands for a system whose C library version is not known, which is
// a different case from an old version.
qv::PlatformFacts linux_facts(std::optional<std::string> libc = "glibc 2.35",
                              std::string machine = "x86_64") {
  qv::PlatformFacts f;
  f.machine = std::move(machine);
  f.release = "6.1.0-18-amd64";
  f.libc_version = std::move(libc);
  return f;
}

// Only PackageError is turned into text. Another exception type escapes and fails the test, and
// "no error" makes a missing throw visible in the comparison.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const qv::PackageError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(PackageVersions, ParseTable) {
  // Dev number in the key of a version with no dev part. Being large, it sorts 1.0a1 (dev
  // 1000000000) after 1.0a1.dev1 (dev 1).
  const std::string none = "1000000000";
  // The key drops trailing zeros from the release but keeps at least one number, so 1.0.0 gives
  // (1) and 0.0 gives (0), while written keeps them all. Pre ranks are a 0, b 1, c and rc 2, and 9
  // for none. A dev part with neither pre nor post gets rank -1, so 1.0.dev1 sorts before
  // 1.0a1.dev1.
  struct Case {
    const char* text;
    std::string key;
    bool mark;
    const char* written;
  } cases[] = {
      {"1.0", "(0, (1), (9, 0), -1, " + none + ")", false, "(1, 0)"},
      {"1.0.0", "(0, (1), (9, 0), -1, " + none + ")", false, "(1, 0, 0)"},
      {"1", "(0, (1), (9, 0), -1, " + none + ")", false, "(1)"},
      {"1.0a1", "(0, (1), (0, 1), -1, " + none + ")", true, "(1, 0)"},
      {"1.0.post1", "(0, (1), (9, 0), 1, " + none + ")", false, "(1, 0)"},
      {"1.0.dev1", "(0, (1), (-1, 0), -1, 1)", true, "(1, 0)"},
      {"1.0a1.dev2", "(0, (1), (0, 1), -1, 2)", true, "(1, 0)"},
      {"1.0.post2.dev3", "(0, (1), (9, 0), 2, 3)", true, "(1, 0)"},
      {"1!2.0", "(1, (2), (9, 0), -1, " + none + ")", false, "(2, 0)"},
      {"1.0+local", "(0, (1), (9, 0), -1, " + none + ")", false, "(1, 0)"},
      {" V1.2-3 ", "(0, (1, 2), (9, 0), 3, " + none + ")", false, "(1, 2)"},
      {"2.0RC", "(0, (2), (2, 0), -1, " + none + ")", true, "(2, 0)"},
      {"1.0-beta.2", "(0, (1), (1, 2), -1, " + none + ")", true, "(1, 0)"},
      {"0.0", "(0, (0), (9, 0), -1, " + none + ")", false, "(0, 0)"},
      {"1.0r1", "(0, (1), (9, 0), 1, " + none + ")", false, "(1, 0)"},
      {"1.0c1", "(0, (1), (2, 1), -1, " + none + ")", true, "(1, 0)"},
      {"01.02", "(0, (1, 2), (9, 0), -1, " + none + ")", false, "(1, 2)"},
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.text);
    auto v = qv::ver_parse(cs.text);
    // ASSERT leaves the test here, because the lines below dereference v.
    ASSERT_TRUE(v);
    EXPECT_EQ(key_text(v->key), cs.key);
    EXPECT_EQ(v->pre, cs.mark);
    EXPECT_EQ(nums(v->written), cs.written);
  }
  // The wildcard form 1.0.* is valid only inside a specifier, and a kernel release with a text
  // suffix is not a version.
  for (const char* bad : {"", "1.0.*", "1.0-", "abc", "x86_64", "5.15.0-91-generic", "1.0a1b2"})
    EXPECT_FALSE(qv::ver_parse(bad)) << bad;
  EXPECT_FALSE(qv::ver_parse(std::nullopt));
  // An explicit dev number equal to the filler value yields the same key as having no dev part.
  // The pre flag still differs, so it can't be worked out from the key alone.
  auto dev_sentinel = qv::ver_parse("1.0.post1.dev1000000000"), post = qv::ver_parse("1.0.post1");
  EXPECT_EQ(dev_sentinel->key, post->key);
  EXPECT_TRUE(dev_sentinel->pre);
  EXPECT_FALSE(post->pre);
}

TEST(PackageVersions, OrderAndNumbersOfAnySize) {
  // The two 20 and 21 digit numbers exceed 64 bits, and plain text order would put
  // 100000000000000000000 first. The last entry shows that the epoch outweighs any release number.
  const char* ascending[] = {"1.0.dev1",
                             "1.0a1.dev1",
                             "1.0a1",
                             "1.0rc2",
                             "1.0",
                             "1.0.post1.dev1",
                             "1.0.post1",
                             "1.0.1",
                             "99999999999999999999",
                             "100000000000000000000",
                             "1!0.1"};
  for (std::size_t i = 1; i < std::size(ascending); ++i)
    EXPECT_LT(qv::ver_parse(ascending[i - 1])->key, qv::ver_parse(ascending[i])->key)
        << ascending[i - 1] << " < " << ascending[i];
}

TEST(PackageVersions, Names) {
  EXPECT_EQ(qv::pkg_norm("Foo_Bar.baz"), "foo-bar-baz");
  // A run of separators becomes one dash, but dashes at the ends are kept, as the next check
  // shows.
  EXPECT_EQ(qv::pkg_norm("Foo._-Bar"), "foo-bar");
  EXPECT_EQ(qv::pkg_norm("-x-"), "-x-");
}

TEST(PackageVersions, Specifiers) {
  // Empty pieces between commas are ignored, yet the version itself must parse even when the
  // specifier is empty. A piece without an operator fails. === compares text, so 1.0.0 does not
  // match ===1.0. A wildcard pads the version with zeros, so 1 matches ==1.0.*. ~=2.2 needs at
  // least 2.2 and the same leading 2, while ~=2.2.0 fixes 2.2; that is why 2.9.1 passes only the
  // shorter form.
  struct Case {
    const char* version;
    const char* spec;
    bool ok;
  } cases[] = {
      {"1.5", ">=1.0,<2", true},
      {"2.0", ">=1.0,<2", false},
      {"1.5", "", true},
      {"1.5", " , ,", true},
      {"abc", "", false},
      {"1.0", "1.0", false},
      {"1.0", ">= 1.0", true},
      {"1.0", ">=1 .0", false},
      {"1.0.0", "==1.0", true},
      {"1.0+x", "==1.0", true},
      {"1.0.0", "===1.0", false},
      {"1.0", "===1.0", true},
      {"1.0", "==1.0.*", true},
      {"1", "==1.0.*", true},
      {"1.0.5", "==1.0.*", true},
      {"1.0rc1", "==1.0.*", true},
      {"1.0.post1", "==1.0.*", true},
      {"1.1", "==1.0.*", false},
      {"1!1.0", "==1.0.*", false},
      {"1.1", "!=1.0.*", true},
      {"1.0", "!=1.0.*", false},
      {"2.2", "~=2.2", true},
      {"2.9.1", "~=2.2", true},
      {"2.2.post1", "~=2.2", true},
      {"3.0", "~=2.2", false},
      {"2.1", "~=2.2", false},
      {"2.2.5", "~=2.2.0", true},
      {"2.3", "~=2.2.0", false},
      {"1!1.5", "~=1.4", true},
      {"1.0", "~=1.0.*", false},
      {"1.0", "<=1.0.*", false},
      {"2.0rc1", "<2.0", true},
      {"2.0.dev1", "<2.0", true},
      {"1.0.post1", ">1.0", true},
      {"1.0.1", ">1.0", true},
      {"1.0.0", "!=1.0", false},
  };
  for (auto& cs : cases)
    EXPECT_EQ(qv::ver_spec_ok(cs.version, cs.spec), cs.ok) << cs.version << " " << cs.spec;
  EXPECT_TRUE(qv::ver_spec_ok("1.5", std::nullopt));
}

TEST(PackageRequirements, Lines) {
  // Expected values are name, extras, specifier and marker. Spaces and outer parentheses leave the
  // specifier, and an empty extra is dropped. Only the first semicolon splits off the marker, and
  // an @ inside the marker does not count as a direct link. An unclosed bracket raises no error:
  // its text lands in the specifier.
  struct Case {
    const char* line;
    qv::Requirement want;
  } cases[] = {
      {"requests (>=2.0)", {"requests", {}, ">=2.0", ""}},
      {"idna<4,>=2.5", {"idna", {}, "<4,>=2.5", ""}},
      {"foo[bar, baz ,] >= 1.0 , < 2", {"foo", {"bar", "baz"}, ">=1.0,<2", ""}},
      {"PySocks!=1.5.7 ; python_version >= '3' ; x",
       {"PySocks", {}, "!=1.5.7", "python_version >= '3' ; x"}},
      {"foo; extra == 'a@b'", {"foo", {}, "", "extra == 'a@b'"}},
      {"foo[bar", {"foo", {}, "[bar", ""}},
  };
  for (auto& cs : cases) EXPECT_EQ(qv::req_parse(cs.line), cs.want) << cs.line;
  EXPECT_EQ(error_of([] { qv::req_parse("foo @ file:///x.whl"); }),
            "direct links are not supported: foo @ file:///x.whl");
  for (const char* bad : {"", "(foo)", "foo (>=1) bar"})
    EXPECT_EQ(error_of([&] { qv::req_parse(bad); }), std::string("bad requirement: ") + bad);
}

TEST(PackageRequirements, Markers) {
  auto f = linux_facts();
  // These rows fix the Python version at 3.10, compared as a version: 3.10 >= 3.8 holds although
  // text order says otherwise. Ordering operators on values that aren't versions give false, as in
  // extra > 'a' with x. Extras are normalized on both sides. Parsing stops at the first token that
  // can't continue the expression, so the uppercase AND and what follows it are ignored.
  struct Case {
    const char* marker;
    const char* extra;
    bool want;
  } cases[] = {
      {"python_version >= '3.8'", "", true},
      {"python_version < '3.8'", "", false},
      {"python_version == '3.10.0'", "", true},
      {"python_version === '3.10.0'", "", false},
      {"'3.8' < python_version", "", true},
      {"sys_platform == 'win32'", "", false},
      {"os_name == 'nt'", "", false},
      {"'linux' in sys_platform", "", true},
      {"'linux' not   in sys_platform", "", false},
      {"sys_platform != 'darwin'", "", true},
      {"python_version >= 'abc'", "", false},
      {"platform_release > '5'", "", false},
      {"extra == 'socks-proxy'", "Socks_Proxy", true},
      {"extra == 'SOCKS.proxy'", "Socks_Proxy", true},
      {"extra == 'socks'", "", false},
      {"extra > 'a'", "x", false},
      {"python_version >= '3' and (os_name == 'nt' or os_name == 'posix')", "", true},
      {"os_name == 'nt' or os_name == 'posix' and python_version < '3'", "", false},
      {"python_version >= '3' )", "", true},
      {"python_version >= '3' extra", "", true},
      {"'a  b' == 'a b'", "", true},
      {"os_name == 'posix' AND os_name == 'nt'", "", true},
  };
  for (auto& cs : cases) EXPECT_EQ(qv::marker_ok(cs.marker, cs.extra, f), cs.want) << cs.marker;
  // The first row throws although its left side is already true, so both sides of "or" are looked
  // at. An empty marker is an error too, and req_parse returns an empty one for a line without a
  // marker, so callers must test for that before calling marker_ok.
  struct Bad {
    const char* marker;
    const char* error;
  } bad[] = {
      {"os_name == 'posix' or nothing == 'x'", "unknown marker name: nothing"},
      {"python_version >= 3.8", "bad marker: python_version >= 3.8"},
      {"python_version >= 'x", "bad marker: python_version >= 'x"},
      {"python_version >= and", "unknown marker name: and"},
      {"python_version >=", "marker ends too early"},
      {"(os_name == 'posix'", "marker ends too early"},
      {"", "marker ends too early"},
  };
  for (auto& b : bad)
    EXPECT_EQ(error_of([&] { qv::marker_ok(b.marker, "", f); }), b.error) << b.marker;
}

TEST(PackageTags, TableSizes) {
  qv::PlatformFacts win;
  win.windows = true;
  // With P platform names the table holds 23 * P + 13 tags: P for cp310-cp310, 9 * P for abi3, 13
  // * P with ABI none, and 13 ending in none-any. Windows has one name, hence 36.
  EXPECT_EQ(qv::wheel_tags(win).size(), 36u);
  // An unknown glibc gives 16 names: manylinux_2_17 down to 2_5 plus the aliases 2014, 2010 and 1.
  // So 23 * 16 + 13 = 381.
  EXPECT_EQ(qv::wheel_tags(linux_facts(std::nullopt)).size(), 381u);
  EXPECT_EQ(qv::wheel_tags(linux_facts("glibc 2.35")).size(), 795u);
  // Glibc 2.14 loses the manylinux2014 alias as well, since that one belongs to 2.17, leaving 12
  // names.
  EXPECT_EQ(qv::wheel_tags(linux_facts("glibc 2.14")).size(), 289u);
  // Older than 2.5 means no platform names at all, so only the 13 none-any tags remain.
  EXPECT_EQ(qv::wheel_tags(linux_facts("glibc 2.4")).size(), 13u);
  EXPECT_EQ(qv::wheel_tags(linux_facts("glibc 2.35.1")).size(), 795u);
  // A libc string without a number is treated like an unknown one.
  EXPECT_EQ(qv::wheel_tags(linux_facts("glibc")).size(), 381u);
}

TEST(PackageTags, RanksOnThreeComputers) {
  qv::PlatformFacts win;
  win.windows = true;
  auto a = qv::wheel_tags(linux_facts("glibc 2.35", "AMD64")),
       b = qv::wheel_tags(linux_facts(std::nullopt)), c = qv::wheel_tags(win);
  const int X = -1;
  // A rank is the tag's position in the table, counted from 0. In the abi3 block the platform is
  // the outer loop: cp37 on manylinux_2_17 is 34 + 18 * 9 + 3 = 199 in column a. A name with
  // several dotted tags takes its lowest rank, so 2_17 with 2014 gets 18, not 19. The name needs
  // five dash-separated parts, or six with a build number, and a lowercase .whl ending.
  struct Case {
    const char* name;
    int a, b, c;
  } cases[] = {
      {"demo-1.0-py3-none-any.whl", 794, 380, 35},
      {"demo-1.0-py2.py3-none-any.whl", 794, 380, 35},
      {"demo-1.0-1-py3-none-any.whl", 794, 380, 35},
      {"demo-1.0-cp310-none-any.whl", 782, 368, 23},
      {"demo-1.0-py30-none-any.whl", 793, 379, 34},
      {"demo-1.0-py2-none-any.whl", X, X, X},
      {"demo-1.0-cp310-cp310-manylinux_2_35_x86_64.whl", 0, X, X},
      {"demo-1.0-cp310-cp310-manylinux_2_17_x86_64.manylinux2014_x86_64.whl", 18, 0, X},
      {"demo-1.0-cp310-cp310-manylinux2014_x86_64.whl", 19, 1, X},
      {"demo-1.0-cp310-cp310-manylinux1_x86_64.whl", 33, 15, X},
      {"demo-1.0-cp39-cp39-manylinux_2_17_x86_64.manylinux2014_x86_64.whl", X, X, X},
      {"demo-1.0-cp310-abi3-manylinux_2_35_x86_64.whl", 34, X, X},
      {"demo-1.0-cp37-abi3-manylinux_2_28_x86_64.whl", 100, X, X},
      {"demo-1.0-cp37-abi3-manylinux_2_17_x86_64.manylinux2014_x86_64.whl", 199, 19, X},
      {"demo-1.0-cp311-abi3-manylinux_2_17_x86_64.whl", X, X, X},
      {"demo-1.0-py310-none-manylinux_2_35_x86_64.whl", 341, X, X},
      {"demo-1.0-cp310-cp310-manylinux_2_36_x86_64.whl", X, X, X},
      {"demo-1.0-cp310-cp310-linux_x86_64.whl", X, X, X},
      {"demo-1.0-cp310-cp310-win_amd64.whl", X, X, 0},
      {"demo-1.0-cp39-abi3-win_amd64.whl", X, X, 2},
      {"demo-1.0-py3-none-any.WHL", X, X, X},
      {"demo-1.0.tar.gz", X, X, X},
      {"demo-1.0-py3-none.whl", X, X, X},
      {"demo-extra-1.0-beta-py3-none-any.whl", X, X, X},
  };
  // Real ranks start at 0, so -1 can stand for no match without a clash.
  auto rank = [](const char* n, const qv::TagTable& t) {
    return qv::wheel_rank(n, t).value_or(-1);
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    EXPECT_EQ(rank(cs.name, a), cs.a);
    EXPECT_EQ(rank(cs.name, b), cs.b);
    EXPECT_EQ(rank(cs.name, c), cs.c);
  }
  auto old = qv::wheel_tags(linux_facts("glibc 2.14"));
  EXPECT_EQ(rank("demo-1.0-cp310-cp310-manylinux2014_x86_64.whl", old), -1);
  auto ancient = qv::wheel_tags(linux_facts("glibc 2.4"));
  EXPECT_EQ(rank("demo-1.0-cp310-none-any.whl", ancient), 0);
  EXPECT_EQ(rank("demo-1.0-py3-none-any.whl", ancient), 12);
  // AMD64 and arm64 are mapped to the names used in tags, but X86_64 is kept as given and tags
  // match by exact case, so the lowercase wheel is refused here.
  auto upper = qv::wheel_tags(linux_facts("glibc 2.35", "X86_64"));
  EXPECT_EQ(rank("demo-1.0-cp310-cp310-manylinux_2_35_X86_64.whl", upper), 0);
  EXPECT_EQ(rank("demo-1.0-cp310-cp310-manylinux_2_35_x86_64.whl", upper), -1);
  auto arm = qv::wheel_tags(linux_facts("glibc 2.35", "arm64"));
  EXPECT_EQ(rank("demo-1.0-cp310-cp310-manylinux_2_35_aarch64.whl", arm), 0);
}
