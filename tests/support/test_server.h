// An HTTP server on 127.0.0.1 (a free port) for one test, running on its own
// thread until destroyed.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

class TestServer {
 public:
  TestServer() { port_ = server_.bind_to_any_port("127.0.0.1"); }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer() { stop(); }

  httplib::Server& routes() { return server_; }
  // Starts serving (call after adding routes).
  void start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed), so
// connections to it are refused.
int refusingPort();

// A PNG (straight RGBA, one colour) of the given size, for favicons.
std::string solidPng(int width, int height, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a = 255);
// A Windows icon file (ICO) holding one 32-bit image of one colour.
std::string solidIco(int size, unsigned char r, unsigned char g, unsigned char b);
