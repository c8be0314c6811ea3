// Release signing for the update site (Ed25519, libsodium).
//   snapglyph-sign keygen <secret-key-file>   writes a new secret key (mode 0600)
//                                              and prints the public key (base64)
//   snapglyph-sign public <secret-key-file>   prints the public key again
//   snapglyph-sign sign <secret-key-file> <archive>
//                                              prints the base64 Ed25519ph signature
//                                              of the archive's file name, "\n" and
//                                              its bytes (read in pieces)
// Keep the secret key file out of the repository and off the update site.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/base64.h"
#include "update/archive_signature.h"

namespace {

std::optional<ByteBuffer> readSecretKey(const char* path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  auto key = dataWithBase64EncodedString(text);
  if (!key || key->size() != crypto_sign_SECRETKEYBYTES) return std::nullopt;
  return key;
}

std::string publicKeyOf(const ByteBuffer& secret) {
  ByteBuffer pk(crypto_sign_PUBLICKEYBYTES);
  crypto_sign_ed25519_sk_to_pk(pk.data(), secret.data());
  return *base64Encoding(pk);
}

int usage() {
  std::cerr << "usage: snapglyph-sign keygen|public <secret-key-file>\n"
               "       snapglyph-sign sign <secret-key-file> <archive>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0 || argc < 3) return usage();
  std::string command = argv[1];
  if (command == "keygen") {
    ByteBuffer pk(crypto_sign_PUBLICKEYBYTES), sk(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(pk.data(), sk.data());
    int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      std::perror(argv[2]);
      return 1;
    }
    std::string text = *base64Encoding(sk) + "\n";
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    sodium_memzero(sk.data(), sk.size());
    if (!written) return 1;
    std::cout << *base64Encoding(pk) << "\n";
    return 0;
  }
  auto secret = readSecretKey(argv[2]);
  if (!secret) {
    std::cerr << "snapglyph-sign: " << argv[2] << " is not a secret key file\n";
    return 1;
  }
  if (command == "public") {
    std::cout << publicKeyOf(*secret) << "\n";
    return 0;
  }
  if (command != "sign" || argc != 4) return usage();
  // The archive is signed under its own file name, which is the name the
  // tool expects for the version it installs.
  std::string name = argv[3];
  name = name.substr(name.rfind('/') + 1);
  ByteBuffer signature(crypto_sign_BYTES);
  std::string reason;
  bool signedIt = update::signArchive(name, argv[3], secret->data(), signature.data(), &reason);
  sodium_memzero(secret->data(), secret->size());
  if (!signedIt) {
    std::cerr << "snapglyph-sign: " << reason << "\n";
    return 1;
  }
  std::cout << *base64Encoding(signature) << "\n";
  return 0;
}
