#pragma once
// CCrypter: the scrambler of script files (".scry").
//
// File layout: "[SCRY]" (6 bytes), then the script text with byte i (from 0, counted after the
// header) scrambled as byte + key[i mod 10], modulo 256. Files are only readable with the key they
// were scrambled with. The key is a setting of 10 characters whose default is the built-in key.

#include <cstdint>
#include <string>

namespace zq {

class CCrypter {
public:
    static constexpr char kHeader[] = "[SCRY]";
    static constexpr int32_t kHeaderLength = 6;
    static constexpr int32_t kKeyLength = 10;
    static constexpr char kDefaultKey[] = "Zq#7scRy!k";

    virtual ~CCrypter();

    // In place over n bytes; the key position starts at 0 with the first byte.
    void scramble(void* buffer, int32_t n) const;
    void unscramble(void* buffer, int32_t n) const;

    // Writes "[SCRY]" and the scrambled text; an existing file is replaced only when all is written.
    bool writeFile(const char* name, const void* text, int32_t n) const;
    // Reads a scrambled file: skips the 6 header bytes unchecked and unscrambles the rest.
    bool readFile(const char* name, std::string& text) const;

    // The key setting (process-wide; set at start-up). A key must have exactly 10 characters;
    // others are refused and leave the key as it was.
    static bool setKey(const char* key);
    static const char* getKey();
};

}  // namespace zq
