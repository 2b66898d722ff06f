#include "core/database.hpp"

#include <fstream>

namespace qv {

// Minimal store until load/repair/atomic save land.
Database::Database(std::filesystem::path file) : path_(std::move(file)) {
  std::ifstream in(path_);
  if (in) data_ = Json::parse(in, nullptr, false);
  if (!data_.is_object()) data_ = Json::object();
}

Json Database::snapshot() const {
  std::lock_guard lock(mu_);
  return data_;
}

void Database::replace_all(Json doc) {
  std::lock_guard lock(mu_);
  data_ = std::move(doc);
  commit_locked();
}

void Database::commit_locked() {
  std::ofstream out(path_, std::ios::trunc);
  out << data_.dump(1);
}

}  // namespace qv
