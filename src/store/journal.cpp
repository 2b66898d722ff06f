// The journal beside the document: its format (journal.hpp), the scan that
// tells which records belong to the document, their replay at start-up, and the
// saved state read from outside the store.
#include "store/journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/fileio.hpp"
#include "base/log.hpp"
#include "store/database.hpp"
#include "store/files.hpp"

namespace qv {
namespace store {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'J', '1'};
constexpr std::size_t kRecordHead = 16;
constexpr std::size_t kMaxRecord = std::size_t{1} << 31;

template <class T>
void put(std::string& out, T v) {
  char b[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(b, sizeof(T));
}
template <class T>
T get(std::string_view in, std::size_t at) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<T>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

}  // namespace

std::uint32_t crc_of(std::string_view bytes, uLong crc) {
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string journal_header(std::uint64_t size, std::uint32_t crc, std::uint64_t seq) {
  std::string body;
  put(body, size);
  put(body, crc);
  put<std::uint32_t>(body, 0);
  put(body, seq);
  std::string out(kMagic, 4);
  put(out, crc_of(body));
  return out + body;
}

std::uint32_t record_crc(std::uint32_t base_crc, std::uint64_t seq, std::string_view payload) {
  std::string head;
  put(head, base_crc);
  put(head, seq);
  return crc_of(payload, crc_of(head));
}

std::string journal_record(std::uint32_t base_crc, std::uint64_t seq, const std::string& payload) {
  std::string out;
  out.reserve(kRecordHead + payload.size());
  put(out, static_cast<std::uint32_t>(payload.size()));
  put(out, record_crc(base_crc, seq, payload));
  put(out, seq);
  return out + payload;
}

namespace {

// The end of the record at `at` when a whole one that checks starts there.
std::optional<std::size_t> checked_end(std::string_view j, std::size_t at, std::uint32_t base_crc) {
  if (j.size() - at < kRecordHead) return std::nullopt;
  const auto len = get<std::uint32_t>(j, at);
  if (len > kMaxRecord || j.size() - at - kRecordHead < len) return std::nullopt;
  if (record_crc(base_crc, get<std::uint64_t>(j, at + 8), j.substr(at + kRecordHead, len)) !=
      get<std::uint32_t>(j, at + 4))
    return std::nullopt;
  return at + kRecordHead + len;
}

bool is_fold(std::string_view payload) { return payload.starts_with("{\"fold\":"); }

// The first record after `at` that checks, or npos. Every payload is an object
// whose first key is "ops" or "fold", so only the places where one begins are
// tried: finding the records behind damage costs about one more read.
std::size_t next_checked(std::string_view j, std::size_t at, std::uint32_t base_crc) {
  for (std::size_t p = j.find('{', at + 1 + kRecordHead); p != std::string_view::npos;
       p = j.find('{', p + 1)) {
    const std::string_view rest = j.substr(p);
    if ((rest.starts_with("{\"ops\":") || is_fold(rest)) &&
        checked_end(j, p - kRecordHead, base_crc))
      return p - kRecordHead;
  }
  return std::string_view::npos;
}

// Whether the bytes from `at` to `end`, none of which check as records, are one
// record: its length says so, or its checksum (which leaves the length out)
// holds over them, so only the length was damaged.
enum class Stretch { one, length_only, unknown };
Stretch stretch_of(std::string_view j, std::size_t at, std::size_t end, std::uint32_t base_crc) {
  if (end - at < kRecordHead) return Stretch::unknown;
  if (get<std::uint32_t>(j, at) == end - at - kRecordHead) return Stretch::one;
  if (record_crc(base_crc, get<std::uint64_t>(j, at + 8),
                 j.substr(at + kRecordHead, end - at - kRecordHead)) ==
      get<std::uint32_t>(j, at + 4))
    return Stretch::length_only;
  return Stretch::unknown;
}

// Whether what starts at `at` and holds no record that checks is the last write,
// cut short by a crash: its head or payload runs to the end or past it.
bool cut_short(std::string_view j, std::size_t at) {
  if (j.size() - at < kRecordHead) return true;
  const auto len = get<std::uint32_t>(j, at);
  return len > kMaxRecord || j.size() - at - kRecordHead <= len;
}

// The records stop at `at`: a last write cut short, or damage. For damage, the
// records not replayed are counted from the records themselves: each damaged
// stretch up to the next record that checks, and every record after it.
void describe_stop(JournalScan& s, std::string_view j, std::size_t at) {
  constexpr auto npos = std::string_view::npos;
  std::size_t next = next_checked(j, at, s.base_crc);
  Stretch first = stretch_of(j, at, next == npos ? j.size() : next, s.base_crc);
  if (next == npos && first != Stretch::length_only && cut_short(j, at)) {
    s.problem = "the last record is incomplete";
    return;
  }
  s.damaged = true;
  const std::string where = " at byte " + std::to_string(at);
  const bool fits = j.size() - at >= kRecordHead && get<std::uint32_t>(j, at) <= kMaxRecord &&
                    j.size() - at - kRecordHead >= get<std::uint32_t>(j, at);
  s.problem = first == Stretch::length_only ? "the length of the record" + where + " is damaged"
              : fits                        ? "a record fails its checksum" + where
                                            : "a record's length runs past the journal" + where;
  for (std::size_t p = at;;) {
    // [p, next) holds no record that checks; one that runs to the end after
    // whole records is the last write, cut short: no record.
    const Stretch stretch = stretch_of(j, p, next == npos ? j.size() : next, s.base_crc);
    if (p != at && next == npos && stretch != Stretch::length_only && cut_short(j, p)) break;
    if (stretch == Stretch::unknown)
      s.unread_known = false;
    else
      ++s.unread;
    if (next == npos) break;
    for (p = next; p < j.size();) {
      auto e = checked_end(j, p, s.base_crc);
      if (!e) break;
      if (!is_fold(j.substr(p + kRecordHead, *e - p - kRecordHead))) ++s.unread;
      p = *e;
    }
    if (p >= j.size()) break;
    next = next_checked(j, p, s.base_crc);
  }
}

}  // namespace

JournalScan scan_journal(std::string_view j, std::uint64_t doc_size, std::uint32_t doc_crc) {
  JournalScan s;
  if (j.size() < kHeaderSize) {
    s.problem = "its header is incomplete";
    return s;
  }
  if (std::memcmp(j.data(), kMagic, 4) != 0 ||
      get<std::uint32_t>(j, 4) != crc_of(j.substr(8, kHeaderSize - 8))) {
    // Every record's checksum covers the CRC of the document it follows: when
    // the first one checks against this document, they all belong to it.
    s.problem = "its header is damaged";
    s.header_damaged = true;
    if (!checked_end(j, kHeaderSize, doc_crc)) return s;
    s.problem.clear();
  }
  s.header_ok = true;
  const auto base_size = s.header_damaged ? doc_size : get<std::uint64_t>(j, 8);
  s.base_crc = s.header_damaged ? doc_crc : get<std::uint32_t>(j, 16);
  const auto base_seq = s.header_damaged ? 0 : get<std::uint64_t>(j, 24);
  s.matches = base_size == doc_size && s.base_crc == doc_crc;
  s.from_seq = base_seq;
  std::vector<std::pair<std::uint64_t, std::string>> all;
  std::size_t at = kHeaderSize;
  s.good_end = at;
  while (at < j.size()) {
    const auto end = checked_end(j, at, s.base_crc);
    if (!end) {
      // The last record failing is a write the crash cut short; anything
      // after it means damage, and the records behind it are kept aside.
      describe_stop(s, j, at);
      break;
    }
    const auto seq = get<std::uint64_t>(j, at + 8);
    std::string_view payload = j.substr(at + kRecordHead, *end - at - kRecordHead);
    at = *end;
    s.good_end = at;
    ++s.records;
    // A fold marker naming this document: it holds every record up to the
    // marker's state, the records after it still apply.
    if (is_fold(payload)) {
      if (s.matches) continue;
      try {
        Json m = Json::parse(payload).at("fold");
        if (m.at("size").get<std::uint64_t>() == doc_size &&
            m.at("crc").get<std::uint32_t>() == doc_crc) {
          s.matches = true;
          s.from_seq = m.at("seq").get<std::uint64_t>();
        }
      } catch (const std::exception&) {
      }
      continue;
    }
    if (payload.rfind("{\"ops\":", 0) == 0) {
      all.emplace_back(seq, std::string(payload));
      ++s.changes;
    }
  }
  if (s.matches) {
    s.last_seq = s.from_seq;
    for (auto& [seq, payload] : all)
      if (seq > s.from_seq) {
        s.last_seq = std::max(s.last_seq, seq);
        s.ops.emplace_back(seq, std::move(payload));
      }
  }
  return s;
}

namespace {

// Taking back one operation a record applied. Operations are taken back newest
// first, so each finds the document as that operation left it; what they keep
// is what the operation replaced, so a record costs what it changed.
using Undo = std::function<void(Json& doc)>;

// The value an operation works on: the top-level value `key`, then down `path`.
Json& reach(Json& doc, const std::string& key, const Json* path) {
  Json* at = &doc.at(key);
  if (path)
    for (const Json& step : *path) {
      if (step.is_string()) {
        if (!at->is_object()) throw std::runtime_error("a path in " + key + " meets no map");
        at = &at->at(step.get_ref<const std::string&>());
      } else {
        if (!at->is_array()) throw std::runtime_error("a path in " + key + " meets no list");
        const auto i = step.get<std::size_t>();
        if (i >= at->size()) throw std::runtime_error("a path past the end of a list in " + key);
        at = &(*at)[i];
      }
    }
  return *at;
}

// Applies one operation; every check comes before the first change, so one that
// throws has changed nothing. Returns how to take it back.
Undo apply_op(Json& doc, Json& op) {
  if (auto order = op.find("order"); order != op.end()) {
    for (const Json& k : *order)
      if (!doc.contains(k.get_ref<const std::string&>()))
        throw std::runtime_error("unknown key " + k.get<std::string>());
    Json next = Json::object();
    for (const Json& k : *order) {
      const std::string& key = k.get_ref<const std::string&>();
      if (!next.contains(key)) next[key] = std::move(doc[key]);
    }
    // What is left of the document keeps its order and the keys the order drops.
    Json left = std::move(doc);
    doc = std::move(next);
    return [left = std::move(left)](Json& d) mutable {
      for (auto it = left.begin(); it != left.end(); ++it)
        if (auto now = d.find(it.key()); now != d.end()) *it = std::move(*now);
      d = std::move(left);
    };
  }
  const std::string key = op.at("k").get<std::string>();
  auto found = op.find("p");
  const bool nested = found != op.end();
  const Json path = nested ? *found : Json();
  const Json* p = nested ? &path : nullptr;
  if (op.contains("v") && !op.contains("i") && !nested) {
    if (auto it = doc.find(key); it != doc.end()) {
      Json old = std::move(*it);
      *it = std::move(op["v"]);
      return [key, old = std::move(old)](Json& d) mutable { d[key] = std::move(old); };
    }
    doc[key] = std::move(op["v"]);
    return [key](Json& d) { d.erase(key); };
  }
  Json& target = reach(doc, key, p);
  if (nested && op.contains("v") && !op.contains("i")) {
    Json old = std::move(target);
    target = std::move(op["v"]);
    return [key, path, old = std::move(old)](Json& d) mutable {
      reach(d, key, &path) = std::move(old);
    };
  }
  if (op.contains("i")) {
    auto& arr = target.get_ref<Json::array_t&>();
    const auto i = op["i"].get<std::size_t>();
    if (i > arr.size()) throw std::runtime_error("position past the end of " + key);
    if (i == arr.size()) {
      arr.push_back(std::move(op["v"]));
      return [key, path, nested](Json& d) {
        reach(d, key, nested ? &path : nullptr).get_ref<Json::array_t&>().pop_back();
      };
    }
    Json old = std::move(arr[i]);
    arr[i] = std::move(op["v"]);
    return [key, path, nested, i, old = std::move(old)](Json& d) mutable {
      reach(d, key, nested ? &path : nullptr).get_ref<Json::array_t&>()[i] = std::move(old);
    };
  }
  if (op.contains("at")) {
    auto& arr = target.get_ref<Json::array_t&>();
    const auto at = op["at"].get<std::size_t>(), del = op["del"].get<std::size_t>();
    auto& ins = op["ins"].get_ref<Json::array_t&>();
    if (at > arr.size() || del > arr.size() - at)
      throw std::runtime_error("range past the end of " + key);
    const auto from = arr.begin() + static_cast<std::ptrdiff_t>(at);
    Json::array_t removed(std::make_move_iterator(from),
                          std::make_move_iterator(from + static_cast<std::ptrdiff_t>(del)));
    auto pos = arr.erase(from, from + static_cast<std::ptrdiff_t>(del));
    arr.insert(pos, std::make_move_iterator(ins.begin()), std::make_move_iterator(ins.end()));
    return
        [key, path, nested, at, added = ins.size(), removed = std::move(removed)](Json& d) mutable {
          auto& a = reach(d, key, nested ? &path : nullptr).get_ref<Json::array_t&>();
          const auto from = a.begin() + static_cast<std::ptrdiff_t>(at);
          auto pos = a.erase(from, from + static_cast<std::ptrdiff_t>(added));
          a.insert(pos, std::make_move_iterator(removed.begin()),
                   std::make_move_iterator(removed.end()));
        };
  }
  if (!op.contains("drop") && !op.contains("set")) throw std::runtime_error("unknown operation");
  if (!target.is_object()) throw std::runtime_error(key + " is not a map");
  auto& map = target.get_ref<Json::object_t&>();
  // Dropped entries keep their places (in the map as it was) to go back to.
  std::vector<std::pair<std::size_t, std::string>> places;
  if (auto drop = op.find("drop"); drop != op.end()) {
    std::vector<std::string> names;
    for (const Json& k : *drop) names.push_back(k.get<std::string>());
    for (auto& name : names)
      if (auto it = map.find(name);
          it != map.end() && std::none_of(places.begin(), places.end(),
                                          [&](const auto& e) { return e.second == name; }))
        places.emplace_back(static_cast<std::size_t>(it - map.begin()), std::move(name));
    std::sort(places.begin(), places.end());
  }
  std::vector<Json> dropped;
  dropped.reserve(places.size());
  for (const auto& [place, name] : places) dropped.push_back(std::move(map.find(name)->second));
  for (const auto& [place, name] : places) map.erase(name);
  // Set entries: the value each replaced, or none for a new one (appended).
  std::vector<std::pair<std::string, std::optional<Json>>> replaced;
  if (auto set = op.find("set"); set != op.end())
    for (auto& [k, v] : set->items()) {
      if (auto it = map.find(k); it != map.end()) {
        replaced.emplace_back(k, std::move(it->second));
        it->second = std::move(v);
      } else {
        replaced.emplace_back(k, std::nullopt);
        map.emplace(k, std::move(v));
      }
    }
  return [key, path, nested, places = std::move(places), dropped = std::move(dropped),
          replaced = std::move(replaced)](Json& d) mutable {
    auto& m = reach(d, key, nested ? &path : nullptr).get_ref<Json::object_t&>();
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
      if (it->second)
        m.find(it->first)->second = std::move(*it->second);
      else
        m.erase(it->first);
    }
    if (places.empty()) return;
    Json::object_t back;
    auto now = m.begin();
    for (std::size_t i = 0, k = 0; now != m.end() || k < places.size(); ++i) {
      if (k < places.size() && places[k].first == i) {
        back.emplace(places[k].second, std::move(dropped[k]));
        ++k;
      } else {
        back.emplace(now->first, std::move(now->second));
        ++now;
      }
    }
    m = std::move(back);
  };
}

}  // namespace

// Applies one record's operations to a document (see sync_entry for their
// forms), whole or not at all.
void apply_ops(Json& doc, Json ops) {
  std::vector<Undo> undo;
  undo.reserve(ops.size());
  try {
    for (Json& op : ops) undo.push_back(apply_op(doc, op));
  } catch (...) {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)(doc);
    throw;
  }
}

}  // namespace store

using namespace store;

fs::path Database::journal_path() const {
  fs::path p = path_;
  p += ".journal";
  return p;
}

namespace {

std::string records_text(std::size_t n) {
  return n == 1 ? "1 record" : std::to_string(n) + " records";
}

// The records a scan did not replay from the damage on, as the log says it.
std::string not_replayed(const JournalScan& scan) {
  if (!scan.unread_known) return "the rest of the journal from there on was not replayed";
  return records_text(scan.unread) + " from there on " + (scan.unread == 1 ? "was" : "were") +
         " not replayed";
}

}  // namespace

void Database::replay_journal(Json& doc, const std::string* bytes, const std::string& instead) {
  const fs::path jp = journal_path();
  const std::string who = account_label(path_);
  const std::string journal_of = "The journal of bot_data.json of " + who;
  std::optional<std::string> journal;
  try {
    journal = read_bytes(jp);
  } catch (const std::system_error& e) {
    add_log("db",
            journal_of + " could not be read (" + e.code().message() + "): " + jp.string() +
                ". The account is not loaded; its files are left untouched.",
            "error");
    throw std::runtime_error("cannot read " + jp.string() + ": " + e.code().message());
  }
  // Nothing saved there: empty, cut at its creation, or a header alone.
  if (!journal || journal->size() <= kHeaderSize) return;
  if (!bytes && instead.empty()) {
    add_log("db",
            "bot_data.json of " + who + " is missing but its journal is there: " + jp.string() +
                ". The account is not loaded; its files are left untouched.",
            "error");
    throw std::runtime_error("bot_data.json is missing beside its journal " + jp.string());
  }
  // Records that will not be replayed are gone once the start-up save writes a
  // new journal: the whole journal is kept first, or nothing is touched.
  auto keep_journal = [&](const std::string& why) {
    try {
      return write_new_file(
          backup_dir_for(path_),
          "bot_data.journal-" + machine_stamp("%Y%m%d-%H%M%S") + "-" + account_tag(path_), "",
          *journal, 0600);
    } catch (const std::system_error& e) {
      add_log("db",
              journal_of + " " + why + ", and no copy of it could be kept (" + e.what() +
                  "). The account is not loaded; bot_data.json and its journal are left "
                  "untouched: " +
                  path_.string() + ", " + jp.string(),
              "error");
      throw std::runtime_error("cannot keep a copy of " + jp.string() + ": " + e.what());
    }
  };
  // The records are checked against the document actually loaded: a backup copy
  // or a new document that replaced a damaged file gets only records of its own.
  JournalScan scan =
      bytes ? scan_journal(*journal, bytes->size(), crc_of(*bytes)) : scan_journal(*journal, 0, 0);
  if (!bytes) {
    scan.matches = false;
    scan.ops.clear();
  }
  if (!scan.header_ok || !scan.matches) {
    // Never replayed onto another document: kept aside, the document loads alone.
    // Acknowledged changes that are not in the live account are an error.
    const std::size_t count = scan.changes + (scan.damaged ? scan.unread : 0);
    const bool known = !scan.damaged || scan.unread_known;
    const std::string some = "its " + records_text(count) +
                             (known ? "" : " and the rest of the journal past a damaged record");
    const bool one = known && count == 1;
    std::string why, said;
    if (!scan.header_ok) {
      why = "cannot be read (" + scan.problem + ")";
      said = why + "; it was not replayed";
    } else if (!instead.empty()) {
      why = "does not belong to " + instead;
      said = why + ": " + some + (one ? " was" : " were") + " set aside, not replayed";
    } else {
      why = "belongs to another version of the document";
      said = why + "; it was not replayed (" + some + (one ? " is" : " are") + " set aside)";
    }
    fs::path copy = keep_journal(why);
    add_log("db", journal_of + " " + said + ". Copy saved: " + copy.string(),
            scan.header_ok && known && count == 0 ? "warn" : "error");
    return;
  }
  if (scan.header_damaged) {
    fs::path copy = keep_journal("has a damaged header");
    add_log("db",
            journal_of +
                " has a damaged header; its records check against the document and "
                "were replayed. Copy saved: " +
                copy.string(),
            "warn");
  }
  if (scan.damaged) {
    const std::string why = "is damaged (" + scan.problem + ")";
    fs::path copy = keep_journal(why);
    add_log("db",
            journal_of + " " + why + "; " + not_replayed(scan) + ". Copy saved: " + copy.string(),
            "error");
  } else if (!scan.problem.empty()) {
    add_log("db",
            journal_of + " ends early (" + scan.problem + "); replayed up to byte " +
                std::to_string(scan.good_end) + " and cut there.",
            "warn");
  }
  if (!scan.problem.empty() && ::truncate(jp.c_str(), static_cast<off_t>(scan.good_end)) != 0)
    add_log("db", "Cutting " + jp.string() + " failed: " + std::strerror(errno), "error");
  std::uint64_t applied = scan.from_seq;
  for (std::size_t i = 0; i < scan.ops.size(); ++i) {
    auto& [seq, payload] = scan.ops[i];
    try {
      apply_ops(doc, std::move(Json::parse(payload).at("ops")));
      applied = seq;
    } catch (const std::exception& e) {
      const std::string why =
          "holds a record that could not be applied (" + std::string(e.what()) + ")";
      fs::path copy = keep_journal(why);
      add_log("db",
              journal_of + " " + why + "; " + records_text(scan.ops.size() - i) +
                  " from there on " + (scan.ops.size() - i == 1 ? "was" : "were") +
                  " not replayed. Copy saved: " + copy.string(),
              "error");
      break;
    }
  }
  pending_ticket_ = applied;
  int fd = ::open(jp.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    jfd_ = fd;
    jbase_crc_ = scan.base_crc;
    jbase_size_ = bytes->size();
    jsize_ = scan.good_end;
  }
}

std::optional<Json> Database::saved_state(const fs::path& file) {
  SavedStateReader reader(file);
  if (!reader.read()) return std::nullopt;
  return std::move(reader).take();
}

SavedStateReader::SavedStateReader(fs::path file) : file_(std::move(file)) {}

const Json* SavedStateReader::read() {
  fs::path jp = file_;
  jp += ".journal";
  // A whole save going on may swap the two files between the reads: read again.
  for (int attempt = 0;; ++attempt) {
    auto bytes = read_bytes(file_);
    if (!bytes) {
      known_ = false;
      return nullptr;
    }
    auto journal = read_bytes(jp);
    if (!known_ || *bytes != doc_bytes_) {
      known_ = false;
      state_ = Json::parse(*bytes);
      doc_bytes_ = std::move(*bytes);
      doc_crc_ = crc_of(doc_bytes_);
      tried_.clear();
      stopped_ = false;
      known_ = true;
    }
    // The records to replay, as a load replays them: each whole, up to the first
    // that fails; none when the journal is not this document's.
    std::vector<std::pair<std::uint64_t, std::string>> ops;
    if (journal && !journal->empty()) {
      JournalScan scan = scan_journal(*journal, doc_bytes_.size(), doc_crc_);
      if ((!scan.header_ok || !scan.matches) && attempt < 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (scan.header_ok && scan.matches) ops = std::move(scan.ops);
    }
    // What was replayed last time must begin the records now, or the document
    // is read again from its bytes.
    bool prefix = tried_.size() <= ops.size();
    for (std::size_t i = 0; prefix && i < tried_.size(); ++i) prefix = tried_[i] == ops[i].second;
    if (!prefix) {
      state_ = Json::parse(doc_bytes_);
      tried_.clear();
      stopped_ = false;
    }
    for (std::size_t i = tried_.size(); !stopped_ && i < ops.size(); ++i) {
      tried_.push_back(std::move(ops[i].second));
      try {
        apply_ops(state_, std::move(Json::parse(tried_.back()).at("ops")));
      } catch (const std::exception&) {
        stopped_ = true;
      }
    }
    return &state_;
  }
}

}  // namespace qv
