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
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/fileio.hpp"
#include "core/log.hpp"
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

// The records from `at` on, as far as their lengths tell.
std::size_t records_from(std::string_view j, std::size_t at) {
  std::size_t n = 0;
  while (j.size() - at >= kRecordHead) {
    const auto len = get<std::uint32_t>(j, at);
    ++n;
    if (len > kMaxRecord || j.size() - at - kRecordHead < len) break;
    at += kRecordHead + len;
  }
  return n + (n == 0 && at < j.size());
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
    if (j.size() - kHeaderSize < kRecordHead) return s;
    const auto len = get<std::uint32_t>(j, kHeaderSize);
    if (len > kMaxRecord || j.size() - kHeaderSize - kRecordHead < len ||
        record_crc(doc_crc, get<std::uint64_t>(j, kHeaderSize + 8),
                   j.substr(kHeaderSize + kRecordHead, len)) !=
            get<std::uint32_t>(j, kHeaderSize + 4))
      return s;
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
    if (j.size() - at < kRecordHead) {
      s.problem = "the last record is incomplete";
      break;
    }
    const auto len = get<std::uint32_t>(j, at);
    const auto crc = get<std::uint32_t>(j, at + 4);
    const auto seq = get<std::uint64_t>(j, at + 8);
    if (len > kMaxRecord || j.size() - at - kRecordHead < len) {
      s.problem = "the last record is incomplete";
      break;
    }
    std::string_view payload = j.substr(at + kRecordHead, len);
    if (record_crc(s.base_crc, seq, payload) != crc) {
      // The last record failing is a write the crash cut short; anything
      // after it means damage, and the records behind it are kept aside.
      const bool last = at + kRecordHead + len == j.size();
      s.problem = last ? "the last record is incomplete"
                       : "a record fails its checksum at byte " + std::to_string(at);
      s.damaged = !last;
      s.unread = records_from(j, at);
      break;
    }
    at += kRecordHead + len;
    s.good_end = at;
    ++s.records;
    // A fold marker naming this document: it holds every record up to the
    // marker's state, the records after it still apply.
    if (!s.matches && payload.rfind("{\"fold\":", 0) == 0) {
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
    if (payload.rfind("{\"ops\":", 0) == 0) all.emplace_back(seq, std::string(payload));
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

// Applies one record's operations to a document (see sync_entry for their forms).
void apply_ops(Json& doc, Json ops) {
  for (Json& op : ops) {
    if (auto order = op.find("order"); order != op.end()) {
      Json next = Json::object();
      for (const Json& k : *order) {
        const std::string& key = k.get_ref<const std::string&>();
        auto it = doc.find(key);
        if (it == doc.end()) throw std::runtime_error("unknown key " + key);
        next[key] = std::move(*it);
      }
      doc = std::move(next);
      continue;
    }
    const std::string key = op.at("k").get<std::string>();
    auto path = op.find("p");
    const bool nested = path != op.end();
    if (op.contains("v") && !op.contains("i") && !nested) {
      doc[key] = std::move(op["v"]);
      continue;
    }
    Json* at = &doc.at(key);
    if (nested)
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
    Json& target = *at;
    if (nested && op.contains("v") && !op.contains("i")) {
      target = std::move(op["v"]);
      continue;
    }
    if (op.contains("i")) {
      auto& arr = target.get_ref<Json::array_t&>();
      auto i = op["i"].get<std::size_t>();
      if (i < arr.size())
        arr[i] = std::move(op["v"]);
      else if (i == arr.size())
        arr.push_back(std::move(op["v"]));
      else
        throw std::runtime_error("position past the end of " + key);
    } else if (op.contains("at")) {
      auto& arr = target.get_ref<Json::array_t&>();
      auto at = op["at"].get<std::size_t>(), del = op["del"].get<std::size_t>();
      if (at > arr.size() || del > arr.size() - at)
        throw std::runtime_error("range past the end of " + key);
      auto pos = arr.erase(arr.begin() + static_cast<std::ptrdiff_t>(at),
                           arr.begin() + static_cast<std::ptrdiff_t>(at + del));
      auto& ins = op["ins"].get_ref<Json::array_t&>();
      arr.insert(pos, std::make_move_iterator(ins.begin()), std::make_move_iterator(ins.end()));
    } else if (op.contains("drop") || op.contains("set")) {
      if (!target.is_object()) throw std::runtime_error(key + " is not a map");
      if (auto drop = op.find("drop"); drop != op.end())
        for (const Json& k : *drop) target.erase(k.get<std::string>());
      if (auto set = op.find("set"); set != op.end())
        for (auto& [k, v] : set->items()) target[k] = std::move(v);
    } else {
      throw std::runtime_error("unknown operation");
    }
  }
}

}  // namespace store

using namespace store;

fs::path Database::journal_path() const {
  fs::path p = path_;
  p += ".journal";
  return p;
}

void Database::replay_journal(Json& doc) {
  const fs::path jp = journal_path();
  const std::string who = account_label(path_);
  const std::string journal_of = "The journal of bot_data.json of " + who;
  std::optional<std::string> journal;
  std::optional<std::string> bytes;
  try {
    journal = read_bytes(jp);
    if (journal && !journal->empty()) bytes = read_bytes(path_);
  } catch (const std::system_error& e) {
    add_log("db",
            "bot_data.json or its journal of " + who + " could not be read (" + e.code().message() +
                "): " + path_.string() +
                ". The account is not loaded; its files are left untouched.",
            "error");
    throw std::runtime_error("cannot read " + path_.string() + ": " + e.code().message());
  }
  // Nothing saved there: empty, cut at its creation, or a header alone.
  if (!journal || journal->size() <= kHeaderSize) return;
  if (!bytes) {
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
  JournalScan scan = scan_journal(*journal, bytes->size(), crc_of(*bytes));
  if (!scan.header_ok || !scan.matches) {
    // Never replayed onto another document: kept aside, the document loads alone.
    const std::string why =
        scan.header_ok ? "belongs to another version of the document" : scan.problem;
    fs::path copy = keep_journal(why);
    add_log("db", journal_of + " " + why + "; it was not replayed. Copy saved: " + copy.string(),
            "warn");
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
            journal_of + " " + why + "; " + std::to_string(scan.unread) +
                " records from there on were not replayed. Copy saved: " + copy.string(),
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
              journal_of + " " + why + "; " + std::to_string(scan.ops.size() - i) +
                  " records from there on were not replayed. Copy saved: " + copy.string(),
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
  fs::path jp = file;
  jp += ".journal";
  // A whole save going on may swap the two files between the reads: read again.
  for (int attempt = 0;; ++attempt) {
    auto bytes = read_bytes(file);
    if (!bytes) return std::nullopt;
    auto journal = read_bytes(jp);
    Json doc = Json::parse(*bytes);
    if (!journal || journal->empty()) return doc;
    JournalScan scan = scan_journal(*journal, bytes->size(), crc_of(*bytes));
    if ((!scan.header_ok || !scan.matches) && attempt < 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (scan.header_ok && scan.matches)
      for (auto& [seq, payload] : scan.ops) apply_ops(doc, std::move(Json::parse(payload).at("ops")));
    return doc;
  }
}

}  // namespace qv
