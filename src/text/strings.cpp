/*
 * Builds the interface's text table from embedded data and turns a key into finished text. Rows
 * run from the parsed tables through load_strings and assemble_strings into the one table
 * STRINGS() holds. tr and tr_count both end in tr_in, which picks the language's cell, sends "ex_"
 * texts through the topic hook and then fills the placeholders. The table is only read once built,
 * while the hook can change at any time and is guarded by a mutex.
 */
#include "text/strings.hpp"

#include <memory>
#include <mutex>

#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "text/bot_msgs.hpp"
#include "text/languages.hpp"
#include "text/text_data.hpp"

namespace qv {

const TextRow* TextTable::find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &rows_[it->second].second;
}

// The index holds positions, not pointers, so it survives growth of `rows_`. A pointer got from
// find does not: adding a new key may move the rows.
void TextTable::put(std::string key, TextRow row) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    rows_[it->second].second = std::move(row);
    return;
  }
  // The size before the append is the new row's position, and the key is copied here before the
  // next line moves it away.
  index_.emplace(key, rows_.size());
  rows_.emplace_back(std::move(key), std::move(row));
}

TextTable assemble_strings(const std::vector<MainRow>& main, const std::vector<FillRow>& fill,
                           const std::unordered_map<std::string, std::string>& arabic) {
  std::vector<MainRow> rows;
  std::unordered_map<std::string, size_t> at;
  for (const auto& r : main) {
    auto it = at.find(r.first);
    if (it != at.end()) {
      // A repeated key takes the later row's texts but keeps its first place in the order.
      rows[it->second].second = r.second;
      continue;
    }
    at.emplace(r.first, rows.size());
    rows.push_back(r);
  }
  for (const auto& [key, texts] : fill) {
    auto it = at.find(key);
    if (it == at.end()) continue;
    auto& cells = rows[it->second].second;
    // Fill pairs run Hindi, Urdu while the cells run English, Roman Urdu, Urdu, Hindi, hence first
    // to 3 and second to 2. Only empty cells are written, so among repeated fill keys the first
    // non-empty text stays.
    if (cells[3].empty()) cells[3] = texts.first;
    if (cells[2].empty()) cells[2] = texts.second;
  }
  TextTable t;
  for (auto& [key, cells] : rows) {
    auto ar = arabic.find(key);
    t.put(key, TextRow{cells[0], cells[1], cells[2], cells[3],
                       ar == arabic.end() ? std::string() : ar->second});
  }
  return t;
}

namespace {

// Data cells name the application through these marks, so that renaming it
// changes every text at once.
std::string with_app_name(std::string s) {
  // Never destroyed: detached workers may write texts while the process exits.
  static const std::string& kName = *new std::string(APP_NAME);
  static const std::string& kBase = *new std::string(SITE_NAME_BASE);
  static const std::string& lower = *new std::string(ascii_lower(kName));
  for (auto [mark, value] : {std::pair<std::string_view, const std::string*>{"@APP_NAME@", &kName},
                             {"@app_name@", &lower},
                             {"@SITE_BASE@", &kBase}}) {
    size_t p = 0;
    while ((p = s.find(mark, p)) != std::string::npos) {
      s.replace(p, mark.size(), *value);
      // Searching resumes behind the inserted value; a value that contained its own mark would
      // otherwise be replaced forever.
      p += value->size();
    }
  }
  return s;
}

// Cells are read by position, so a table whose header differs adds no rows at all and the problem
// is noted. Without the main table the result is empty, and tr then answers with the keys
// themselves.
TextTable load_strings() {
  std::vector<std::string> problems;
  TsvTable main_t = parse_tsv("strings.tsv", embedded_text_file("strings.tsv"), problems);
  TsvTable fill_t = parse_tsv("strings_fill.tsv", embedded_text_file("strings_fill.tsv"), problems);
  const std::vector<std::string> main_head{"key", "en", "ro", "ur", "hi", "ar"};
  const std::vector<std::string> fill_head{"key", "hi", "ur"};
  if (main_t.header != main_head) problems.push_back("strings.tsv: unexpected header");
  if (fill_t.header != fill_head) problems.push_back("strings_fill.tsv: unexpected header");

  std::vector<MainRow> main;
  std::unordered_map<std::string, std::string> arabic;
  if (main_t.header == main_head) {
    for (auto& r : main_t.rows) {
      auto& c = r.cells;
      main.push_back(
          {c[0],
           {with_app_name(c[1]), with_app_name(c[2]), with_app_name(c[3]), with_app_name(c[4])}});
      if (!c[5].empty()) arabic.emplace(c[0], with_app_name(c[5]));
    }
  }
  std::vector<FillRow> fill;
  if (fill_t.header == fill_head) {
    for (auto& r : fill_t.rows) fill.push_back({r.cells[0], {r.cells[1], r.cells[2]}});
  }
  for (auto& p : problems) note_text_data_problem(std::move(p));
  return assemble_strings(main, fill, arabic);
}

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

// Read and replaced only under hook_mutex. Shared ownership lets a call in progress keep its hook
// alive after another one is installed.
std::shared_ptr<const TopicExampleHook>& hook_cell() {
  static std::shared_ptr<const TopicExampleHook> h;
  return h;
}

std::string apply_topic_hook(const std::string& text) {
  std::shared_ptr<const TopicExampleHook> h;
  {
    // The lock covers only the copy. Calling the hook under it would deadlock as soon as the hook
    // asked for an "ex_" text itself, since the mutex is not recursive.
    std::lock_guard lock(hook_mutex());
    h = hook_cell();
  }
  if (!h || !*h) return text;
  try {
    return (*h)(text);
  } catch (...) {
    return text;  // an example stays readable even when the topic cannot be read
  }
}

}  // namespace

std::string tr_in(const TextTable& table, std::string_view lang, std::string_view key,
                  const TrArg* values, size_t count) {
  const TextRow* row = table.find(key);
  if (!row) return std::string(key);
  int col = lang_col(lang);
  if (col < 0) col = 0;
  // When the English cell is empty as well, the result is an empty text, not the key.
  std::string text = (*row)[col].empty() ? (*row)[0] : (*row)[col];
  // The hook sees the text with its placeholders still in braces, so values never reach it. A key
  // shorter than three characters is compared whole and does not match.
  if (key.substr(0, 3) == "ex_") text = apply_topic_hook(text);
  return fill_placeholders(text, values, count);
}

const TextTable& STRINGS() {
  // Never destroyed: a reply still being written on another thread may read it
  // while the process exits.
  static const TextTable& table = *new TextTable(load_strings());
  return table;
}

void init_texts() {
  STRINGS();
  BOT_MSGS();
}

// One pass from left to right that writes to a separate string, which is why inserted values are
// not scanned again. With n = 5, "{a {n} {b}" becomes "{a 5 {b}".
std::string fill_placeholders(std::string_view text, const TrArg* values, size_t count) {
  if (count == 0) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    out.append(text, i, open - i);
    size_t close = text.find_first_of("{}", open + 1);
    // This brace opens no name: another "{" comes first or no "}" follows. It is kept as text and
    // the scan resumes right behind it, so the inner "{n}" of "{a {n}" is still found.
    if (close == std::string_view::npos || text[close] == '{') {
      out += '{';
      i = open + 1;
      continue;
    }
    std::string_view name = text.substr(open + 1, close - open - 1);
    const TrArg* hit = nullptr;
    for (size_t v = 0; v < count && !hit; ++v) {
      if (values[v].name == name) hit = &values[v];
    }
    if (hit) {
      out += is_valid_utf8(hit->value) ? hit->value : sanitize_utf8(hit->value);
    } else {
      out.append(text, open, close - open + 1);
    }
    i = close + 1;
  }
  // Copies what follows the last placeholder, or the whole text when it has no brace.
  if (i < text.size()) out.append(text, i, std::string_view::npos);
  return out;
}

std::string tr(std::string_view key, std::initializer_list<TrArg> values) {
  return tr_in(STRINGS(), current_lang(), key, values.begin(), values.size());
}

std::string tr(std::string_view key, const std::vector<TrArg>& values) {
  return tr_in(STRINGS(), current_lang(), key, values.data(), values.size());
}

std::string tr_count(std::string_view key, long long n, std::initializer_list<TrArg> values) {
  // The count goes first because the first value of a name wins: a caller's own "n" cannot
  // displace it.
  std::vector<TrArg> all{TrArg("n", n)};
  all.insert(all.end(), values.begin(), values.end());
  const std::string one = std::string(key) + "_one";
  // For key "member", 1 looks for "member_one"; 0, 2 and -1 use "member". The view into `one`
  // stays valid, as `one` outlives the call.
  return tr(n == 1 && STRINGS().contains(one) ? std::string_view(one) : key, all);
}

void set_topic_example_hook(TopicExampleHook hook) {
  // An empty function is stored as a null pointer, which apply_topic_hook takes as no hook.
  auto h = hook ? std::make_shared<const TopicExampleHook>(std::move(hook)) : nullptr;
  std::lock_guard lock(hook_mutex());
  hook_cell() = std::move(h);
}

}  // namespace qv
