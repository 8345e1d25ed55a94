// Detached Ed25519 signatures checked with OpenSSL.
#include "platform/network/signature.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace zq::platform {

namespace {

// Gives 0 to 15 for a digit of either case and -1 for any other character, which lets the caller
// refuse the whole key.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<uint8_t> parseEd25519PublicKey(std::string_view hex)
{
    while (!hex.empty() && (hex.front() == ' ' || hex.front() == '\t'))
        hex.remove_prefix(1);
    while (!hex.empty() && (hex.back() == ' ' || hex.back() == '\t' || hex.back() == '\r' || hex.back() == '\n'))
        hex.remove_suffix(1);
    // 32 key bytes at two digits each; any other length gives an empty vector, which stands for an
    // invalid key.
    if (hex.size() != 64)
        return {};
    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < 32; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return {};
        // The first digit is the high half: "1f" becomes 1 * 16 + 15 = 31.
        key[i] = uint8_t(high * 16 + low);
    }
    return key;
}

bool verifyEd25519File(const std::string& linuxPath, const std::vector<uint8_t>& signature, std::string_view publicKeyHex)
{
    const std::vector<uint8_t> key = parseEd25519PublicKey(publicKeyHex);
    if (key.empty() || signature.size() != kEd25519SignatureSize)
        return false;
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in)
        return false;
    // The whole file is held in memory because OpenSSL checks Ed25519 in a single call over the
    // complete data, not piece by piece.
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null: Ed25519 does its own hashing, and OpenSSL refuses a separate
    // digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Compared with 1 because OpenSSL can return a negative number on errors, which would count as
    // true if used directly as a bool.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

}  // namespace zq::platform
