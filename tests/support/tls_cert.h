// A self-signed certificate for 127.0.0.1 made with the openssl program,
// trusted by a test run only (through CURL_CA_BUNDLE).
#pragma once

#include <string>

struct TlsCert {
  std::string certPath, keyPath;
};

// Writes cert.pem and key.pem into folder; stops the test when openssl fails.
TlsCert makeLocalCertificate(const std::string& folder);
