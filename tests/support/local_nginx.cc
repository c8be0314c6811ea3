/*
 * Writes a complete nginx configuration into the test's folder, starts nginx on it as a child
 * program and polls the port until a connection succeeds. If none does within 10 seconds, a test
 * failure is recorded with nginx's error log. The child lives as long as the LocalNginx object.
 */
#include "support/local_nginx.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/eventually.h"
#include "support/temp_dir.h"

bool acceptsConnections(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

LocalNginx::LocalNginx(const std::string& folder, const std::string& http, int port)
    : folder_(folder) {
  // mkdir creates one level only, so the parent of folder must exist; folders that are already
  // there are kept.
  std::string tmp = folder + "/tmp";
  ::mkdir(folder.c_str(), 0700);
  ::mkdir(tmp.c_str(), 0700);
  // Gives lines such as "proxy_temp_path <folder>/tmp;", so that nginx does not use its built-in
  // locations outside the folder.
  std::string temporaryPaths;
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    temporaryPaths += std::string("  ") + kind + "_temp_path " + tmp + ";\n";
  // With "daemon off", nginx stays the direct child, so pid() is its own id and killing the
  // child's process group ends it.
  writeTextFile(folder + "/nginx.conf", "daemon off;\nmaster_process off;\nerror_log " + folder +
                                            "/error.log;\npid " + folder +
                                            "/nginx.pid;\nevents {}\nhttp {\n  access_log off;\n" +
                                            temporaryPaths + http + "\n}\n");
  program_ = std::make_unique<RunningProgram>(
      std::vector<std::string>{"/usr/sbin/nginx", "-p", folder, "-c", folder + "/nginx.conf"},
      ProgramOptions{.timeoutSeconds = 3600});
  if (!eventually([&] { return acceptsConnections(port); }, std::chrono::seconds(10),
                  std::chrono::milliseconds(25)))
    ADD_FAILURE() << "nginx did not start: " << errorLog();
}

std::string LocalNginx::errorLog() const {
  return readTextFile(folder_ + "/error.log");
}
