#include "platform/web/chromium/remote_endpoint.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <cstdlib>

#include "base/format.h"
#include "platform/net/url.h"
#include "platform/system/glib_handles.h"
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/websocket_transport.h"

namespace platform::chromium {

namespace {

constexpr size_t MAX_DISCOVERY_BYTES = 256 * 1024;

bool isLoopbackName(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

std::string hostInUrl(const std::string& host) {
  return host.find(':') != std::string::npos && host[0] != '[' ? "[" + host + "]" : host;
}

// The trust of a secure address: the system's, and the certificates of the
// file the settings name (a private authority, the tests' own); data is the
// connector's copy of that file's path.
gboolean acceptWithExtraCertificates(SoupMessage* message, GTlsCertificate* certificate,
                                     GTlsCertificateFlags, gpointer data) {
  const auto* file = static_cast<const std::string*>(data);
  if (file->empty()) return FALSE;
  GObjectPtr<GTlsDatabase> database(g_tls_file_database_new(file->c_str(), nullptr));
  if (!database) return FALSE;
  GUri* uri = soup_message_get_uri(message);
  GObjectPtr<GSocketConnectable> identity(
      g_network_address_new(g_uri_get_host(uri), static_cast<guint16>(g_uri_get_port(uri))));
  GTlsCertificateFlags flags = g_tls_database_verify_chain(
      database.get(), certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity.get(),
      nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
  return flags == 0;
}

}  // namespace

// One asynchronous call under way; it tells the connector only while the
// connector is there.
struct EndpointConnector::Call {
  EndpointConnector* connector;
  Lifeline::Watch watch;
  SoupMessage* message = nullptr;  // owned, for its status
  ~Call() {
    if (message) g_object_unref(message);
  }
  EndpointConnector* alive() const { return watch.alive() ? connector : nullptr; }
};

// The answer's body, read a piece at a time: an answer without end is cut
// at MAX_DISCOVERY_BYTES and the address fails at once.
struct EndpointConnector::DiscoveryRead {
  EndpointConnector* connector;
  Lifeline::Watch watch;
  GObjectPtr<GInputStream> stream;
  std::string body;
};

EndpointConnector::EndpointConnector(std::string address, EndpointOptions options, Done done)
    : address_(std::move(address)),
      shown_(urlWithPasswordMasked(address_)),
      options_(std::move(options)),
      done_(std::move(done)) {}

EndpointConnector::~EndpointConnector() {
  life_.renew();
  if (cancellable_) {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
  }
  if (session_) g_object_unref(session_);
  if (!finished_) releaseLoopSource();
}

void EndpointConnector::start() {
  retainLoopSource();
  GErrorOwner error;
  GUri* uri = g_uri_parse(address_.c_str(), G_URI_FLAGS_ENCODED, error.out());
  if (uri) {
    scheme_ = g_uri_get_scheme(uri);
    host_ = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    givenHost_ = host_;
    port_ = g_uri_get_port(uri);
    path_ = g_uri_get_path(uri);
    query_ = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
    g_uri_unref(uri);
  }
  bool known = scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss";
  if (!uri || !known || host_.empty()) {
    deferCall(life_.guard(
        [this] { finish(nullptr, "not an http, https, ws or wss address of a browser"); }));
    return;
  }
  if (port_ < 0) port_ = scheme_ == "https" || scheme_ == "wss" ? 443 : 80;
  session_ = soup_session_new();
  cancellable_ = g_cancellable_new();
  attempt();
}

SoupMessage* EndpointConnector::newMessage(const std::string& url) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message)
    g_signal_connect(message, "accept-certificate", G_CALLBACK(acceptWithExtraCertificates),
                     &options_.extraCertificates);
  return message;
}

void EndpointConnector::armTimer(const std::string& step, double seconds) {
  timer_ = Timer(seconds, life_.guard([this, step, seconds] {
    finish(nullptr, step + " did not answer within " + base::secondsText(seconds));
  }));
}

void EndpointConnector::attempt() {
  bool plain = scheme_ == "http" || scheme_ == "ws";
  if (!plain || isLoopbackName(host_) || g_hostname_is_ip_address(host_.c_str())) {
    resolved(host_);
    return;
  }
  armTimer("the name " + host_);
  auto* call = new Call{this, life_.watch()};
  g_resolver_lookup_by_name_async(
      g_resolver_get_default(), host_.c_str(), cancellable_,
      [](GObject* resolver, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GErrorOwner error;
        GList* addresses =
            g_resolver_lookup_by_name_finish(G_RESOLVER(resolver), result, error.out());
        EndpointConnector* self = call->alive();
        std::string ip;
        if (addresses) ip = takeGString(g_inet_address_to_string(G_INET_ADDRESS(addresses->data)));
        g_resolver_free_addresses(addresses);
        if (!self || self->finished_) return;
        if (ip.empty()) {
          self->finish(nullptr,
                       std::string("the name cannot be resolved (") + error.message() + ")");
          return;
        }
        self->resolved(ip);
      },
      call);
}

void EndpointConnector::resolved(const std::string& ip) {
  host_ = ip;
  std::string authority = hostInUrl(host_) + ":" + std::to_string(port_);
  if (scheme_ == "http" || scheme_ == "https") {
    discover();
  } else {
    connect(scheme_ + "://" + authority + path_ + (query_.empty() ? "" : "?" + query_));
  }
}

void EndpointConnector::discover() {
  std::string url = scheme_ + "://" + hostInUrl(host_) + ":" + std::to_string(port_) +
                    "/json/version" + (query_.empty() ? "" : "?" + query_);
  SoupMessage* message = newMessage(url);
  if (!message) {
    finish(nullptr, "not an address to ask");
    return;
  }
  armTimer("its /json/version");
  auto* call = new Call{this, life_.watch(), message};
  soup_session_send_async(
      session_, message, G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* session, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GErrorOwner error;
        GObjectPtr<GInputStream> stream(
            soup_session_send_finish(SOUP_SESSION(session), result, error.out()));
        EndpointConnector* self = call->alive();
        if (!self || self->finished_) return;
        guint status = soup_message_get_status(call->message);
        if (!stream) {
          self->finish(nullptr,
                       std::string("its /json/version cannot be read (") + error.message() + ")");
        } else if (status == 429 || status == 503) {
          self->busy(static_cast<int>(status));
        } else if (status != 200) {
          self->finish(nullptr, "its /json/version answered HTTP " + std::to_string(status));
        } else {
          self->readDiscovery(new DiscoveryRead{self, self->life_.watch(), std::move(stream), {}});
        }
      },
      call);
}

void EndpointConnector::readDiscovery(DiscoveryRead* read) {
  constexpr gsize PIECE = 64 * 1024;
  g_input_stream_read_bytes_async(
      read->stream.get(), PIECE, G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* stream, GAsyncResult* result, gpointer data) {
        std::unique_ptr<DiscoveryRead> read(static_cast<DiscoveryRead*>(data));
        GErrorOwner error;
        GBytesPtr piece(
            g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, error.out()));
        EndpointConnector* self = read->watch.alive() ? read->connector : nullptr;
        if (!self || self->finished_) return;
        if (!piece) {
          self->finish(nullptr,
                       std::string("its /json/version cannot be read (") + error.message() + ")");
          return;
        }
        gsize size = 0;
        const char* bytes = static_cast<const char*>(g_bytes_get_data(piece.get(), &size));
        if (size == 0) {
          self->discovered(read->body);
          return;
        }
        read->body.append(bytes, size);
        if (read->body.size() > MAX_DISCOVERY_BYTES) {
          self->finish(nullptr, "its /json/version is larger than " +
                                    std::to_string(MAX_DISCOVERY_BYTES / 1024) + " KiB");
          return;
        }
        self->readDiscovery(read.release());
      },
      read);
}

void EndpointConnector::discovered(const std::string& body) {
  Json version = Json::parse(body, nullptr, false);
  std::string ws = textField(version, "webSocketDebuggerUrl");
  GUri* uri = ws.empty() ? nullptr : g_uri_parse(ws.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) {
    finish(nullptr, "its /json/version names no WebSocket address");
    return;
  }
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  int port = g_uri_get_port(uri);
  std::string path = g_uri_get_path(uri);
  std::string query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
  g_uri_unref(uri);
  // A browser behind a name, a forwarded port or a proxy names itself by
  // where it listens: it is reached where we reached it.
  if (isLoopbackName(host) || host.empty()) {
    host = host_;
    port = port_;
  }
  if (port < 0) port = scheme_ == "https" ? 443 : 80;
  // The address's query (a token) is for the host and port it was given
  // for: an answer that sends the connection elsewhere is not followed with
  // it (a farm's discovery pointing at a worker is named by its own address).
  bool sameServer = (host == host_ || host == givenHost_) && port == port_;
  if (!sameServer && !query_.empty()) {
    finish(nullptr, "its /json/version names another server (" + hostInUrl(host) + ":" +
                        std::to_string(port) +
                        "), where the address's query (its token) is not sent; name that "
                        "server's address instead");
    return;
  }
  std::string scheme = scheme_ == "https" ? "wss" : "ws";
  if (query.empty() && sameServer) query = query_;
  connect(scheme + "://" + hostInUrl(host) + (port > 0 ? ":" + std::to_string(port) : "") + path +
          (query.empty() ? "" : "?" + query));
}

void EndpointConnector::connect(const std::string& wsAddress) {
  SoupMessage* message = newMessage(wsAddress);
  if (!message) {
    finish(nullptr, "not a WebSocket address: " + urlWithPasswordMasked(wsAddress));
    return;
  }
  if (GUri* uri = g_uri_parse(wsAddress.c_str(), G_URI_FLAGS_ENCODED, nullptr)) {
    webSocketPath_ = g_uri_get_path(uri);
    g_uri_unref(uri);
  }
  armTimer("its WebSocket", options_.queueSeconds);
  auto* call = new Call{this, life_.watch(), message};
  // No origin: Chromium refuses a WebSocket from a foreign one.
  soup_session_websocket_connect_async(
      session_, message, nullptr, nullptr, G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* session, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GErrorOwner error;
        SoupWebsocketConnection* connection =
            soup_session_websocket_connect_finish(SOUP_SESSION(session), result, error.out());
        EndpointConnector* self = call->alive();
        if (!self || self->finished_) {
          if (connection) g_object_unref(connection);
          return;
        }
        guint status = soup_message_get_status(call->message);
        if (!connection) {
          if (status == 429 || status == 503)
            self->busy(static_cast<int>(status));
          else
            self->finish(nullptr, std::string("its WebSocket cannot be opened (") +
                                      (status >= 300 ? "HTTP " + std::to_string(status) + ", "
                                                     : std::string()) +
                                      error.message() + ")");
          return;
        }
        self->finish(std::make_unique<WebSocketTransport>(
                         SOUP_SESSION(g_object_ref(self->session_)), connection),
                     "");
      },
      call);
}

void EndpointConnector::busy(int status) {
  if (++busyRetries_ > options_.busyRetries) {
    int times = options_.busyRetries + 1;
    finish(nullptr, "it is busy (HTTP " + std::to_string(status) +
                        (times == 1 ? ")" : ", " + std::to_string(times) + " times)"));
    return;
  }
  // 1, 2, 4 s.
  timer_ = Timer(double(1 << (busyRetries_ - 1)), life_.guard([this] { attempt(); }));
}

void EndpointConnector::finish(std::unique_ptr<MessageTransport> transport, std::string why) {
  if (finished_) return;
  finished_ = true;
  timer_.cancel();
  if (cancellable_) g_cancellable_cancel(cancellable_);
  releaseLoopSource();
  auto done = std::move(done_);
  if (done) done(std::move(transport), why.empty() ? why : shown_ + ": " + why);
}

}  // namespace platform::chromium
