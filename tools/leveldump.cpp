// The text dump of a level's ground.
#include "tools/leveldump.h"

#include <cstdio>
#include <functional>

#include "map/level/leveldata.h"

namespace zq {

namespace {

// One row of values as hex text with runs collapsed.
std::string rowText(int32_t count, int32_t digits, const std::function<uint32_t(int32_t)>& valueAt)
{
    std::string out;
    // There is no step in the loop head because each pass advances by the length of the run it
    // wrote.
    for (int32_t x = 0; x < count;) {
        const uint32_t value = valueAt(x);
        int32_t run = 1;
        // The bound is tested before the value, so valueAt is not asked for a cell past the row's
        // end.
        while (x + run < count && valueAt(x + run) == value)
            ++run;
        char text[32];
        // The width comes from digits. Values 5, 5, 5, 7 at four digits give " 0005*3 0007"; for a
        // single value the shorter format simply ignores the extra run argument.
        std::snprintf(text, sizeof(text), run > 1 ? " %0*X*%d" : " %0*X", int(digits), unsigned(value), int(run));
        out += text;
        x += run;
    }
    return out;
}

void appendGrid(std::string& out, const char* title, int32_t columns, int32_t rows, int32_t digits,
                const std::function<uint32_t(int32_t, int32_t)>& valueAt)
{
    out += title;
    out += "\n";
    for (int32_t y = 0; y < rows; ++y) {
        // Every value brings its own leading space, so a row reads "0: 0005*3".
        out += std::to_string(y) + ":";
        out += rowText(columns, digits, [&](int32_t x) { return valueAt(x, y); });
        out += "\n";
    }
}

}  // namespace

std::string dumpLevelGround(CLevelData& level)
{
    std::string out = "size " + std::to_string(level.width()) + " " + std::to_string(level.height()) + " layers " +
                      std::to_string(level.layerCount()) + "\n";
    for (int32_t layer = 0; layer < level.layerCount(); ++layer) {
        const std::string title = "layer " + std::to_string(layer) + " (min-tile, effect)";
        appendGrid(out, title.c_str(), level.columns32(), level.rows32(), 6, [&](int32_t x, int32_t y) {
            uint8_t effect = 0;
            const uint16_t number = level.getTile(layer, x, y, &effect);
            // Packs both into the six hex digits asked for above, four for the tile and two for
            // the effect: tile 0x12 with effect 3 prints as 001203.
            return uint32_t(number) << 8 | effect;
        });
    }
    appendGrid(out, "codes", level.columns32(), level.rows32(), 4,
               [&](int32_t x, int32_t y) { return uint32_t(level.codeAt(x, y)); });
    appendGrid(out, "attributes", level.columns16(), level.rows16(), 8,
               [&](int32_t x, int32_t y) { return level.attributeAt(x, y); });
    return out;
}

}  // namespace zq
