#include "update/archive_signature.h"

#include <sodium.h>
#include <cstdlib>

#include "iconify/base64.h"

#ifndef SNAPGLYPH_UPDATE_PUBLIC_KEY
#define SNAPGLYPH_UPDATE_PUBLIC_KEY ""
#endif

namespace {
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
}  // namespace

std::string updatePublicKey() {
  if (const char* key = std::getenv("SNAPGLYPH_UPDATE_PUBLIC_KEY"); key && *key) return key;
  return SNAPGLYPH_UPDATE_PUBLIC_KEY;
}

bool verifyArchiveSignature(const std::string& fileName, const std::string& archive,
                            const std::string& signatureText, const std::string& publicKeyText,
                            std::string* reason) {
  if (sodium_init() < 0) {
    *reason = "the signature library cannot start";
    return false;
  }
  if (publicKeyText.empty()) {
    *reason = "no update public key is configured";
    return false;
  }
  auto key = dataWithBase64EncodedString(trimmed(publicKeyText));
  if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) {
    *reason = "the update public key is not 32 bytes of base64";
    return false;
  }
  std::string text = trimmed(signatureText);
  if (text.find_first_of(" \t\r\n") != std::string::npos) {
    *reason = "the signature is not one line of base64";
    return false;
  }
  auto signature = dataWithBase64EncodedString(text);
  if (!signature || signature->size() != crypto_sign_BYTES) {
    *reason = "the signature is not 64 bytes of base64";
    return false;
  }
  std::string message = fileName + "\n" + archive;
  if (crypto_sign_verify_detached(signature->data(),
                                  reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size(), key->data()) != 0) {
    *reason = "the archive does not match the publisher's signature";
    return false;
  }
  return true;
}
