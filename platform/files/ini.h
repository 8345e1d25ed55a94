#pragma once
// Profile (ini) files with the rules the game was written against:
// - sections and keys are compared without case; the first matching section and key win;
// - blanks around keys and values are dropped, and one pair of matching quotes around a value;
// - a missing file, section or key gives the caller's default;
// - results are cut to the caller's buffer;
// - the file is read on every access (no cache), "\r\n" and "\n" line ends both accepted;
// - a write changes one line (or adds it) and keeps every other line as it was; the file is
//   rewritten through a temporary file in the same folder and renamed over the old one.
// Paths are game paths ('\' or '/', any case), resolved as path.h describes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zq::platform {

// The value of key in section, or nothing when the file, section or key is absent.
std::optional<std::string> iniRead(const std::string& path, const std::string& section, const std::string& key);

// Copies the value (or the default; null counts as "") into out, cut to size - 1 characters and
// terminated; returns the number of characters copied. Nothing is written when size is 0.
size_t iniGetString(const std::string& path, const char* section, const char* key, const char* defaultValue,
                    char* out, size_t size);

// The value read as a decimal integer (leading sign allowed, reading stops at the first other
// character, no digits give 0); the default when the key is absent.
int32_t iniGetInt(const std::string& path, const char* section, const char* key, int32_t defaultValue);

// Sets key = value in section, adding the section at the end and the key at the end of its section
// when absent. A null value removes the key. False when the file cannot be written.
bool iniWriteString(const std::string& path, const char* section, const char* key, const char* value);

}  // namespace zq::platform
