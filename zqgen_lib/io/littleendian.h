#pragma once
// The byte order of every binary format of the game: values stored field by field, lowest byte
// first, whatever the machine's own order.

#include <bit>
#include <cstdint>
#include <type_traits>

namespace zq {

inline void putLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void putLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint16_t getLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t getLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A stored value of 1, 2 or 4 bytes (an integer of that width or a float) and back.
template <typename T>
T fromLE(const uint8_t* p)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(getLE32(p));
    else if constexpr (sizeof(T) == 1)
        return T(p[0]);
    else if constexpr (sizeof(T) == 2)
        return T(getLE16(p));
    else
        return T(getLE32(p));
}

template <typename T>
void toLE(uint8_t* p, T value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    if constexpr (std::is_same_v<T, float>)
        putLE32(p, std::bit_cast<uint32_t>(value));
    else if constexpr (sizeof(T) == 1)
        p[0] = uint8_t(value);
    else if constexpr (sizeof(T) == 2)
        putLE16(p, uint16_t(value));
    else
        putLE32(p, uint32_t(value));
}

}  // namespace zq
