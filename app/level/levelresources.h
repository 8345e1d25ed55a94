#pragma once
// A level's starting-resources text: tokens of a letter and a number separated by spaces, G, R,
// B and V or Y naming the four amounts ("G500 R200"); "0" or an empty text gives none.

#include "behaviour/economy/price.h"

#include <cstdint>

namespace zq {

// Texts are read up to this many characters.
inline constexpr int32_t kResourceTextLimit = 256;

// The amounts of a resources text; false when it gives no starting resources. Other letters are
// ignored, a letter without digits gives 0 and numbers saturate at the int32 limits.
bool ParsePriceText(const char* text, _PRICE& price);

// Makes the text's amounts the stock of the party's first resource network (announced on a host):
// false when the text gives none or the party has no network.
bool SetPartyPriceFromText(const char* text, int16_t party);

}  // namespace zq
