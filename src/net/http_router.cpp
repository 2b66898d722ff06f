// The route table (http_router.hpp): exact routes first, then prefixes in the
// order added, HEAD falling back to GET; a route's body limit is applied before
// its handler runs, a refused body answered here and the connection ended.
#include "net/http_router.hpp"

namespace qv {

HttpRouter& HttpRouter::add(std::string method, std::string path, HttpHandler handler,
                            std::optional<std::size_t> max_body) {
  Route r{std::move(handler), max_body};
  if (!path.empty() && path.back() == '*') {
    path.pop_back();
    prefixes_.push_back({{std::move(method), std::move(path)}, std::move(r)});
  } else {
    exact_[{std::move(method), std::move(path)}] = std::move(r);
  }
  return *this;
}

HttpRouter& HttpRouter::fallback(HttpHandler handler) {
  fallback_ = std::move(handler);
  return *this;
}

const HttpRouter::Route* HttpRouter::find(const std::string& method, std::string_view path) const {
  if (auto it = exact_.find(std::pair<std::string, std::string>(method, path)); it != exact_.end())
    return &it->second;
  for (const auto& [key, route] : prefixes_)
    if (key.first == method && path.substr(0, key.second.size()) == key.second) return &route;
  return nullptr;
}

HttpResponse HttpRouter::operator()(HttpRequest& req) const {
  const Route* r = find(req.method(), req.path());
  if (!r && req.is_head()) r = find("GET", req.path());
  if (!r) return fallback_ ? fallback_(req) : HttpResponse::text(404, "Not found");
  if (r->max_body) {
    BodyStatus st = req.read_body(*r->max_body);
    if (st != BodyStatus::ok) {
      HttpResponse refused = st == BodyStatus::too_large ? HttpResponse::text(413, "Body too large")
                             : st == BodyStatus::timeout
                                 ? HttpResponse::text(408, "Request timeout")
                                 : HttpResponse::text(400, "Bad request");
      refused.close = true;
      return refused;
    }
  }
  return r->handler(req);
}

}  // namespace qv
