#pragma once
// The parsing under the plug-in package installer: package names, versions and
// version specifiers, requirement lines and environment markers, and the
// platform tags that rank package files. All pure: no network, no files.
#include <compare>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// A whole number of any size, held as canonical decimal digits ("0" for zero);
// `minus_one` stands for the -1 sentinel and sorts below every number.
struct VersionNumber {
  bool minus_one = false;
  std::string digits = "0";

  static VersionNumber of(std::string_view decimal);  // leading zeros dropped; "" gives 0
  std::strong_ordering operator<=>(const VersionNumber& o) const;
  bool operator==(const VersionNumber& o) const = default;
};

// The comparable key of a version: epoch, release (trailing zeros dropped),
// pre-release (rank, number), post-release, development.
struct VersionKey {
  VersionNumber epoch;
  std::vector<VersionNumber> release;
  int pre_rank = 9;  // -1 dev of a final, 0 a, 1 b, 2 rc, 9 none
  VersionNumber pre_num;
  VersionNumber post;  // minus_one when there is none
  VersionNumber dev;   // 1000000000 when there is none

  auto operator<=>(const VersionKey&) const = default;
  bool operator==(const VersionKey&) const = default;
};

struct ParsedVersion {
  VersionKey key;
  bool pre = false;                    // a pre-release label or a development part
  std::vector<VersionNumber> written;  // release numbers as written
};

// "[-_.]+" runs become "-", then lower case.
std::string pkg_norm(std::string_view name);
std::optional<ParsedVersion> ver_parse(std::optional<std::string_view> text);
bool ver_spec_ok(std::string_view version, std::optional<std::string_view> spec);

struct Requirement {
  std::string name;
  std::vector<std::string> extras;
  std::string spec;
  std::string marker;
  bool operator==(const Requirement&) const = default;
};

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PackageError ("direct links are not supported: ", "bad requirement: ").
Requirement req_parse(std::string_view line);

// The facts of this computer that markers and tags read, passed in as one value
// so that other computers can be tested.
struct PlatformFacts {
  bool windows = false;
  std::string system = "Linux";  // uname fields
  std::string release;
  std::string version;
  std::string machine = "x86_64";
  std::optional<std::string> libc_version;  // confstr(_CS_GNU_LIBC_VERSION), e.g. "glibc 2.36"

  static PlatformFacts of_this_computer();
};

// The plug-in runtime this program stands for.
inline constexpr std::string_view PLUGIN_PYVER = "3.10.0";
inline constexpr std::string_view PLUGIN_IMPLEMENTATION =
    "Quelvane";  // platform_python_implementation
inline constexpr std::string_view PLUGIN_IMPLEMENTATION_NAME = "quelvane";
inline constexpr std::string_view PLUGIN_IMPLEMENTATION_VERSION = "2.0.0";

using MarkerEnv = std::vector<std::pair<std::string, std::string>>;  // in their fixed order
MarkerEnv marker_env(const PlatformFacts& facts, std::string_view extra = {});

// Throws PackageError ("bad marker: ", "unknown marker name: ", or running out of tokens).
bool marker_ok(std::string_view marker, std::string_view extra, const PlatformFacts& facts);

using TagTable = std::map<std::tuple<std::string, std::string, std::string>, int>;
TagTable wheel_tags(const PlatformFacts& facts);
std::optional<int> wheel_rank(std::string_view filename, const TagTable& tags);

}  // namespace qv
