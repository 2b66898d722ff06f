#pragma once
// Reading the text tables that are compiled into the program from src/text/data.
// The files are tab-separated, one row per key, with a header line; inside a cell
// "\n" is a line break, "\t" a tab and "\\" a backslash. Lines starting with "#"
// are notes for translators.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct TsvRow {
  std::vector<std::string> cells;  // the key first
  int line = 0;
};

struct TsvTable {
  std::vector<std::string> header;
  std::vector<TsvRow> rows;
};

// Parses one table. Rows whose cell count differs from the header's, keys that are
// not lower-case identifiers, repeated keys and unknown escapes are reported in
// `problems` ("<name>:<line>: ..."); such rows are left out (unknown escapes are
// kept as written).
TsvTable parse_tsv(std::string_view name, std::string_view data,
                   std::vector<std::string>& problems);

// The embedded data file `name` (e.g. "strings.tsv"); empty when it is missing.
std::string_view embedded_text_file(std::string_view name);

// Problems found so far while loading the built-in tables (empty when all is well).
// The tables load on first use; load them (STRINGS(), BOT_MSGS()) before asking.
std::vector<std::string> text_data_problems();

// Records a problem of the built-in tables (used while they are loaded).
void note_text_data_problem(std::string problem);

}  // namespace qv
