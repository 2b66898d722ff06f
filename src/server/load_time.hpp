#pragma once

namespace qv {

// Builds the process-wide objects in their fixed order (app settings, account
// registry, interface language, staff user store) and, when this copy is the only one running,
// loads every account. A second copy loads no account, so it never rewrites the
// running copy's files.
void build_load_time_objects(bool sole_instance);

}  // namespace qv
