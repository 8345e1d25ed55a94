// A level's starting-resources text turned into a party's resources.
#include "app/level/levelresources.h"

#include "behaviour/economy/resnetworks.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace zq {

namespace {

// The decimal integer at the front of the text (optional sign), saturated at the int32 limits;
// 0 without digits.
int32_t leadingInteger(std::string_view text)
{
    size_t at = 0;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    int64_t value = 0;
    // The negative side reaches one further than the positive one; the minimum is widened to 64
    // bits before it is negated, since its magnitude does not fit an int32.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Clamping after each digit keeps the next multiplication by ten far inside 64 bits,
        // however long the number: G99999999999 ends at 2147483647.
        if (value > limit)
            value = limit;
    }
    return int32_t(negative ? -value : value);
}

void applyToken(std::string_view token, _PRICE& price)
{
    // The token must not be empty; the caller skips the empty ones that doubled spaces make.
    const float amount = float(leadingInteger(token.substr(1)));
    switch (token[0]) {
    case 'G': price.fGreen = amount; break;
    case 'R': price.fRed = amount; break;
    case 'B': price.fBlue = amount; break;
    case 'V':
    case 'Y': price.fYellow = amount; break;
    default: break;
    }
}

}  // namespace

bool ParsePriceText(const char* text, _PRICE& price)
{
    price = _PRICE{};
    // Only the first character decides, so "0 G500" gives nothing either; the price is already
    // zeroed by then.
    if (!text || !text[0] || text[0] == '0')
        return false;
    std::string_view rest(text, strnlen(text, size_t(kResourceTextLimit)));
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        if (!token.empty())
            applyToken(token, price);
        // Past this point npos + 1 would wrap to 0, remove nothing and repeat the last token
        // forever.
        if (space == std::string_view::npos)
            break;
        rest.remove_prefix(space + 1);
    }
    // Unknown letters still count as a text: "X5" returns true with all amounts 0.
    return true;
}

bool SetPartyPriceFromText(const char* text, int16_t party)
{
    _PRICE price;
    if (!ParsePriceText(text, price))
        return false;
    return setFirstNetworkStock(party, price);
}

}  // namespace zq
