#pragma once
// Filling "{name}" placeholders of a template text. No state, no locks.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace qv {

// One named value for `fill`; any JSON value, written in its text form (text_of).
struct FillArg {
  std::string name;
  std::string value;
  FillArg(std::string_view n, const Json& v);
};

// The template with every "{name}" replaced by its value, the values applied one
// after another in the order given (so a placeholder inside an earlier value's
// text is filled by a later value). Plain text replacement: no format specs, no
// escapes; placeholders without a value stay, unused values are ignored.
std::string fill(std::string_view tmpl, std::initializer_list<FillArg> values);
std::string fill(std::string_view tmpl, const std::vector<FillArg>& values);

}  // namespace qv
