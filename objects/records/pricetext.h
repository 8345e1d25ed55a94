#pragma once
// Price texts of the application's tables: tokens separated by spaces, each a resource letter
// followed by a decimal amount (B blue, G green, R red, V or Y yellow).

#include "behaviour/economy/price.h"

#include <string_view>

namespace zq {

// Sets the amounts the text names; tokens of other letters, or without a number after the
// letter, change nothing.
void parsePriceText(std::string_view text, _PRICE& price);

}  // namespace zq
