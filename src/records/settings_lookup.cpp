#include "records/settings_lookup.hpp"

#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "base/clock.hpp"
#include "base/values.hpp"
#include "records/settings_table.hpp"

namespace qv {

namespace {

// Hooks are installed once at start-up and read on every lookup from any thread.
struct Hooks {
  std::shared_mutex mu;
  std::function<Json(std::string_view)> app_setting;
  std::function<Json(std::string_view)> lang_default;
  std::function<void(Json&)> new_doc_texts;
};

Hooks& hooks() {
  static Hooks* h = new Hooks;  // never destroyed: detached threads read settings at exit
  return *h;
}

template <class Fn>
Fn hook(Fn Hooks::*member) {
  auto& h = hooks();
  std::shared_lock lock(h.mu);
  return h.*member;
}

template <class Fn>
void install(Fn Hooks::*member, Fn fn) {
  auto& h = hooks();
  std::unique_lock lock(h.mu);
  h.*member = std::move(fn);
}

Json default_of(std::string_view key) {
  const Json& table = DEFAULT_SETTINGS;
  auto it = table.find(key);
  return it == table.end() ? Json() : *it;
}

}  // namespace

void set_app_setting_reader(std::function<Json(std::string_view key)> reader) {
  install(&Hooks::app_setting, std::move(reader));
}
void set_lang_default_reader(std::function<Json(std::string_view key)> reader) {
  install(&Hooks::lang_default, std::move(reader));
}
void set_new_document_texts(std::function<void(Json& doc)> apply) {
  install(&Hooks::new_doc_texts, std::move(apply));
}

std::optional<Json> app_setting(std::string_view key) {
  auto fn = hook(&Hooks::app_setting);
  if (!fn) return std::nullopt;
  return fn(key);
}

Json lang_default_text(std::string_view key) {
  auto fn = hook(&Hooks::lang_default);
  return fn ? fn(key) : default_of(key);
}

void apply_new_document_texts(Json& doc) {
  if (auto fn = hook(&Hooks::new_doc_texts)) fn(doc);
}

Json setting(const Json& data, std::string_view key) {
  if (is_global_key(key)) {
    if (auto v = app_setting(key)) return *v;
  }
  const Json* stored = nullptr;
  if (data.is_object()) {
    auto s = data.find("settings");
    if (s != data.end() && s->is_object()) {
      auto it = s->find(key);
      if (it != s->end() && !it->is_null()) stored = &*it;
    }
  }
  if (is_dialog_key(key) && (!stored || trim(text_of(*stored)).empty()))
    return lang_default_text(key);
  if (stored) return *stored;
  return default_of(key);
}

std::string stats_day() {
  std::time_t t = static_cast<std::time_t>(now_ms() / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

void bump_stat(Json& data, std::string_view field, std::int64_t amount) {
  Json& stats = data["stats"];
  if (!stats.is_object()) stats = Json::object();
  Json& day = stats[stats_day()];
  if (!day.is_object()) {
    day = Json::object();
    for (auto f : DAY_STATS_FIELDS) day[std::string(f)] = 0;
  }
  Json& counter = day[std::string(field)];
  counter = clamp_int(counter, 0, INT64_MIN / 2, INT64_MAX / 2) + amount;
}

std::int64_t day_stat(const Json& data, std::string_view day, std::string_view field) {
  if (!data.is_object()) return 0;
  auto stats = data.find("stats");
  if (stats == data.end() || !stats->is_object()) return 0;
  auto d = stats->find(day);
  if (d == stats->end() || !d->is_object()) return 0;
  auto c = d->find(field);
  return c == d->end() ? 0 : clamp_int(*c, 0, INT64_MIN, INT64_MAX);
}

}  // namespace qv
