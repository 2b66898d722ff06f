#pragma once
// The route table the websites and the admin panel hand to the server as their
// handler: method and path (exact, or a prefix ending in "*") to a handler, each
// route with the body limit read before its handler runs, if it sets one.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http_message.hpp"

namespace qv {

// A static table of method + path -> handler, built once before the server starts.
// Paths match exactly; a path ending in "*" matches every path with that prefix (exact
// routes win, then prefixes in the order added). HEAD uses the GET route unless it has
// its own. Anything else goes to the fallback (404 by default).
class HttpRouter {
 public:
  // max_body set: the body is read before the handler runs; a refused one is answered
  // 413 (400 for an invalid length, 408 for a timeout) and ends the connection. Unset:
  // the handler reads the body itself, or leaves it.
  HttpRouter& add(std::string method, std::string path, HttpHandler handler,
                  std::optional<std::size_t> max_body = std::nullopt);
  HttpRouter& fallback(HttpHandler handler);

  HttpResponse operator()(HttpRequest& req) const;

 private:
  struct Route {
    HttpHandler handler;
    std::optional<std::size_t> max_body;
  };
  const Route* find(const std::string& method, std::string_view path) const;

  std::map<std::pair<std::string, std::string>, Route, std::less<>> exact_;
  std::vector<std::pair<std::pair<std::string, std::string>, Route>> prefixes_;
  HttpHandler fallback_;
};

}  // namespace qv
