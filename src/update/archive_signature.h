// Checking that a downloaded archive is the one the publisher signed for the
// version the tool expects: an Ed25519ph signature (libsodium's multi-part
// signature, over the SHA-512 of the message) of the archive's expected file
// name, one line feed and the archive's bytes. The archive is read in pieces,
// so memory stays flat whatever its size.
#pragma once

#include <string>

namespace update {

// Whether the key text is one a signature can be checked against (32 bytes
// of base64); false with the reason. Asked before anything is downloaded.
bool publicKeyIsUsable(const std::string& publicKeyText, std::string* reason);

// True when signatureText (base64 of 64 bytes, a final line feed allowed)
// is a valid signature of fileName + "\n" + the bytes of the file at
// archivePath under the public key. Otherwise false with the reason.
bool verifyArchiveSignature(const std::string& fileName, const std::string& archivePath,
                            const std::string& signatureText, const std::string& publicKeyText,
                            std::string* reason);

// Writes the signature (64 bytes) of the same message under the secret key;
// false with the reason when the file cannot be read. For the release tool.
bool signArchive(const std::string& fileName, const std::string& archivePath,
                 const unsigned char* secretKey, unsigned char* signature, std::string* reason);

}  // namespace update
