/*
 * Serves uploaded media files and decides who may see them. web_media decodes the requested name,
 * maps it to a path and then applies one of two checks: the name is among those public_media_names
 * gathers from the account document, or it is a voice link in the signed-in customer's own chat.
 * Refusals share one 404, so the answer does not tell a missing file from one that is not open to
 * the caller.
 */
#include <algorithm>

#include "base/context.hpp"
#include "base/fileio.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/media.hpp"
#include "records/settings_lookup.hpp"
#include "store/database.hpp"
#include "web/chat/web_chat.hpp"

namespace qv {

namespace {

std::string media_type(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The extension keeps its dot and is lower-cased, so "Photo.JPG" is looked up as ".jpg".
  const std::string ext = ascii_lower(name.substr(dot));
  for (const auto& [e, t] : IMAGE_TYPES)
    if (e == ext) return std::string(t);
  for (const auto& [e, t] : AUDIO_TYPES)
    if (e == ext) return std::string(t);
  return "application/octet-stream";
}

}  // namespace

std::set<std::string> public_media_names(const Json& d) {
  std::set<std::string> names;
  if (auto faqs = d.find("faqs"); faqs != d.end() && faqs->is_array())
    for (const auto& f : *faqs) {
      std::string img = f.is_object() ? text_of(f.value("image", Json())) : "";
      if (!img.empty()) names.insert(img);
    }
  std::string logo = text_of(setting(d, "bot_logo"));
  if (!logo.empty()) names.insert(logo);
  return names;
}

HttpResponse web_media(WebHandler& h, std::string_view raw, std::optional<bool> is_public) {
  const auto not_found = [&] {
    return h.send_bytes(404, "Not found", "text/plain; charset=utf-8");
  };
  const std::string name = url_decode(raw);
  const std::string path = media_path(name);
  if (path.empty()) return not_found();
  // Without a value for is_public neither check runs, so the caller must settle access before the
  // call.
  if (is_public == true) {
    bool listed = DB().read([&](const Json& d) { return public_media_names(d).contains(name); });
    if (!listed) return not_found();
  } else if (is_public == false) {
    auto s = chat_session(h);
    if (!s) return not_found();
    // The message must hold exactly this link, built from the decoded name.
    const Json link = "/api/media/" + name;
    const Json c = web_chat_of(text_of(s->value("jid", Json())));
    bool mine = std::any_of(c.begin(), c.end(), [&](const Json& m) {
      return m.is_object() && m.value("audio", Json()) == link;
    });
    if (!mine) return not_found();
  }
  HttpHeaders extra;
  if (is_public == true) extra.emplace_back("Cache-Control", "private, max-age=3600");
  return h.send_bytes(200, read_whole_file(path), media_type(name), extra);
}

}  // namespace qv
