// Loading a document at start-up: a damaged file is kept as a private copy and
// the ".bak" copy or a new document takes its place, values of the wrong type are
// repaired (their file kept too), and the journal is replayed on top.
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/log.hpp"
#include "base/values.hpp"
#include "records/secrets.hpp"
#include "store/database.hpp"
#include "store/document.hpp"
#include "store/files.hpp"

namespace qv {

using namespace store;

namespace {

// A document that exists but cannot be used as one (not JSON, not UTF-8, too deep).
struct DamagedDocument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes of a document already read, parsed: a value of any JSON type.
// DamagedDocument for bad content.
Json parse_document(const std::string& bytes) {
  if (json_nesting_depth(bytes) > kMaxDepth)
    throw DamagedDocument("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  try {
    return Json::parse(bytes);  // the parser rejects text that is not UTF-8
  } catch (const Json::exception& e) {
    throw DamagedDocument(e.what());
  }
}

}  // namespace

Json Database::load_document() {
  const std::string who = account_label(path_);
  // Whatever goes wrong below, the file is only ever replaced once its bytes
  // are safely kept: a copy that cannot be made stops the load.
  auto keep_or_refuse = [&](const std::string& bytes, const std::string& why) {
    try {
      return keep_damaged_copy(path_, bytes);
    } catch (const std::system_error& e) {
      add_log("db",
              "bot_data.json of " + who + " " + why + ", and no copy of it could be kept (" +
                  e.what() +
                  "). The account is not loaded; its file is left untouched: " + path_.string(),
              "error");
      throw std::runtime_error("cannot keep a copy of " + path_.string() + ": " + e.what());
    }
  };

  std::optional<std::string> bytes;
  try {
    bytes = read_bytes(path_);
  } catch (const std::system_error& e) {
    add_log("db",
            "bot_data.json of " + who + " could not be read (" + e.code().message() +
                "): " + path_.string() + ". The account is not loaded; its file is left untouched.",
            "error");
    throw std::runtime_error("cannot read " + path_.string() + ": " + e.code().message());
  }

  std::optional<Json> doc;
  std::optional<std::string> bak_bytes;
  const std::string* source = nullptr;  // the bytes the document was read from
  if (bytes) {
    try {
      doc = parse_document(*bytes);
      if (!doc->is_object())
        throw DamagedDocument(std::string("not a JSON object but ") + doc->type_name());
      source = &*bytes;
    } catch (const DamagedDocument& e) {
      doc.reset();
      const std::string why = std::string("was damaged (") + e.what() + ")";
      fs::path copy = keep_or_refuse(*bytes, why);
      add_log("db", "bot_data.json of " + who + " " + why + ". Copy saved: " + copy.string(),
              "error");
      fs::path bak = path_;
      bak += ".bak";
      try {
        bak_bytes = read_bytes(bak);
        if (bak_bytes) {
          doc = parse_document(*bak_bytes);
          source = &*bak_bytes;
          add_log("db", "Data restored from bot_data.json.bak of " + who, "warn");
        }
      } catch (const std::exception&) {
        doc.reset();
      }
    }
  }
  if (!doc || !doc->is_object()) {
    doc = default_db();
    source = nullptr;
  }
  // The journal's records go only onto the document they belong to: the one
  // that replaced a damaged file may not be it.
  std::string instead;
  if (bytes && source != &*bytes)
    instead = source ? "bot_data.json.bak, which replaced the damaged document"
                     : "the new document that replaced the damaged one";
  replay_journal(*doc, source, instead);

  if (auto s = doc->find("settings"); s != doc->end() && s->is_object())
    for (std::string_view key : SECRET_SETTINGS)
      if (auto v = s->find(key); v != s->end() && !text_or_empty(*v).empty() &&
                                 !text_or_empty(*v).starts_with(SECRET_PREFIX))
        plain_secrets_loaded_ = true;

  std::vector<std::string> replaced;
  repair_document(*doc, &replaced);
  if (source && !replaced.empty()) {
    std::string keys;
    for (const auto& k : replaced) keys += (keys.empty() ? "\"" : ", \"") + k + "\"";
    fs::path copy = keep_or_refuse(*source, "held values of the wrong type (" + keys + ")");
    for (const auto& k : replaced)
      add_log("db",
              "bot_data.json of " + who + ": \"" + k +
                  "\" held a value of the wrong type and was reset to its default. Copy saved: " +
                  copy.string(),
              "warn");
  }
  return std::move(*doc);
}

}  // namespace qv
