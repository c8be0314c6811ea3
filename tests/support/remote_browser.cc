/*
 * Starts headless Chromium on a port it picks itself, learns the port and WebSocket path from a
 * file in its profile, and builds both addresses from them. Tabs are listed and opened over HTTP,
 * while command() opens a WebSocket connection for each call and runs the default GLib main
 * context until it is done.
 */
#include "support/remote_browser.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <glib.h>

#include <fstream>
#include <sstream>

#include "platform/web/chromium/browser_process.h"
#include "platform/web/chromium/remote_endpoint.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

using platform::chromium::Json;

RemoteBrowser::RemoteBrowser(const std::string& folder) {
  auto binary = platform::chromium::findBrowserBinary("");
  if (!binary) {
    ADD_FAILURE() << "no Chromium to start";
    return;
  }
  // Through a shell, so that its output goes to a file: a pipe nobody reads
  // would stop it once full.
  std::string line = "exec '" + *binary +
                     "' --headless --remote-debugging-port=0 --no-first-run --disable-gpu "
                     "--user-data-dir='" +
                     folder + "/profile'" + (::geteuid() == 0 ? " --no-sandbox" : "") + " >'" +
                     folder + "/browser.log' 2>&1";
  ProgramOptions options;
  options.timeoutSeconds = 3600;
  // The exec in the line makes the browser command take over the shell's process, so the pid held
  // here leads the browser's process group, which kill() signals.
  program_ =
      std::make_unique<RunningProgram>(std::vector<std::string>{"/bin/sh", "-c", line}, options);
  std::string portFile = folder + "/profile/DevToolsActivePort";
  auto written = [&] {
    std::ifstream in(portFile);
    std::string port, path;
    if (!std::getline(in, port) || !std::getline(in, path) || path.empty()) return false;
    port_ = std::stoi(port);
    path_ = path;
    return true;
  };
  if (!eventually(written, std::chrono::seconds(30)))
    ADD_FAILURE() << "the browser did not start: " << readTextFile(folder + "/browser.log");
}

std::string RemoteBrowser::httpAddress() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string RemoteBrowser::webSocketAddress() const {
  return "ws://127.0.0.1:" + std::to_string(port_) + path_;
}

std::vector<std::string> RemoteBrowser::tabs() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(20);
  std::vector<std::string> ids;
  auto answer = client.Get("/json/list");
  if (!answer || answer->status != 200) {
    ADD_FAILURE() << "the browser lists no tabs";
    return ids;
  }
  // The list can also hold targets that are not tabs, such as workers; only those of type "page"
  // count.
  for (const Json& target : Json::parse(answer->body, nullptr, false))
    if (target.value("type", "") == "page") ids.push_back(target.value("id", ""));
  return ids;
}

void RemoteBrowser::openTab() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(20);
  // Chromium expects PUT for this request, and the text after "?" is the address to open.
  auto answer = client.Put("/json/new?about:blank", "", "text/plain");
  EXPECT_TRUE(answer && answer->status == 200) << "the browser opened no tab";
}

Json RemoteBrowser::command(const std::string& method, const Json& params) const {
  using platform::chromium::EndpointConnector;
  using platform::chromium::MessageTransport;
  Json result;
  bool done = false;
  std::unique_ptr<MessageTransport> transport;
  EndpointConnector connector(
      webSocketAddress(), {}, [&](std::unique_ptr<MessageTransport> t, std::string why) {
        if (!t) {
          ADD_FAILURE() << "no connection to the browser: " << why;
          done = true;
          return;
        }
        transport = std::move(t);
        transport->start({[&](std::string message) {
                            Json answer = Json::parse(message, nullptr, false);
                            // Events carry no id, so they read as 0 and are passed over; the one
                            // command sent has id 1.
                            if (answer.value("id", 0) != 1) return;
                            // An answer that carries an error has no "result" and gives null.
                            result = answer.value("result", Json());
                            done = true;
                          },
                          [](const std::string&) {}, [&](const std::string&) { done = true; }});
        // params defaults to null, which is sent as an empty object.
        Json message{
            {"id", 1}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
        transport->send(message.dump());
      });
  connector.start();
  // The connector gives up within its own bounds; an answer that never
  // comes ends the wait here.
  struct Limit {
    // The timer takes a plain function pointer, which cannot capture, so it reaches done through
    // this struct. Both live on this stack frame, so the timer must be gone before the function
    // returns.
    bool* done;
    bool passed = false;
  } bound{&done};
  // The loop below blocks until something happens, so this timer also wakes it when the browser
  // stays silent.
  guint limit = g_timeout_add_seconds(
      20,
      [](gpointer data) {
        auto* bound = static_cast<Limit*>(data);
        bound->passed = *bound->done = true;
        return G_SOURCE_REMOVE;
      },
      &bound);
  while (!done) g_main_context_iteration(nullptr, TRUE);
  // A timer that has fired removed itself, and its id must not be removed again.
  if (!bound.passed) g_source_remove(limit);
  if (transport) transport->close();
  return result;
}

void RemoteBrowser::kill() {
  // Nothing runs when no Chromium was found or after an earlier kill().
  if (!program_) return;
  ::kill(-program_->pid(), SIGKILL);
  // Reaps the process before program_ is dropped.
  program_->wait();
  program_.reset();
}
