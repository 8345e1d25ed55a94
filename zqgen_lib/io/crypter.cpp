// CCrypter: the scrambling key, scrambling and unscrambling, and reading and writing ".scry" files.

#include "zqgen_lib/io/crypter.h"

#include "platform/files/files.h"
#include "zqgen_lib/io/file.h"

#include <array>
#include <cstring>
#include <vector>

namespace zq {

namespace {

using Key = std::array<char, CCrypter::kKeyLength + 1>;

constexpr Key builtInKey()
{
    Key key{};
    // Key{} zeroes all 11 elements and the loop fills the first 10, so the last stays zero and
    // getKey() can hand out a terminated string.
    for (int32_t i = 0; i < CCrypter::kKeyLength; ++i)
        key[size_t(i)] = CCrypter::kDefaultKey[i];
    return key;
}

// The key setting; its default, set before any code runs, is the built-in key.
Key g_key = builtInKey();

}  // namespace

CCrypter::~CCrypter() = default;

bool CCrypter::setKey(const char* key)
{
    if (!key || std::strlen(key) != size_t(kKeyLength))
        return false;
    // The length check above makes this exactly 11 bytes: the copy includes the terminating zero
    // and fills g_key completely.
    std::memcpy(g_key.data(), key, size_t(kKeyLength) + 1);
    return true;
}

const char* CCrypter::getKey()
{
    return g_key.data();
}

void CCrypter::scramble(void* buffer, int32_t n) const
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // The cast keeps the sum modulo 256: byte 200 with key byte 100 gives 300, stored as 44, and
    // unscramble() turns 44 - 100 = -56 back into 200. Byte 10 uses key position 0 again.
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(bytes[i] + uint8_t(g_key[size_t(i % kKeyLength)]));
}

void CCrypter::unscramble(void* buffer, int32_t n) const
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(bytes[i] - uint8_t(g_key[size_t(i % kKeyLength)]));
}

bool CCrypter::writeFile(const char* name, const void* text, int32_t n) const
{
    if (!name || n < 0 || (!text && n > 0))
        return false;
    // Scrambling works in place, so it is done on a copy and the caller's text stays as it was.
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (n > 0)
        std::memcpy(bytes.data(), text, size_t(n));
    scramble(bytes.data(), n);
    platform::ReplacingFile file;
    FILE* f = file.create(name);
    if (!f)
        return false;
    if (fwrite(kHeader, 1, size_t(kHeaderLength), f) != size_t(kHeaderLength))
        return false;
    if (n > 0 && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        return false;
    return file.commit();
}

bool CCrypter::readFile(const char* name, std::string& text) const
{
    text.clear();
    _file f;
    if (!name || !f.open("rb", name))
        return false;
    const char* all = f.readAll(0);
    const int32_t size = f.getReadAllSize();
    // A file of exactly 6 bytes passes and yields an empty text. On failure the text is empty too,
    // so only the result tells the two apart.
    if (!all || size < kHeaderLength)
        return false;
    text.assign(all + kHeaderLength, size_t(size - kHeaderLength));
    unscramble(text.data(), int32_t(text.size()));
    return true;
}

}  // namespace zq
