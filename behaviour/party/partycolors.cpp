// The party colour table with its start values, its hand-over to the graphics engine, the
// mirrored colour setter and the colour an object is drawn with.
#include "behaviour/party/partycolors.h"

#include <algorithm>
#include <iterator>

#include "behaviour/drawing/colorscale.h"
#include "gfx/engine/partycolors.h"
#include "objects/messages/groupmessages.h"
#include "objects/records/typeprops.h"
#include "zqgen_lib/colour/colortools.h"
#include "zqgen_lib/geometry/saturate.h"

namespace zq {

namespace {

// Holds the base colours of the parties with their factors and shades, and works out the colour an
// object is drawn with. A change enters through do_party_setColor, which stores the base colour,
// derives both shades from it by way of HSL and copies the base colours with factor 2 into the
// graphics engine's table. Shades and engine table are stored copies, so code that writes
// g_partyColors directly must run the update functions afterwards. The neutral shades also depend
// on a cached reference taken from party 1.
constexpr uint32_t kStartColors[9] = {0xFF000000, 0xFF000A14, 0xFF001400, 0xFF230000, 0xFF301000,
                                      0xFF181800, 0xFF140018, 0xFF0A233C, 0xFF282828};

}  // namespace

uint32_t g_partyColors[9] = {kStartColors[0], kStartColors[1], kStartColors[2], kStartColors[3], kStartColors[4],
                             kStartColors[5], kStartColors[6], kStartColors[7], kStartColors[8]};
float g_partyColorFactor2[9] = {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f};
// Both shade tables hold 0 until the update functions have run; the getters read them without
// deriving anything.
uint32_t g_partyColorShades[9] = {};
uint32_t g_partyColorShadesMinimap[9] = {};
float g_partyColorFactor1[9] = {2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f};
float g_partyColorFactor3[9] = {2.5f, 6.0f, 2.5f, 3.4285714f, 2.5f, 1.5f, 2.5f, 2.5f, 2.5f};
float g_partyColorFactor4[9] = {1.0f, 2.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

uint32_t partyColorDefault(int32_t party)
{
    return party >= 0 && party < 9 ? kStartColors[party] : 0;
}

void installGfxPartyColors()
{
    // The loop runs to the engine's party count, so a size that differs from the local tables has
    // to stop the build.
    static_assert(std::size(g_partyColors) == kGfxPartyCount);
    for (int32_t party = 0; party < kGfxPartyCount; ++party) {
        g_gfxPartyColors.colors[party] = g_partyColors[party];
        g_gfxPartyColors.factors[party] = g_partyColorFactor2[party];
    }
}

namespace {

struct Hsl {
    float h = 0.0f, s = 0.0f, l = 0.0f;
};

// The neutral reference: party 1's colour brightened six times, taken on first use.
Hsl g_neutralReference;

bool isParty(int32_t party)
{
    return party >= 0 && party < int32_t(std::size(g_partyColors));
}

Hsl toHsl(uint32_t colour)
{
    Hsl out;
    CColorTools::rgbToHsl(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                          float(colour & 0xFF) / 255.0f, out.h, out.s, out.l);
    return out;
}

uint32_t fromHsl(const Hsl& c)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    CColorTools::hslToRgb(c.h, c.s, c.l, r, g, b);
    // Truncates instead of rounding: 0.5 becomes 127. The clamp keeps a value slightly outside
    // 0..1 from spilling into the neighbouring channel.
    const auto byte = [](float v) { return uint32_t(std::clamp(int32_t(v * 255.0f), 0, 255)); };
    return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Hue alone is not enough, since pure red has hue 0 too.
bool isGrey(const Hsl& c)
{
    return c.s == 0.0f && c.h == 0.0f;
}

}  // namespace

uint32_t partyColorScaledC(int32_t party)
{
    return isParty(party) ? colorScaleRGB(g_partyColors[party], g_partyColorFactor1[party]) : 0;
}

uint32_t partyColorScaledB(int32_t party)
{
    return isParty(party) ? colorScaleRGB(g_partyColors[party], g_partyColorFactor4[party]) : 0;
}

uint32_t getVividShade(int32_t party)
{
    return isParty(party) ? g_partyColorShades[party] : 0;
}

uint32_t getNeutralShade(int32_t party)
{
    return isParty(party) ? g_partyColorShadesMinimap[party] : 0;
}

void updateNeutralColorShades(int32_t party)
{
    if (!isParty(party))
        return;
    // Lightness 0 means "not taken yet". Once taken, the reference stays when party 1's colour
    // changes, until resetNeutralColorReference. The start colour 000A14 brightened six times is
    // 0, 60, 120: saturation 1, lightness about 0.24.
    if (g_neutralReference.l == 0.0f)
        g_neutralReference = toHsl(colorScaleRGB(g_partyColors[1], 6.0f));
    Hsl c = toHsl(g_partyColors[party]);
    if (!isGrey(c)) {
        c.s = g_neutralReference.s;
        c.l = g_neutralReference.l;
    }
    g_partyColorShadesMinimap[party] = fromHsl(c);
    installGfxPartyColors();
}

void updatePartyColorShades(int32_t party)
{
    if (!isParty(party))
        return;
    Hsl c = toHsl(g_partyColors[party]);
    // A grey has hue 0, so full saturation would turn it into red. A real red such as 230000
    // becomes FF0000 here.
    if (!isGrey(c)) {
        c.s = 1.0f;
        c.l = 0.5f;
    }
    g_partyColorShades[party] = fromHsl(c);
    installGfxPartyColors();
}

void updateAllNeutralColorShades()
{
    for (int32_t party = 0; party < int32_t(std::size(g_partyColors)); ++party)
        updateNeutralColorShades(party);
}

void updateAllPartyColorShades()
{
    for (int32_t party = 0; party < int32_t(std::size(g_partyColors)); ++party)
        updatePartyColorShades(party);
}

void resetNeutralColorReference()
{
    // The stored neutral shades stay as they are until the next neutral update.
    g_neutralReference = Hsl{};
}

}  // namespace zq

namespace zq {

void do_party_setColor(int32_t party, uint32_t colour)
{
    if (party < 0 || party >= int32_t(std::size(g_partyColors)))
        return;
    writeHostMessage(NetMsg<NETMSG_PARTYCOLORSSET>{int16_t(party), int32_t(colour)});
    g_partyColors[party] = colour;
    // Both updates read the base colour from the table, so they must follow the store.
    updateNeutralColorShades(party);
    updatePartyColorShades(party);
    installGfxPartyColors();
}

uint32_t do_obj_getPartyColor(const _OBJECT* object)
{
    if (!object)
        return 0;
    // An own colour is returned unscaled; the brightness factors apply to party colours only.
    if (object->lColor != 0)
        return uint32_t(object->lColor);
    const int32_t party = object->sParty;
    if (party < 0 || party >= int32_t(std::size(g_partyColors)))
        return 0;
    const uint32_t colour = g_partyColors[party];
    // With the start values, party 2's green of 20 becomes 40 for type class 3 (factor 2.0) and 50
    // for other objects (factor 2.5).
    const float factor = getTypeClass(object->sGroup) == 3 ? g_partyColorFactor1[party] : g_partyColorFactor2[party];
    uint32_t out = colour & 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const double channel = double(float((colour >> shift) & 0xFF) * factor);
        out |= uint32_t(std::clamp(truncateToLong(channel), 0, 255)) << shift;
    }
    return out;
}

}  // namespace zq
