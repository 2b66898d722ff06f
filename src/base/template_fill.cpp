/*
 * Fills a template by running one replacement pass over the whole text for each value, with both
 * public overloads sharing the same loop.
 */
#include "base/template_fill.hpp"

#include "base/values.hpp"

namespace qv {

FillArg::FillArg(std::string_view n, const Json& v) : name(n), value(text_of(v)) {}

namespace {

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = s.find(from, pos);
    if (at == std::string::npos) break;
    out.append(s, pos, at - pos);
    out += to;
    // Searching goes on in the old text, so a value that contains its own placeholder is not
    // expanded again.
    pos = at + from.size();
  }
  // `from` is never empty, so pos is still 0 only when nothing matched.
  if (pos == 0) return;
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

template <class Values>
std::string fill_impl(std::string_view tmpl, const Values& values) {
  std::string out(tmpl);
  for (const FillArg& v : values) replace_all(out, "{" + v.name + "}", v.value);
  return out;
}

}  // namespace

std::string fill(std::string_view tmpl, std::initializer_list<FillArg> values) {
  return fill_impl(tmpl, values);
}

std::string fill(std::string_view tmpl, const std::vector<FillArg>& values) {
  return fill_impl(tmpl, values);
}

}  // namespace qv
