// Files the admin panel sends as a raw body: pictures for rules and the logo, and a
// backup file to restore.
#include "accounts/account.hpp"
#include "accounts/password_vault.hpp"
#include "accounts/permissions.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "records/media.hpp"
#include "services/backups.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/front/web_handler.hpp"

namespace qv {

namespace {

constexpr int kMaxRestoreDepth = 512;  // the store's own limit for a document

// The declared length; 0 for a missing, empty or unreadable header.
std::int64_t declared_length(WebHandler& h) {
  auto n = parse_whole_number(h.request().header_or("Content-Length"));
  return n.value_or(0);
}

std::string picture_ext(std::string type) {
  if (auto semi = type.find(';'); semi != std::string::npos) type.resize(semi);
  type = ascii_lower(trim(type));
  if (type == "image/png") return ".png";
  if (type == "image/jpeg") return ".jpg";
  if (type == "image/webp") return ".webp";
  if (type == "image/gif") return ".gif";
  return "";
}

// The bytes begin as the declared picture kind does.
bool signature_ok(std::string_view b, std::string_view ext) {
  if (ext == ".png") return b.starts_with("\x89PNG\r\n\x1a\n");
  if (ext == ".jpg") return b.starts_with("\xFF\xD8\xFF");
  if (ext == ".gif") return b.starts_with("GIF87a") || b.starts_with("GIF89a");
  if (ext == ".webp") return b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP";
  return false;
}

// Reads exactly the declared body; false when the client sent less or too much.
bool read_exact(WebHandler& h, std::uint64_t limit) {
  return h.request().read_body(limit) == BodyStatus::ok;
}

}  // namespace

HttpResponse admin_upload(WebHandler& h) {
  std::optional<HttpResponse> refusal;
  if (!admin_auth(h, true, refusal)) return std::move(*refusal);
  const std::int64_t len = declared_length(h);
  const std::string ext = picture_ext(h.request().header_or("Content-Type"));
  const auto refuse = [&](int code, std::string_view key) {
    return h.send_json(Json{{"ok", false}, {"message", tr(key)}}, code);
  };
  if (ext.empty()) return refuse(415, "m_pic_type");
  if (len <= 0 || static_cast<std::uint64_t>(len) > ADMIN_PICTURE_LIMIT)
    return refuse(413, "m_pic_big");
  if (!read_exact(h, ADMIN_PICTURE_LIMIT) ||
      h.request().body().size() != static_cast<std::size_t>(len))
    return refuse(400, "m_pic_big");
  const std::string& bytes = h.request().body();
  if (!signature_ok(bytes, ext)) return refuse(415, "m_pic_type");
  const std::string prefix =
      h.request().query_param("kind").value_or("") == "logo" ? "logo" : "rule";
  const std::string name = save_media_bytes(bytes, ext, prefix);
  log_activity("Admin panel uploaded a picture (" + name + ")");
  return h.send_json(Json{{"ok", true}, {"name", name}, {"url", "/admin/media/" + name}});
}

SettingsSaveResult admin_restore_upload(std::string_view raw, std::string_view password,
                                        const Json& user, SignInFrom from) {
  SettingsSaveResult out;
  const std::string username = text_of(member_or_null(user, "username"));
  LoginResult r = VAULT().authenticate(username, password, "website restore", from);
  if (!r.ok) {
    out.message = r.message;
    return out;
  }
  Json doc;
  try {
    if (!is_valid_utf8(raw)) throw std::runtime_error("the file is not UTF-8 text");
    if (json_nesting_depth(raw) > kMaxRestoreDepth)
      throw std::runtime_error("the file nests too deep");
    doc = Json::parse(raw);
  } catch (const Json::exception&) {
    out.message = tr("m_restore_not_json");
    return out;
  } catch (const std::exception& e) {
    out.message = tr("m_restore_read", {{"e", e.what()}});
    return out;
  }
  // Only a file that is a backup is kept: refused uploads must not fill the disk.
  if (auto refused = backup_refusal(doc)) {
    out.message = std::move(*refused);
    return out;
  }
  const auto copy = keep_uploaded_copy(to_json_text(doc, -1));
  // The rights are the fresh record's, not the session's copy.
  const bool master = text_of(member_or_null(r.user, "role")) == "master";
  return svc_restore_from(copy, RestoreBy{master, username, r.user});
}

HttpResponse admin_restore(WebHandler& h) {
  std::optional<HttpResponse> refusal;
  auto s = admin_auth(h, true, refusal);
  if (!s) return std::move(*refusal);
  const Json u = s->user_record();
  if (perm_level(u, "backup") < 2)
    return h.send_json(Json{{"ok", false}, {"message", tr("m_no_permission")}});
  const std::int64_t len = declared_length(h);
  const auto size_refusal = [&](int code) {
    return h.send_json(Json{{"ok", false}, {"message", tr("m_restore_read", {{"e", "size"}})}},
                       code);
  };
  if (len <= 0 || static_cast<std::uint64_t>(len) > ADMIN_RESTORE_LIMIT) return size_refusal(413);
  if (!read_exact(h, ADMIN_RESTORE_LIMIT) ||
      h.request().body().size() != static_cast<std::size_t>(len))
    return size_refusal(400);
  const Json q{{"acc", h.request().query_param("acc").value_or("")}};
  // The panel sends the password percent-encoded: a raw header carries Latin-1 only.
  const std::string password = url_decode(h.request().header_or("X-Admin-Password"));
  SettingsSaveResult r;
  {
    using_account bind(admin_target(h, &q));
    r = admin_restore_upload(h.request().body(), password, u, admin_sign_in_from(h));
  }
  log_activity(std::string("Admin panel: restore from uploaded file ") +
               (r.ok ? "done" : "refused"));
  Json out{{"ok", r.ok}, {"message", r.message}};
  if (!r.corrected.empty()) out["corrected"] = r.corrected;
  return h.send_json(out);
}

}  // namespace qv
