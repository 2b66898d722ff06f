// The account document from outside: any bytes as bot_data.json (and, after a
// "\n--bak--\n" line, as its backup), loaded and repaired. The saved file parses
// and equals memory, and loading and saving it again gives the same bytes.
#include <optional>

#include "fuzz_account.hpp"
#include "store/database.hpp"

using qv::Database;
using qv::Json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qvfuzz::PinnedStore setup;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto [doc_bytes, bak_bytes] = qvfuzz::split_at(in, "\n--bak--\n");
  const auto dir = qvfuzz::scratch() / "doc";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  qvfuzz::forget_damaged_copies();
  const auto file = dir / "bot_data.json";
  qvfuzz::write_file(file, doc_bytes);
  if (!bak_bytes.empty()) qvfuzz::write_file(dir / "bot_data.json.bak", bak_bytes);

  Json memory;
  std::string first_bytes;
  try {
    {
      Database db(file);
      memory = db.snapshot();
      auto saved = Database::saved_state(file);
      qvfuzz::check(saved && *saved == memory, "loaded document differs from its files",
                    saved ? qvfuzz::shown(*saved) : "no saved state");
    }
    first_bytes = qvfuzz::read_file(file);
    Json parsed = Json::parse(first_bytes, nullptr, false);
    qvfuzz::check(!parsed.is_discarded(), "saved document does not parse", first_bytes);
    qvfuzz::check(parsed == memory, "saved document differs from memory", first_bytes);

    {
      Database again(file);
      qvfuzz::check(again.snapshot() == memory, "reloaded document differs", first_bytes);
    }
    const std::string second_bytes = qvfuzz::read_file(file);
    qvfuzz::check(second_bytes == first_bytes, "load and save again changed the bytes",
                  first_bytes + "\n----\n" + second_bytes);
  } catch (const std::exception& e) {
    qvfuzz::fail("loading a document threw", e.what());
  }
  return 0;
}
