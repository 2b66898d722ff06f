#pragma once
// One account's JSON document (bot_data.json). Writers use tx (the block gets the
// live document; on normal exit it is cleaned and saved atomically; on an exception
// nothing is saved). Readers use snapshot or short locked reads.
#include <filesystem>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/json.hpp"

namespace qv {

class Database {
 public:
  // Loads (or creates) the document at `file`, repairing what it must.
  explicit Database(std::filesystem::path file);

  template <class F>
  auto tx(F&& fn) -> std::invoke_result_t<F, Json&> {
    std::lock_guard lock(mu_);
    if constexpr (std::is_void_v<std::invoke_result_t<F, Json&>>) {
      std::forward<F>(fn)(data_);
      commit_locked();
    } else {
      auto result = std::forward<F>(fn)(data_);
      commit_locked();
      return result;
    }
  }

  // A deep copy of the document.
  Json snapshot() const;
  // Replaces the whole document (restore, import), repaired and saved.
  void replace_all(Json doc);

  std::recursive_mutex& mutex() const { return mu_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  void commit_locked();  // clean + atomic save

  std::filesystem::path path_;
  mutable std::recursive_mutex mu_;
  Json data_;
};

}  // namespace qv
