#pragma once
// The journal's format: its header and records, reading one back (which records
// belong to the document beside it, where it ends or is damaged), and applying a
// record's operations to a document. Only the store includes it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qv::store {

// ---- the journal's format ----
//
// Header (32 bytes): "QVJ1", CRC-32 of the next 24 bytes, the size (8 bytes) and
// CRC-32 (4) of the document it belongs to, 4 zero bytes, and the sequence
// number of that document's state (8). Then records: payload length (4), CRC-32
// (4) over the header's document CRC, the sequence number and the payload,
// sequence number (8), payload. A payload is JSON: {"ops": [...]} (the changes
// of one save) or {"fold": {"size", "crc", "seq"}} (a full save of that state
// is about to replace the document). Numbers are little-endian.
inline constexpr std::size_t kHeaderSize = 32;

std::uint32_t crc_of(std::string_view bytes, uLong crc = crc32(0L, Z_NULL, 0));
std::string journal_header(std::uint64_t size, std::uint32_t crc, std::uint64_t seq);
std::string journal_record(std::uint32_t base_crc, std::uint64_t seq, const std::string& payload);

// What a journal holds for the document beside it.
struct JournalScan {
  bool header_ok = false;
  std::uint32_t base_crc = 0;
  bool matches = false;        // its records belong to the document
  std::uint64_t from_seq = 0;  // the document's state: records after it apply
  std::uint64_t last_seq = 0;
  std::vector<std::pair<std::uint64_t, std::string>> ops;  // payloads to apply, in order
  std::size_t records = 0;
  std::size_t changes = 0;   // of them, records of changes (not fold markers)
  std::size_t good_end = 0;  // bytes up to the end of the last whole record
  std::string problem;       // why the replay stopped early, if it did
  bool damaged = false;      // the stop is damage inside the journal, not a cut-short end
  // Records from the stop on: the damaged ones and those after them that check,
  // found by their checksums. Known only when every damaged stretch is one
  // record; else the damage hides how many it took.
  std::size_t unread = 0;
  bool unread_known = true;
  bool header_damaged = false;  // the records were checked against the document instead
};

JournalScan scan_journal(std::string_view j, std::uint64_t doc_size, std::uint32_t doc_crc);

// Applies one record's operations to a document (see sync_pass.hpp for their forms),
// whole or not at all: when one fails, what the record changed is taken back
// and the error is thrown.
void apply_ops(Json& doc, Json ops);

}  // namespace qv::store
