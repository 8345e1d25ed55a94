// The parser of price texts.
#include "objects/records/pricetext.h"

#include <charconv>

namespace zq {

namespace {

// Matches capitals only, so a lower-case letter yields null and its token is ignored.
float* amountOf(char letter, _PRICE& price)
{
    switch (letter) {
    case 'B':
        return &price.fBlue;
    case 'G':
        return &price.fGreen;
    case 'R':
        return &price.fRed;
    case 'V':
    case 'Y':
        return &price.fYellow;
    default:
        return nullptr;
    }
}

void parseToken(std::string_view token, _PRICE& price)
{
    // front() needs a non-empty token, which parsePriceText ensures before it calls.
    float* amount = amountOf(token.front(), price);
    if (!amount)
        return;
    int32_t value = 0;
    const char* first = token.data() + 1;
    const auto [end, error] = std::from_chars(first, token.data() + token.size(), value);
    // Reading stops at the first character that is not a digit, so "B12x" sets 12; "B" alone or a
    // number beyond int32_t keeps the old amount.
    if (error != std::errc() || end == first)
        return;
    *amount = float(value);
}

}  // namespace

void parsePriceText(std::string_view text, _PRICE& price)
{
    while (!text.empty()) {
        const size_t space = text.find(' ');
        const std::string_view token = text.substr(0, space);
        if (!token.empty())
            parseToken(token, price);
        if (space == std::string_view::npos)
            break;
        // After "B10" of "B10 G5" this leaves "G5" for the next round.
        text.remove_prefix(space + 1);
    }
}

}  // namespace zq
