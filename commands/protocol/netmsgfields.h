#pragma once
// The field types of game-message records beside plain integers and floats: texts and byte blocks
// of fixed width, and the variable parts behind a signed 16-bit count.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zq {

// A zero-terminated text in a field of N bytes; always terminated, longer texts are cut.
template <int N>
struct NetText {
    char text[N]{};

    void set(const char* value)
    {
        std::memset(text, 0, N);
        if (value)
            std::memcpy(text, value, strnlen(value, N - 1));
    }
    const char* c_str() const { return text; }
};

// N plain bytes.
template <int N>
using NetBytes = std::array<uint8_t, N>;

// A text behind its i16 byte count, terminator included.
struct NetVarText {
    std::string text;
};

// Plain bytes behind their i16 count.
struct NetVarBytes {
    std::vector<uint8_t> bytes;
};

// A point of two i16 (the navigation points).
struct NetPoint16 {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const NetPoint16&) const = default;
};

// An object named by number and unique id (the preselection list).
struct NetObjRef {
    int16_t objNr = -1;
    int32_t uniqueId = 0;
    bool operator==(const NetObjRef&) const = default;
};

// Records behind their i16 element count.
template <typename T>
struct NetList {
    std::vector<T> items;
};

// The typed record of one catalogue message; netmsgrecords.h specialises it per opcode. Each record
// has kOpcode and fields(), the tie of its fields in wire order.
template <uint16_t Opcode>
struct NetMsg;

}  // namespace zq
