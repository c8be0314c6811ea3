// An HTTP server on 127.0.0.1 (a free port) for one test, running on its own
// thread until destroyed.
#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/image/image.h"
#include "support/eventually.h"

template <typename Server>
class BasicTestServer {
 public:
  template <typename... Args>
  explicit BasicTestServer(Args&&... args) : server_(std::forward<Args>(args)...) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  BasicTestServer(const BasicTestServer&) = delete;
  BasicTestServer& operator=(const BasicTestServer&) = delete;
  ~BasicTestServer() { stop(); }

  Server& routes() { return server_; }
  // Starts serving (call after adding routes).
  void start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    if (!eventually([this] { return server_.is_running(); }))
      throw std::runtime_error("the test server did not start");
  }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return std::string(std::is_same_v<Server, httplib::Server> ? "http" : "https") +
           "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  Server server_;
  std::thread thread_;
  int port_ = 0;
};

using TestServer = BasicTestServer<httplib::Server>;
// HTTPS, with a certificate and key file (see tls_cert.h).
using TlsTestServer = BasicTestServer<httplib::SSLServer>;

// A socket listening on 127.0.0.1 at a port the system chooses (its number
// in *port), for servers a test writes itself; -1 when it cannot listen.
int listenOnLoopback(int backlog, int* port);

// A port on 127.0.0.1 where nothing listens (bound once, then closed), so
// connections to it are refused.
int refusingPort();

// A PNG (straight RGBA, one colour) of the given size, for favicons.
std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a = 255);
// A complete, valid PNG of a transparent picture of that size, compressed
// to about a thousandth of its pixels (20000 x 20000: 1.6 MB for 1.6 GB).
std::string blankPngOfSize(int width, int height);
// A Windows icon file (ICO) holding one 32-bit image of one colour.
std::string solidIco(int size, unsigned char r, unsigned char g, unsigned char b);

// One image of an ICO file: a square of one colour, stored as a PNG file or
// as a bitmap.
struct IcoImage {
  int size;
  platform::Rgba colour;
  bool png;
};
std::string icoFile(const std::vector<IcoImage>& images);
