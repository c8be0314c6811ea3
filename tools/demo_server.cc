// Serves a folder over HTTP on 127.0.0.1 for the demo and the benchmark.
//   Usage: demo_server <folder> <port-file> [max-seconds]
// Picks a free port, writes it to <port-file>, and serves until it receives
// SIGTERM or SIGINT, or max-seconds (default 600) have passed.
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>

namespace {
httplib::Server* running = nullptr;
void onSignal(int) {
  if (running) running->stop();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: demo_server <folder> <port-file> [max-seconds]\n";
    return 2;
  }
  int maxSeconds = argc > 3 ? std::atoi(argv[3]) : 600;
  httplib::Server server;
  if (!server.set_mount_point("/", argv[1])) {
    std::cerr << "demo_server: cannot serve " << argv[1] << "\n";
    return 1;
  }
  server.set_file_extension_and_mimetype_mapping("ico", "image/x-icon");
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  {
    std::ofstream out(argv[2]);
    out << port << "\n";
  }
  running = &server;
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  std::thread limit([&server, maxSeconds] {
    for (int i = 0; i < maxSeconds * 10 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < maxSeconds * 10 && server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
  });
  server.listen_after_bind();
  limit.join();
  return 0;
}
