#pragma once
// The interface language and the window theme, for every account at once.
#include "base/json.hpp"

namespace qv {

// Stores the language app-wide (any value that is no language code counts as
// "en"), makes it the interface language, empties the topic example cache and
// moves every loaded account's untouched bot texts to it, one transaction per
// account. An account that fails is logged ("Language messages not changed: ...")
// and the others still change. A failure to store the setting reaches the caller
// before anything else changed.
void svc_set_language(const Json& code);

// Stores the window theme app-wide; any value that is no theme key stores the
// default theme.
void svc_set_theme(const Json& key);

}  // namespace qv
