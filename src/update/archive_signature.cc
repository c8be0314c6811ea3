/*
 * Signs and checks an archive bound to its file name, so that a signature made for one name does
 * not pass for another. Signing and checking both start libsodium and then build the message
 * through hashMessage, which keeps the two sides in step; only the final call differs. The check
 * decodes the key and the signature before it opens the archive, so malformed input fails without
 * reading a large file. Failures return false or an absent value and put their cause in reason.
 */
#include "update/archive_signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/base64.h"
#include "base/reason.h"
#include "platform/system/unique_fd.h"

namespace update {

namespace {

// Takes off line ends at the back only: "abc\r\n" becomes "abc". Spaces and inner line breaks
// stay, for verifyArchiveSignature to refuse.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Feeds fileName, "\n" and the file's bytes into the multi-part state.
bool hashMessage(crypto_sign_state* state, const std::string& fileName,
                 const std::string& archivePath, std::string* reason) {
  platform::UniqueFd fd(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    base::setReason(reason, std::string("the archive cannot be read: ") + std::strerror(errno));
    return false;
  }
  crypto_sign_init(state);
  // The line feed marks where the name ends. Without it, name "a" with bytes "bc" and name "ab"
  // with bytes "c" would give the same message.
  std::string head = fileName + "\n";
  crypto_sign_update(state, reinterpret_cast<const unsigned char*>(head.data()), head.size());
  unsigned char buffer[1 << 16];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A signal that interrupts the read is no failure; nothing was consumed, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      base::setReason(reason, std::string("the archive cannot be read: ") + std::strerror(errno));
      return false;
    }
    if (n == 0) return true;
    crypto_sign_update(state, buffer, static_cast<size_t>(n));
  }
}

// The key's 32 bytes, or absent with the reason.
std::optional<ByteBuffer> decodedPublicKey(const std::string& publicKeyText, std::string* reason) {
  if (publicKeyText.empty()) {
    base::setReason(reason, "no update public key is configured");
    return std::nullopt;
  }
  auto key = dataWithBase64EncodedString(trimmed(publicKeyText));
  // libsodium takes a bare pointer and reads a fixed number of bytes from it, so the length has to
  // be right before the key is used.
  if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) {
    base::setReason(reason, "the update public key is not 32 bytes of base64");
    return std::nullopt;
  }
  return key;
}

}  // namespace

bool publicKeyIsUsable(const std::string& publicKeyText, std::string* reason) {
  return decodedPublicKey(publicKeyText, reason).has_value();
}

bool verifyArchiveSignature(const std::string& fileName, const std::string& archivePath,
                            const std::string& signatureText, const std::string& publicKeyText,
                            std::string* reason) {
  // A repeated call returns 1, which is also success; only a negative result means failure.
  if (sodium_init() < 0) {
    base::setReason(reason, "the signature library cannot start");
    return false;
  }
  auto key = decodedPublicKey(publicKeyText, reason);
  if (!key) return false;
  std::string text = trimmed(signatureText);
  if (text.find_first_of(" \t\r\n") != std::string::npos) {
    base::setReason(reason, "the signature is not one line of base64");
    return false;
  }
  auto signature = dataWithBase64EncodedString(text);
  if (!signature || signature->size() != crypto_sign_BYTES) {
    base::setReason(reason, "the signature is not 64 bytes of base64");
    return false;
  }
  crypto_sign_state state;
  if (!hashMessage(&state, fileName, archivePath, reason)) return false;
  if (crypto_sign_final_verify(&state, signature->data(), key->data()) != 0) {
    base::setReason(reason, "the archive does not match the publisher's signature for " + fileName);
    return false;
  }
  return true;
}

bool signArchive(const std::string& fileName, const std::string& archivePath,
                 const unsigned char* secretKey, unsigned char* signature, std::string* reason) {
  if (sodium_init() < 0) {
    base::setReason(reason, "the signature library cannot start");
    return false;
  }
  crypto_sign_state state;
  if (!hashMessage(&state, fileName, archivePath, reason)) return false;
  // secretKey must point to crypto_sign_SECRETKEYBYTES bytes and signature to room for
  // crypto_sign_BYTES. The null skips the length output, as the length is fixed.
  crypto_sign_final_create(&state, signature, nullptr, secretKey);
  return true;
}

}  // namespace update
