#include "support/tls_cert.h"

#include <gtest/gtest.h>

#include "support/run_program.h"

TlsCert makeLocalCertificate(const std::string& folder) {
  TlsCert cert{folder + "/cert.pem", folder + "/key.pem"};
  ProgramResult r =
      runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                  cert.keyPath, "-out", cert.certPath, "-days", "2", "-subj", "/CN=127.0.0.1",
                  "-addext", "subjectAltName=IP:127.0.0.1"});
  // Marks the test failed; the paths are returned either way.
  if (r.exitStatus != 0) ADD_FAILURE() << "openssl failed: " << r.err;
  return cert;
}
