// Checking that a downloaded archive is the one the publisher signed for its
// file name: an Ed25519 detached signature (libsodium) over the file name,
// one line feed and the archive's bytes.
#pragma once

#include <string>

// The publisher's public key (base64 of 32 bytes): the build setting
// SNAPGLYPH_UPDATE_PUBLIC_KEY, or the environment variable of that name.
std::string updatePublicKey();

// True when signatureText (base64 of 64 bytes, a final line feed allowed)
// is a valid signature of fileName + "\n" + archive under the public key.
// Otherwise false with the reason.
bool verifyArchiveSignature(const std::string& fileName, const std::string& archive,
                            const std::string& signatureText, const std::string& publicKeyText,
                            std::string* reason);
