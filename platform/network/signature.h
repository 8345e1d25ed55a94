#pragma once
// Detached Ed25519 signatures (OpenSSL): a 32-byte public key given as 64 hex digits, a 64-byte
// signature over a whole file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform {

inline constexpr size_t kEd25519SignatureSize = 64;

// The 32 bytes of a key of 64 hex digits (blanks around it ignored); empty for anything else.
std::vector<uint8_t> parseEd25519PublicKey(std::string_view hex);

// True when the signature is the key's over the file's bytes; false for an empty or malformed
// key, a signature that is not 64 bytes, an unreadable file or a failing check.
bool verifyEd25519File(const std::string& linuxPath, const std::vector<uint8_t>& signature, std::string_view publicKeyHex);

}  // namespace zq::platform
