#pragma once
// Only src/net includes this. What an HttpServer and its connections share: the
// options and handler, the event loop, the listener, the worker pool and the table
// of live connections. The loop thread changes `live`; `mu` guards it and the
// counters. http_server.cpp defines the accept and evict steps, the connections
// (http_connection.cpp) call forget() when they close.
#include <sys/socket.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "net/http_server.hpp"
#include "net/http_workers.hpp"

namespace qv {

class HttpConnection;

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  HttpHandler handler;
  HttpServerOptions opt;
  std::stop_source stop;
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::optional<boost::asio::posix::stream_descriptor> listener;
  std::shared_ptr<http_detail::WorkerPool> pool;
  std::thread loop;

  mutable std::mutex mu;
  std::condition_variable idle_cv;
  std::map<std::uint64_t, std::shared_ptr<HttpConnection>> live;  // loop thread changes it
  std::uint64_t next_id = 0;
  std::size_t refusing = 0;
  std::size_t parked = 0;
  bool started = false;
  bool stopped = false;
  int listen_fd = -1;
  std::uint16_t port = 0;

  std::size_t live_count() const { return live.size() + refusing; }
  void accept_next();
  void on_accept(int fd, const sockaddr_storage& ss);
  void serve(int fd, boost::asio::ip::tcp proto, std::string peer, std::uint16_t peer_port);
  void make_room();
  std::size_t evict_waiting(std::size_t n, bool never_served);
  void refuse_busy(int fd, boost::asio::ip::tcp proto);
  void forget(std::uint64_t id) {
    {
      std::lock_guard lock(mu);
      live.erase(id);
    }
    idle_cv.notify_all();
  }
};

}  // namespace qv
