// Info bars of objects, their brackets and the quick-select group frames.
#include "hud/objectinfobars.h"

#include "behaviour/combat/energy.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/drawing/colorscale.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/squads/proximitygroups.h"
#include "behaviour/state/referencevectors.h"
#include "commands/gameshell.h"
#include "commands/input/itifchoice.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/session/localparty.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/contentbm.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resstring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zq {

namespace {

// Draws the brackets and status bars of one object and the frames around its quick-select group.
// drawObjectInfoBars finds the object's screen point, draws the energy bar around it and stacks
// the further bars below; each drawInfoBar call returns the y at which the next one starts. One
// InfoBarStyle is reused for the whole stack, so fields set for one bar have to be reset before
// the next. Colour, blend and text effect are state of the engine and are set before the drawing
// that needs them.
constexpr uint32_t kGrey = 0xFF404040;
constexpr uint32_t kDarkYellow = 0xFF404000;
constexpr uint32_t kDarkRed = 0xFF400000;
constexpr uint32_t kDarkGreen = 0xFF004000;
constexpr uint32_t kReloadColour = 0xFF808040;
constexpr uint32_t kLabelColour = 0xFF808080;
constexpr uint32_t kGroupNumberColour = 0xFFA0A0A0;
// Both limits are inclusive in infoBarBorderColour.
constexpr float kHighShare = 0.66f;
constexpr float kLowShare = 0.33f;
// The display height lifts the bars by this foreshortened share.
constexpr float kHeightDivisor = 1.176f;
constexpr int16_t kBlendFill = 0x70;
constexpr int16_t kBlendGradient = 0x34;
constexpr int16_t kBlendOutline = 0x6f;
constexpr int16_t kBlendText = 4;
constexpr int32_t kBracketHeight = 5;
constexpr int32_t kGroupMargin = 25;
constexpr int32_t kGroupCorner = 10;
// Type columns: bar geometry (36), bar kinds (97), class (98), the special member (102), the
// class-1 fill colour (120), capacity and group size (346), resource kind (399), weapon bars (423).
constexpr int32_t kColGeometry = 36;
constexpr int32_t kColBarKinds = 97;
constexpr int32_t kColSpecialMember = 102;
constexpr int32_t kColFieldBarColour = 120;
constexpr int32_t kColCapacity = 346;
constexpr int32_t kColResourceKind = 399;
constexpr int32_t kColWeaponBar = 423;
// Settings row 524: the fill colours of the resource kinds.
constexpr int32_t kColResourceColours[4] = {406, 407, 409, 408};
// Values looked for in the list of column 97; a type can list several of them and then gets
// several bars.
constexpr int32_t kBarKindLoad = 1;
constexpr int32_t kBarKindMembers = 2;
constexpr int32_t kBarKindParent = 4;

CResString& markerList()
{
    // Built on the first call and kept from then on; forgetInfoBarSprites resets this same object.
    static CResString list("GUI_sgef");
    return list;
}

bool listsValue(int32_t type, int32_t column, int32_t value)
{
    // A type with an empty list matches nothing.
    const int32_t count = g_itemDb.getCount(int16_t(type), int16_t(column));
    for (int32_t i = 0; i < count; ++i)
        if (g_itemDb.getLong(int16_t(type), int16_t(column), int16_t(i)) == value)
            return true;
    return false;
}

float share(float part, float whole)
{
    // Written as a negated test so that a NaN whole is caught along with zero and negative ones.
    // 30 of 120 gives 0.25, and 150 of 120 is held at 1.
    if (!(whole > 0.0f) || !std::isfinite(part / whole))
        return 0.0f;
    return std::clamp(part / whole, 0.0f, 1.0f);
}

const CFont* smallFont()
{
    return g_contentStyle.fonts[0];
}

uint32_t resourceColour(int32_t kind)
{
    // Kinds outside 0 to 3 give colour 0 and never index the table. The table is not in rising
    // order: kind 2 reads column 409 and kind 3 column 408.
    return kind >= 0 && kind < 4 ? uint32_t(settingsLong(kColResourceColours[kind])) : 0;
}

bool anyMemberIsSpecial(const _OBJECT& object)
{
    const CObjectVector* members = do_obj_getCol(&object, 0);
    if (!members)
        return false;
    // References that no longer resolve are skipped; the first member with the property ends the
    // search.
    for (const _REFOBJ& ref : members->entries())
        if (const _OBJECT* member = getRefObject(ref); member && typeHas(member->sGroup, kColSpecialMember))
            return true;
    return false;
}

// A rounded rectangle outline: straight edges with quarter arcs of three segments at the corners.
void drawRoundedFrame(CGfxEngine& gfx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t corner)
{
    // The corner is held to half of the shorter side so that opposite arcs do not overlap: a 30 x
    // 16 frame with corner 10 uses min(10, 15, 8) = 8.
    const int32_t c = std::min({corner, (x2 - x1) / 2, (y2 - y1) / 2});
    gfx.drawLine(x1 + c, y1, x2 - c, y1, 0);
    gfx.drawLine(x1 + c, y2, x2 - c, y2, 0);
    gfx.drawLine(x1, y1 + c, x1, y2 - c, 0);
    gfx.drawLine(x2, y1 + c, x2, y2 - c, 0);
    struct Corner {
        int32_t cx, cy, sx, sy;
    };
    // Each entry holds an arc's centre and the signs that point from it out to the frame's corner.
    const Corner corners[4] = {{x1 + c, y1 + c, -1, -1}, {x2 - c, y1 + c, 1, -1}, {x1 + c, y2 - c, -1, 1},
                               {x2 - c, y2 - c, 1, 1}};
    constexpr int32_t kSteps = 3;
    for (const Corner& k : corners) {
        // The arc starts on the vertical side and ends on the horizontal one, meeting the straight
        // edges drawn above.
        int32_t px = k.cx + k.sx * c, py = k.cy;
        for (int32_t i = 1; i <= kSteps; ++i) {
            // Steps of 30 degrees: for c = 10 the offsets from the centre run (10, 0), (9, 5), (5,
            // 9), (0, 10), before the signs are applied.
            const double a = 1.5707963267948966 * double(i) / kSteps;
            const int32_t nx = k.cx + int32_t(std::lround(double(k.sx * c) * std::cos(a)));
            const int32_t ny = k.cy + int32_t(std::lround(double(k.sy * c) * std::sin(a)));
            gfx.drawLine(px, py, nx, ny, 0);
            // Each segment starts at the rounded end of the one before, so the arc has no gaps.
            px = nx;
            py = ny;
        }
    }
}

void drawGroupFrames(CGfxEngine& gfx, _OBJECT& object, float opacity, const GameView& view)
{
    // A negative result means that the object is in no quick-select group, and no frame is drawn.
    const int32_t group = cui_findObjectQs(object.sOpsId);
    if (group < 0)
        return;
    std::vector<CObjectVector> groups;
    do_obj_buildNodeGroups(&object, groups);
    const int16_t local = getLocalParty();
    // The range test keeps a missing or unusual party number from indexing outside the colour
    // table.
    const uint32_t party = local >= 0 && local < 9 ? g_partyColors[local] : 0;
    const int32_t tx = GetDevVariable(0);
    const int32_t ty = GetDevVariable(1);
    char number[16];
    std::snprintf(number, sizeof number, "%d", group);
    for (const CObjectVector& members : groups) {
        // The first usable member sets the rectangle and later ones widen it. Starting from the
        // zeros instead would stretch the frame to the map's origin.
        bool any = false;
        int32_t l = 0, t = 0, r = 0, b = 0;
        for (const _REFOBJ& ref : members.entries()) {
            const _OBJECT* member = getRefObject(ref);
            if (!member)
                continue;
            const int32_t* rect = member->lScreenRect;
            // A member whose screen rectangle has not been set yet would spoil the union, so it is
            // left out.
            if (rect[0] == kUnsetScreenCoord)
                continue;
            if (!any) {
                l = rect[0], t = rect[1], r = rect[2], b = rect[3];
                any = true;
            } else {
                l = std::min(l, rect[0]), t = std::min(t, rect[1]);
                r = std::max(r, rect[2]), b = std::max(b, rect[3]);
            }
        }
        if (!any)
            continue;
        // Moves the union from map to view coordinates and widens it by 25 pixels on each side:
        // with the view's left at 400, a left of 500 becomes 75 and a right of 540 becomes 165.
        l -= view.left + kGroupMargin;
        r -= view.left - kGroupMargin;
        t -= view.top + kGroupMargin;
        b -= view.top - kGroupMargin;
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        gfx.setBlendFx(kBlendOutline);
        // The inside gets the party colour at a quarter of the opacity, so the objects under it
        // stay visible.
        gfx.setColor(colorScaleRGB(party, opacity * 0.25f));
        gfx.drawRect(l + 2, t + 2, r - 2, b - 2);
        gfx.setColor(colorScaleRGB(kGrey, opacity));
        drawRoundedFrame(gfx, l, t, r, b, kGroupCorner);
        gfx.setBlendFx(kBlendFill);
        // The same outline again, moved 2 pixels right and down, in the grey set above.
        drawRoundedFrame(gfx, l + 2, t + 2, r + 2, b + 2, kGroupCorner);
        gfx.setFont(smallFont());
        gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
        gfx.setBlendFx(kBlendText);
        gfx.setColor(colorScaleRGB(kGroupNumberColour, opacity));
        // The number sits near the middle of the upper edge, 10 pixels above it; the two developer
        // variables shift it.
        gfx.drawText(number, (l + r) / 2 + tx - 5, t + ty - 10);
        // The text effect stays on in the engine until it is cleared, and would otherwise reach
        // later drawing.
        gfx.setPureGfxEffect(0, 0);
    }
}

}  // namespace

uint32_t infoBarBorderColour(float ratio)
{
    // A ratio of 0.7 gives grey, 0.5 dark yellow and 0.2 dark red.
    if (ratio >= kHighShare)
        return kGrey;
    return ratio >= kLowShare ? kDarkYellow : kDarkRed;
}

uint32_t infoBarFillColour(float ratio)
{
    // Clamped first, so an object above its maximum is coloured like a full one.
    return blendARGB(kDarkRed, kDarkGreen, std::clamp(ratio, 0.0f, 1.0f));
}

int32_t infoBarHeight(int32_t width)
{
    // An eighth of the width, at most 7: width 40 gives 5 and width 80 gives 7.
    return std::min(width / 8, 7);
}

// Draws the background, its outline, the fill, an optional second piece and an optional label, and
// returns the y for the next bar. Without a label, y 100 and h 4 give a frame from 98 to 105 and a
// return of 107, so the next frame starts at 105, right where this one ends.
int32_t drawInfoBar(CGfxEngine& gfx, const CFont* font, const InfoBarStyle& style, int32_t h, int32_t x, int32_t y,
                    int32_t w)
{
    const uint32_t frame = colorScaleRGB(style.frameColour, style.brightness);
    const uint32_t border = colorScaleRGB(style.borderColour, style.brightness);
    const uint32_t fillColour = colorScaleRGB(style.fillColour, style.brightness);
    const uint32_t second = colorScaleRGB(style.secondColour, style.brightness);
    int32_t top = y - 2;
    int32_t bottom = y + h + 1;
    int32_t labelY = 0;
    // Without a font the label is dropped and the bar keeps its plain size.
    const bool labelled = style.label && font;
    if (labelled) {
        const int32_t line = font->getLineHeight();
        // The background grows on the label's side to hold the text. Below, with line height 10, y
        // 100 and h 4, the bottom moves to 114 and the next bar starts at 116; above, only the top
        // moves and the next bar stays where it would be.
        if (style.labelSide >= 0) {
            bottom = y + h + line;
            labelY = y + h + 1;
        } else {
            top = y - line - 1;
            labelY = y - line + 1;
        }
        gfx.setBlendFx(kBlendGradient);
        if (style.labelSide >= 0)
            gfx.setColors4(frame, frame, 0, 0);
        else
            gfx.setColors4(0, 0, frame, frame);
    } else {
        gfx.setBlendFx(kBlendFill);
        gfx.setColor(frame);
    }
    gfx.drawRect(x - 2, top, x + w + 1, bottom);
    gfx.setBlendFx(kBlendOutline);
    gfx.setColor(border);
    gfx.drawFrame(x - 2, top, x + w + 1, bottom, 0);
    const float fill = std::clamp(style.fill, 0.0f, 1.0f);
    // Whole pixels, rounded down: a width of 50 filled by 0.33 gives 16.
    const int32_t edge = int32_t(float(w) * fill);
    gfx.setColor(fillColour);
    // An empty bar is skipped, because its right end would lie left of its start.
    if (edge > 0)
        gfx.drawRect(x, y, x + edge - 1, y + h - 1);
    // A second colour of 0 means that there is no second piece.
    if (style.secondColour != 0) {
        // The end comes from the sum of both shares and the piece starts at the first one's edge,
        // so rounding leaves no gap: width 40, fill 0.5 and second 0.25 give pixels 20 to 29. The
        // clamp keeps it inside the bar.
        const int32_t end = int32_t(float(w) * std::clamp(fill + style.second, 0.0f, 1.0f));
        gfx.setColor(second);
        if (end > edge)
            gfx.drawRect(x + edge, y, x + end - 1, y + h - 1);
    }
    if (labelled) {
        gfx.setFont(font);
        gfx.setColor(kLabelColour);
        gfx.setPureGfxEffect(GFXFX_SHADOWEDTEXT, 0);
        gfx.setBlendFx(kBlendText);
        // Right-aligned: the text ends at the bar's right end.
        gfx.drawText(style.label, x + w - font->getTextWidth(-1, style.label), labelY);
        gfx.setPureGfxEffect(0, 0);
        if (style.highlight) {
            // The cast and the size test cover a list that is not there, is of another kind or has
            // no entry 5; the bar is then drawn without its marker.
            auto* markers = dynamic_cast<CPureGfxList*>(markerList().getGfx(true));
            if (PUREGFX* marker = markers && markers->size() > 5 ? markers->getAt(5) : nullptr) {
                gfx.setBlendFx(1);
                // Applies to this one sprite; it is put back to 0 afterwards, or later sprites
                // would be shrunk too.
                gfx.setInflate(-5, -5);
                gfx.drawPureGfxAt(marker, x - 6, labelY - 6);
                gfx.setInflate(0, 0);
            }
        }
    }
    return bottom + 2;
}

// The brightness scales the bars and the opacity only the group frames; the brackets use neither.
void drawObjectInfoBars(_OBJECT* object, float opacity, float brightness)
{
    if (!object)
        return;
    CGfxEngine& gfx = objectDrawEngine();
    const CFont* font = smallFont();
    const GameView view = gameShell().view();
    const int32_t type = object->sGroup;
    const float sx = objectMapX(*object) - float(view.left);
    // The point is moved by the type's offset and lifted with the object's height: a height of 100
    // raises it by about 85 pixels.
    const float sy = objectMapY(*object) + float(typeLong(type, kColGeometry, 2)) -
                     float(object->sHeight) / kHeightDivisor - float(view.top);
    const int32_t x = int32_t(sx);
    const int32_t y = int32_t(sy);

    // A bracket width of 0 means that the type has no brackets.
    if (const int32_t bracket = typeLong(type, kColGeometry, 0)) {
        const uint32_t g = uint32_t(std::clamp(GetDevVariable(0) + 64, 0, 255));
        // The product puts the same value into red, green and blue: 64 gives 0xFF404040.
        gfx.setColor(0xFF000000u + g * 0x10101u);
        gfx.setBlendFx(kBlendOutline);
        gfx.setLineWidth(1);
        const int32_t half = bracket / 2;
        const int32_t xl = x - half;
        const int32_t xr = x + half;
        // Each side is a 5-pixel upright with a 5-pixel arm at its top pointing inward.
        gfx.drawLine(xl, y, xl, y - kBracketHeight, 0);
        gfx.drawLine(xl + kBracketHeight, y - kBracketHeight, xl, y - kBracketHeight, 0);
        gfx.drawLine(xr, y, xr, y - kBracketHeight, 0);
        gfx.drawLine(xr - kBracketHeight, y - kBracketHeight, xr, y - kBracketHeight, 0);
    }

    const int32_t w = typeLong(type, kColGeometry, 1);
    const int32_t h = infoBarHeight(w);
    InfoBarStyle style;
    style.brightness = brightness;
    // The style keeps only a pointer to its text, so these buffers are declared beside it and live
    // through all the drawing.
    char label[16];
    char label2[16];
    // Without an energy bar the further bars start at the object's own point.
    int32_t next = y;
    if (object->sMaxEnergy != 0 && w != 0) {
        const float maxEnergy = float(do_obj_getMaxEnergy(object));
        const float ratio = object->sEnergy == 0 ? 0.0f : share(float(object->sEnergy), maxEnergy);
        float trail = 0.0f;
        // The displayed energy can be above the real one; the difference becomes a white piece
        // behind the fill. With 80 displayed, 60 real and a maximum of 100, the fill is 0.6 and
        // the piece 0.2. A displayed value at or below the real one gives none.
        if (object->sDisplayedEnergy > object->sEnergy)
            trail = share(float(std::max(1, object->sDisplayedEnergy - object->sEnergy)), maxEnergy);
        // Class 1 takes the other branch: a bar 4 high in the type's own colour, with the energy
        // as a number below it.
        if (getTypeClass(type) != 1) {
            style.label = nullptr;
            style.labelSide = 1;
            style.highlight = false;
            const int32_t members = do_obj_getColCount(object, 0);
            // Types that list the member bar show, for example, "3/8" above the energy bar, but
            // only while they have members.
            if (listsValue(type, kColBarKinds, kBarKindMembers) && members > 0) {
                std::snprintf(label, sizeof label, "%d/%d", members, typeLong(type, kColCapacity));
                style.label = label;
                style.labelSide = -1;
                style.highlight = anyMemberIsSpecial(*object);
            }
            style.borderColour = infoBarBorderColour(ratio);
            style.fillColour = infoBarFillColour(ratio);
            style.fill = ratio;
            style.secondColour = trail > 0.0f ? 0xFFFFFFFFu : 0u;
            style.second = trail;
            next = drawInfoBar(gfx, font, style, h, x - w / 2, y - h / 2, w);
            // Cleared after use, or a labelled bar further down would get the marker as well.
            style.highlight = false;
        } else {
            std::snprintf(label, sizeof label, "%d", int32_t(object->sEnergy));
            style.label = label;
            style.labelSide = 1;
            style.borderColour = kGrey;
            style.fillColour = uint32_t(typeLong(type, kColFieldBarColour));
            style.fill = ratio;
            style.secondColour = 0;
            next = drawInfoBar(gfx, font, style, 4, x - w / 2, y, w);
        }
    }

    if (getRelationToLocalPlayer(object, false) == 1) {
        // Resets what the energy bar left in the style; its white piece and its label would
        // otherwise show up in the bars below.
        style.borderColour = kGrey;
        style.secondColour = 0;
        style.label = nullptr;
        style.labelSide = 1;
        // Draws one bar at the running position and moves that position on, so the order of the
        // calls is the order on screen. The label is cleared after each bar and has to be set
        // again for the next one that needs it.
        const auto bar = [&](int32_t height, uint32_t colour, float fraction) {
            style.fillColour = colour;
            style.fill = std::clamp(fraction, 0.0f, 1.0f);
            next = drawInfoBar(gfx, font, style, height, x - w / 2, next, w);
            style.label = nullptr;
        };
        if (object->fProgress > 0.0f)
            bar(4, kGrey, object->fProgress);
        // An object still being built shows its construction here and no reload bar; the two never
        // appear together.
        const float built = do_obj_getBuildRatio(object);
        if (built < 1.0f) {
            bar(4, kGrey, built);
        } else if (typeLong(object->sWeaponType, kColWeaponBar) != 0) {
            const int32_t reload = getWeaponReloadTime(*object);
            // A reload time of 0 shows a full bar.
            bar(2, kReloadColour, reload > 0 ? share(float(object->lReloadElapsed), float(reload)) : 1.0f);
        }
        if (listsValue(type, kColBarKinds, kBarKindParent)) {
            // Shows the parent's energy in the colour of the parent's resource kind; a parent that
            // no longer lives gives no bar.
            if (const _OBJECT* parent = getRefObjectLive(object->parentRef)) {
                std::snprintf(label2, sizeof label2, "%d", int32_t(parent->sEnergy));
                style.label = label2;
                bar(4, resourceColour(typeLong(parent->sGroup, kColResourceKind)),
                    share(float(parent->sEnergy), float(do_obj_getMaxEnergy(parent))));
            }
        }
        // Each kind that is carried gets its own thin bar, measured against the same total
        // capacity: 25 of 100 fills a quarter.
        if (listsValue(type, kColBarKinds, kBarKindLoad)) {
            const float capacity = float(typeLong(type, kColCapacity));
            for (int32_t kind = 0; kind < kExtractorLoadKinds; ++kind) {
                const int16_t amount = extractorLoad(*object, kind);
                if (amount == 0)
                    continue;
                // A capacity of 0 shows the bar full.
                bar(2, resourceColour(kind), capacity > 0.0f ? share(float(amount), capacity) : 1.0f);
            }
        }
    }

    if (opacity > 0.0f) {
        // Of a squad only the first member draws the frames.
        const std::vector<_OBJECT*> members = squadMembersOrSelf(object);
        // An empty member list lets the object draw the frames for itself.
        if (members.empty() || members.front() == object)
            drawGroupFrames(gfx, *object, opacity, view);
    }
}

int32_t getLastSelectionTime()
{
    return selectionState().lastChangeTime;
}

void forgetInfoBarSprites()
{
    CResString& list = markerList();
    // The list is taken out of its owner, if it has one, before the string itself is reset; the
    // reset runs in either case.
    if (list.owner())
        list.owner()->remove(&list);
    list.reset();
}

}  // namespace zq
