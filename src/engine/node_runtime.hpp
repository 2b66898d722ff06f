#pragma once
// The engine's files and runtime: the Node.js lookup, the engine script and its
// package description in the program folder, the package check, and the QR
// module matrix. None of these needs an account.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

// The engine script compiled into the program (NODE_BOT_SCRIPT).
std::string_view node_bot_script();

// NODE_PACKAGE_JSON and its text form (2-space indent, one line feed at the end):
// exact versions, with the lock that npm ci installs from.
Json node_package_json();
std::string node_package_json_text();
std::string_view node_package_lock_text();

// The Node.js executable: the program's own runtime first, then "node" on PATH.
std::optional<std::filesystem::path> find_node();
// npm's words: the npm-cli.js beside the chosen Node.js run by that Node.js, else
// "npm" on PATH.
std::optional<std::vector<std::string>> find_npm_command();
// The first executable regular file `name` in the folders of PATH.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// The leading major number of a version text ("v20.11.1" -> 20); 0 when the text
// does not begin with digits or "v" and digits.
int node_major_of(std::string_view version);

// Whether a Node.js of this version text can load the engine's WhatsApp library:
// it is an ES module, which the script's require() loads from Node.js 20.19 and
// 22.12 on (23 and later as well; 21 never).
bool node_loads_engine(std::string_view version);
// The rule every check of Node.js applies: a version the engine's library loads,
// or a text that is no version at all (a build that prints something else is
// given its chance rather than refused).
bool node_version_fits(std::string_view version);

// Whether the engine packages the script needs are installed.
bool engine_deps_ok();

// Writes `content` to `path` unless the file already holds exactly that text
// (CR LF and lone CR read as LF). A file that differs, is not valid UTF-8 or was
// cut short is replaced through a temp file and a rename, so a reader never sees
// half a file. Failures are logged ("File write error ...") and not raised.
void write_text_if_changed(const std::filesystem::path& path, std::string_view content);

// Writes the engine script, package description and package lock into the
// program folder, each only when its content changed.
void write_engine_files();

// A QR code as rows of modules (true = dark), with a 2-module quiet zone.
using QrMatrix = std::vector<std::vector<bool>>;
// Encodes `text` at error correction level M in the smallest version; nothing
// for an empty text or when the encoder fails (logged as "QR error: ...").
std::optional<QrMatrix> qr_matrix(std::string_view text);
Json qr_matrix_json(const QrMatrix& m);

}  // namespace qv
