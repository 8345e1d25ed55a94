// The object debug overlay and the text block of an object's state.
#include "objects/drawing/objectdebug.h"

#include "behaviour/developer/devvariables.h"
#include "behaviour/economy/cargovalue.h"
#include "behaviour/economy/extractor.h"
#include "behaviour/party/party.h"
#include "behaviour/state/referencevectors.h"
#include "behaviour/weapons/probeobjects.h"
#include "commands/gameshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/sessions.h"
#include "gfx/draw/drawutils.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/standardfonts.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "movement/pathdebug.h"
#include "movement/routeserver.h"
#include "objects/drawing/objectgfx.h"
#include "objects/interface/objectcalls.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/buildlist.h"
#include "objects/orders/commandlists.h"
#include "objects/placed/opstable.h"
#include "objects/processing/modeswitch.h"
#include "objects/queries/objectpicking.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectvector.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/itemdb/idstring.h"
#include "zqgen_lib/text/textformat.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zq {

namespace {

constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int16_t kShadeBlend = 0x70;
constexpr int16_t kPlainBlend = 0;
constexpr uint32_t kThreadTextEffect = 0x10000000;
// Divides an object's height to get the upward shift of its weapon points on screen.
constexpr float kHeightToScreen = 1.176f;
constexpr int32_t kDirectionLine = 48;

// A pick with every class (515 on) or only what a player could pick.
constexpr int32_t kPickAll = 3;
constexpr int32_t kPickPlayer = 1;

// Turns map positions into screen positions for the drawing helpers below. The fraction is cut
// before the view origin is taken off, so a point at 100.9 with the view at 30 lands on 70 and
// does not jitter against its neighbours while the view moves.
struct Screen {
    int32_t left = 0;
    int32_t top = 0;
    int32_t x(float mapX) const { return int32_t(mapX) - left; }
    int32_t y(float mapY) const { return int32_t(mapY) - top; }
};

void outline(CGfxEngine& gfx, int32_t x, int32_t y, int32_t r, uint32_t colour)
{
    gfx.setColor(colour);
    // r is the distance from the centre to each side, so a radius of 1 spans x - 1 to x + 1.
    gfx.drawFrame(x - r, y - r, x + r, y + r, 0);
}

void square(CGfxEngine& gfx, int32_t x, int32_t y, int32_t r, uint32_t colour)
{
    gfx.setColor(colour);
    gfx.drawRect(x - r, y - r, x + r, y + r);
}

void line(CGfxEngine& gfx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width = 1)
{
    gfx.setColor(colour);
    gfx.setLineWidth(width);
    gfx.drawLine(x1, y1, x2, y2, 0);
    // The helpers and direct engine calls that follow count on a width of 1, so a wider line puts
    // it back.
    if (width != 1)
        gfx.setLineWidth(1);
}

// The object the opsid map names for the key, without dropping a stale entry (the overlay only reads).
const _OBJECT* opsIdObject(int32_t key)
{
    const _OBJECT* found = objectWorld().opsIds.peek(key);
    return found;
}

// Position of the command in the object's list; -1 when it is not there.
int32_t cmdPosition(const _OBJECT& object, uint32_t handle)
{
    const _CMDLISTHEADER* list = cmdListOf(&object);
    int32_t index = 0;
    // Follows the hNext handles from the head of the list. A missing list, or a handle that no
    // longer leads to a command, ends the walk with -1, and the cap on index stops a list that
    // loops back on itself.
    for (uint32_t h = list ? list->hFirst : 0; h && index < 0x10000; ++index) {
        if (h == handle)
            return index;
        const _GROUPCMD* cmd = groupCmdOf(h);
        h = cmd ? cmd->hNext : 0;
    }
    return -1;
}

const char* typeNameOf(int32_t type)
{
    const CIdString* names = objectTypeNames();
    const char* name = names ? names->getName(type) : nullptr;
    // Never returns null, because the result goes straight into a %s format.
    return name ? name : "?";
}

// Writes no closing ';'. The append helpers depend on their order: appendWeaponAndKey therefore
// starts its entries with ';', appendParties closes with one, and the two after it end their
// entries with ';'. Moving a helper would run entries together or leave blank ones.
void appendHeader(std::string& out, const _OBJECT& o, const ObjectDebugRole& role)
{
    const int32_t x = int32_t(objectMapX(o));
    const int32_t y = int32_t(objectMapY(o));
    // The client form adds the host's object number and the client number mapped to it, so that a
    // mismatch with sObjNr can be seen.
    if (role.client)
        out += formatText("\\BsObjNr: %d (PT%d) (pos: %d/%d);\\BsHostObjNr: %d;\\gClientObjNrs[sHostObjNr]: %d;"
                         "\\bsDDWanted: %d;\\bsADWanted: %d",
                         o.sObjNr, o.sParty, x, y, o.sHostObjNr, role.clientObjNr, o.sDriveDirectionWanted,
                         o.sAimDirectionWanted);
    else
        out += formatText("\\BsObjNr: %d (PT%d) (pos: %d/%d);\\bsDDWanted: %d;\\bsADWanted: %d", o.sObjNr, o.sParty, x,
                         y, o.sDriveDirectionWanted, o.sAimDirectionWanted);
}

void appendWeaponAndKey(std::string& out, const _OBJECT& o)
{
    if (o.sGroup == 3 || o.sGroup == 324)
        out += do_extractor_isLinked(&o) ? ";\\gAUTOHARVEST ON" : ";\\Rautoharvest off";
    const int32_t reload = getWeaponReloadTime(o);
    // A reload time of 0 skips the whole entry, which also keeps the division below from dividing
    // by zero.
    if (reload != 0) {
        if (o.lObjAttribs2 & (1u << 13))
            out += formatText(";\\R%d: LOADED / %d", o.lReloadAccumulator, o.sBurstShotIndex);
        else
            out += formatText(";%d %% / %d", int32_t(int64_t(o.lReloadAccumulator) * 100 / reload), o.sBurstShotIndex);
    }
    // Looks the object up by its own key. The number printed should equal the sObjNr in the
    // header; a different one means that the map leads to another object.
    if (const _OBJECT* keyed = opsIdObject(o.sOpsId))
        out += formatText(";\\goid: %d, uid: %d, oid->getObject()->sObjNr:%d", o.sOpsId, o.lUniqueId, keyed->sObjNr);
    else
        out += formatText(";\\goid: %d, uid: %d;\\roid->getObject()->sObjNr: OUCH, not there !!!", o.sOpsId,
                         o.lUniqueId);
    // A target reference that no longer resolves leaves the entry out.
    if (const _OBJECT* target = getRefObject(o.orderTarget))
        out += formatText(";\\Rtarget: oid: %d", target->sOpsId);
    out += formatText(";\\rspeeds: n: %.2f, gpeboost: %.2f", double(o.fWantedSpeed), double(o.fGpeSpeedFactor));
    const GpeTable gpe = loadGpeTable(o);
    // Walks the table from its last entry to its first and adds a line for each match, so two
    // build entries show twice. Keys other than 8, 13 and 14 are passed over.
    for (int32_t i = kGpeEntries - 1; i >= 0; --i) {
        if (gpe[size_t(i)].cKey == 13 || gpe[size_t(i)].cKey == 14)
            out += ";in BUILD";
        else if (gpe[size_t(i)].cKey == 8)
            out += ";gpe speedboost";
    }
}

void appendParties(std::string& out, const _OBJECT& o)
{
    out += ";\\BVISIBLE FOR:";
    for (int32_t party = 1; party <= 8; ++party) {
        // Visibility is listed for active parties only, while the list below shows any party with
        // a nonzero alert value, active or not. Index 0 is skipped in both.
        if (g_parties[party].bActive && o.partyVisibility[party])
            out += formatText("%d,", party);
    }
    out += ";;\\BHEARABLE FOR:";
    for (int32_t party = 1; party <= 8; ++party) {
        if (o.sAlert[party] != 0)
            out += formatText("%d,", party);
    }
    out += ";";
}

void appendCommandState(std::string& out, const _OBJECT& o)
{
    if (o.lObjAttribs3 & (1u << 23))
        out += "\\bATTR3_INVISIBLEFORFOE;";
    if (o.lObjAttribs3 & (1u << 14))
        out += "\\bATTR3_AIMING_ON_PLAYERSPARTY;";
    if (o.sLocalLinkCount != 0)
        out += formatText("\\bsAimedOnByPP: %d;", o.sLocalLinkCount);
    if (const _GROUPCMD* current = currentCmdOf(&o)) {
        const char* name = groupCmdName(current->sCode);
        // Shows the position in the list and the name. The position is -1 when the current command
        // is not in the object's own list.
        out += formatText("\\b%d:%s;", cmdPosition(o, o.hCurrentCmd), name ? name : "???");
    }
    // States without a name are left out, here and for the next state.
    if (const char* state = gameShell().commandName(o.sState))
        out += formatText("\\B%s;", state);
    if (const char* next = gameShell().commandName(o.sNextState))
        out += formatText("\\b%s;", next);
    out += formatText("cg: fcol:%d,frow:%d;", o.sFormationX, o.sFormationY);
    // Indexed by the value of modeSwitchStep, so the order of the entries matters. The null
    // entries, 0 and 4, print nothing, and the range test below must come before the lookup.
    static const char* const kSwitchSteps[] = {nullptr,
                                               "\\gAMS: ams_init;",
                                               "\\gAMS: ams_waittoswitch;",
                                               "\\gAMS: ams_changedirections;",
                                               nullptr,
                                               "\\gAMS: ams_waitforgroup;",
                                               "\\gAMS: ams_finishgroup;"};
    const int32_t step = modeSwitchStep(o);
    if (step >= 0 && step <= 6 && kSwitchSteps[step])
        out += kSwitchSteps[step];
    const _OBJEXT* ext = objExtOf(&o);
    // An object without an extension record shows zero flags.
    out += formatText("\\gCGA: 0x%08X;", ext ? ext->lFlags : 0u);
}

void appendFlagsAndWork(std::string& out, const _OBJECT& o)
{
    if (o.lObjAttribs2 & (1u << 5))
        out += "completed all commands;";
    if (o.lObjAttribs2 & (1u << 8))
        out += "patrol;";
    if (o.lObjAttribs2 & (1u << 0))
        out += "ignore invulnerables;";
    if (o.lObjAttribs2 & (1u << 15))
        out += "freeze group interaction;";
    if (o.lObjAttribs3 & (1u << 12))
        out += "\\rbrakingForOtherObject;";
    if (o.lObjAttribs3 & (1u << 11))
        out += "\\rbrakingForRoute;";
    if (o.lObjAttribs3 & (1u << 5))
        out += "\\raimPositionLocked;";
    out += formatText("astate: %d, ddir: %d, adir: %d;animFrames: %d %d %d;", o.sAnimState, o.sDriveDirection,
                     o.sAimDirection, o.sAnimFrames[0], o.sAnimFrames[1], o.sAnimFrames[2]);
    const _BUILDLIST* builds = buildListOf(&o);
    const int32_t cargo = do_obj_getCargoValue(&o);
    // Either a build list or a nonzero cargo value is enough to show the section, so builds can
    // still be null in the loop below.
    if (!builds && cargo == 0)
        return;
    out += "units2build:;";
    // A type of 0 ends the list early; a full list has no such end mark and stops at
    // kBuildListEntries.
    for (int32_t i = 0; builds && i < kBuildListEntries && builds->sTypes[i] != 0; ++i)
        out += formatText("n:%d gr:%s un:%d;", builds->lTags[i], typeNameOf(builds->sTypes[i]), builds->sCounts[i]);
    out += formatText("workload: %d s;", cargo);
}

// The first selected object the local player holds (the probe readings are for it).
_OBJECT* firstSelected(CObjectWorld& world)
{
    _OBJECT* first = nullptr;
    // The callback returns 0 even after a hit, so the test on first is what keeps a later object
    // from replacing the earliest one. Deleted objects still in the list are passed over.
    forEachObjectPtr(&world.lockList, [&first](_OBJECT* object) {
        if (!first && object && !object->bDeleted)
            first = object;
        return 0;
    });
    return first;
}

void drawModeMarks(CGfxEngine& gfx, const Screen& s, const _OBJECT& o, int32_t mode, const _OBJECT* selected)
{
    const int32_t x = s.x(objectMapX(o));
    const int32_t y = s.y(objectMapY(o));
    if (o.lObjAttribs4 & 1u)
        drawTextBox(x, y, "A", 0);
    gfx.setBlendFx(kPlainBlend);
    if (o.bSelectable == 0) {
        // The shade blend is for the filled square only; it goes back to plain before the frame so
        // that the frame and the marks after it are drawn normally.
        gfx.setBlendFx(kShadeBlend);
        square(gfx, x, y, 5, kGrey);
        gfx.setBlendFx(kPlainBlend);
        outline(gfx, x, y, 5, kGrey);
    }
    square(gfx, x, y, 1, kRed);
    // The move target (green) and route point (blue) are already whole map coordinates, so only
    // the view origin is taken off.
    outline(gfx, o.sMoveTargetX - s.left, o.sMoveTargetY - s.top, 1, kGreen);
    outline(gfx, o.sRouteX - s.left, o.sRouteY - s.top, 1, kBlue);
    // Shows how far the draw bias shifts the object's layer, as a vertical line of that length.
    if (o.sDrawBias != 0)
        line(gfx, x, y, x, y + o.sDrawBias, 0xFF808000);
    // The reading depends on the group of the selected unit and on whether it has a height above
    // 0, so without a selection there is nothing to show. It appears in mode 1 only.
    if (mode == 1 && (o.lObjAttribs4 & kAttr4Probe) && selected) {
        const float damage = do_probe_getDamageReceived(&o, selected->sGroup, selected->sHeight > 0);
        if (damage != 0.0f) {
            gfx.setColor(0xFF800000);
            // The radius stops at 80 so that a high reading does not cover the screen, while the
            // text keeps the true value: 125.5 draws radius 80 and prints 125.50.
            gfx.drawCircleFilled(x, y, int32_t(std::min(damage, 80.0f)), 4, 1.0f);
            gfx.setColor(kWhite);
            gfx.drawText(formatText("%.2f", double(damage)).c_str(), x, y);
        }
    }
}

void drawPath(CGfxEngine& gfx, const Screen& s, const _OBJECT& o)
{
    const std::vector<_vector2D> points = pathPointList(o);
    // Must come before points[0] and before the clamp below, whose upper bound would be -1 for an
    // empty list.
    if (points.empty())
        return;
    gfx.setBlendFx(kPlainBlend);
    square(gfx, s.x(points[0].x), s.y(points[0].y), 3, 0xFF4040FF);
    drawPathDebug(o);
    const int32_t mx = s.x(objectMapX(o));
    const int32_t my = s.y(objectMapY(o));
    // Set once for the object's own dot and for the point dots in the loop below, which draw
    // rectangles without choosing a colour.
    gfx.setColor(kWhite);
    gfx.drawRect(mx, my, mx, my);
    // Steps back one from sPathIndex and stays inside the list: with five points, index 0 gives 0,
    // index 3 gives 2 and index 9 gives 4. Dots go up to this point, while the lines below cover
    // the whole path.
    const int32_t current = std::clamp<int32_t>(o.sPathIndex - 1, 0, int32_t(points.size()) - 1);
    for (int32_t i = 0; i <= current; ++i)
        gfx.drawRect(s.x(points[size_t(i)].x), s.y(points[size_t(i)].y), s.x(points[size_t(i)].x),
                     s.y(points[size_t(i)].y));
    for (size_t i = 1; i < points.size(); ++i)
        line(gfx, s.x(points[i - 1].x), s.y(points[i - 1].y), s.x(points[i].x), s.y(points[i].y), 0xFF202080);
    // Ties the object to its current path point, so a large distance from the path stands out.
    line(gfx, mx, my, s.x(points[size_t(current)].x), s.y(points[size_t(current)].y), 0xFF202080);
}

void drawWeaponPoints(CGfxEngine& gfx, const Screen& s, const _OBJECT& o)
{
    const TypePoints points = objectGfxPoints(o);
    // A height of 20 raises the points by about 17 pixels, which puts them on the object as it is
    // drawn above the ground.
    const float lift = float(o.sHeight) / kHeightToScreen;
    for (int32_t i = 0; i < (points.empty() ? 0 : points.count); ++i) {
        const int32_t px = s.x(gfxPointMapX(i, o.sAimDirection, o));
        const int32_t py = s.y(gfxPointMapY(i, o.sAimDirection, o) - lift);
        // Each step adds 8 to the green channel, so the points can be told apart by index:
        // 0xFFFF0000, 0xFFFF0800, 0xFFFF1000.
        outline(gfx, px, py, 1, kRed + uint32_t(i) * 0x800u);
    }
    const int32_t x = s.x(objectMapX(o));
    const int32_t y = s.y(objectMapY(o));
    const auto towards = [&](int32_t direction, uint32_t colour) {
        // The remainder of a negative number is negative in C++, so 32 is added before the second
        // one. -1 becomes 31 and 35 becomes 3, which stay inside the direction tables.
        const int32_t d = ((direction % 32) + 32) % 32;
        line(gfx, x, y, x + int32_t(dirX32[d] * kDirectionLine), y + int32_t(dirY32[d] * kDirectionLine), colour);
    };
    towards(o.sDriveDirection, 0xFF008000);
    // Drawn after the darker drive line, so when both directions agree the aim line is the one
    // that shows.
    towards(o.sAimDirection, kGreen);
}

// Each gfx point at the drive direction, tied to where the aim direction turns it.
void drawGfxPoints(CGfxEngine& gfx, const Screen& s, const _OBJECT& o)
{
    const TypePoints points = objectGfxPoints(o);
    for (int32_t i = 0; i < (points.empty() ? 0 : points.count); ++i) {
        // Taken without the height shift used in drawWeaponPoints, so these marks lie at ground
        // level for a raised object.
        const int32_t px = s.x(gfxPointMapX(i, o.sDriveDirection, o));
        const int32_t py = s.y(gfxPointMapY(i, o.sDriveDirection, o));
        const int32_t qx = s.x(gfxPointMapX(i, o.sAimDirection, o));
        const int32_t qy = s.y(gfxPointMapY(i, o.sAimDirection, o));
        outline(gfx, px, py, 3, 0xFFFFFF00);
        square(gfx, px, py, 2, kRed);
        line(gfx, px, py, qx, qy, 0xFFFFFF00);
    }
}

void drawReferenceLines(CGfxEngine& gfx, const Screen& s, const _OBJECT& o)
{
    const int32_t x = s.x(objectMapX(o));
    const int32_t y = s.y(objectMapY(o));
    const auto toRef = [&](const _REFOBJ& ref, uint32_t colour, int32_t width) {
        const _OBJECT* other = getRefObject(ref);
        // References to objects that are gone draw nothing, so the callers below can pass any
        // reference unchecked.
        if (!other)
            return;
        const int32_t ox = s.x(objectMapX(*other));
        const int32_t oy = s.y(objectMapY(*other));
        line(gfx, x, y, ox, oy, colour, width);
        outline(gfx, ox, oy, 4, colour);
    };
    // Width 3 sets the order target apart from the current target, which keeps a thin line. When
    // both name the same object, the thin line lies inside the wide one.
    toRef(o.orderTarget, 0xFF404040, 3);
    toRef(o.targetObject, 0xFF800000, 1);
    toRef(o.extractorRefs[kExtractorLastResource], 0xFF800080, 3);
    toRef(o.extractorRefs[kExtractorLastStation], 0xFF800080, 3);
    for (int32_t vector = 0; vector < 3; ++vector) {
        // A vector the object does not have comes back as null and is skipped.
        if (const CObjectVector* members = do_obj_getCol(&o, vector)) {
            for (const _REFOBJ& ref : members->entries())
                toRef(ref, 0xFF808000, 1);
        }
    }
}

}  // namespace

ObjectDebugRole currentObjectDebugRole(const _OBJECT& object)
{
    ObjectDebugRole role;
    // A machine that is both host and client counts as host, because its object numbers are the
    // host's own and need no mapping.
    role.client = css_isClient() && !css_isHost();
    // A negative host number has nothing to look up, so clientObjNr then keeps its default.
    if (role.client && object.sHostObjNr >= 0)
        role.clientObjNr = netmsgLayer().dispatcher().mappedObject(object.sHostObjNr);
    return role;
}

// Depends only on the object, the world's tables and the role handed in, so the client form can be
// produced without being a client.
std::string objectDebugBlock(const _OBJECT& object, const ObjectDebugRole& role)
{
    std::string out;
    appendHeader(out, object, role);
    appendWeaponAndKey(out, object);
    appendParties(out, object);
    appendCommandState(out, object);
    appendFlagsAndWork(out, object);
    return out;
}

bool objectDebugActive()
{
    // Has to name each switch that objectDebugText acts on. That function returns at once when
    // this is false, so a switch left out here would do nothing when set alone.
    const DevVariables& v = g_devVars;
    return v.shapeTest != 0 || v.threadLocks || v.objectDumps || v.objectText || v.pathOverlay || v.weaponPoints ||
           v.gfxPoints || v.referenceLines;
}

void objectDebugText()
{
    objectDebugText(g_gfxEngine);
}

void objectDebugText(CGfxEngine& gfx)
{
    if (!objectDebugActive())
        return;
    const DevVariables& v = g_devVars;
    const GameView view = gameShell().view();
    const Screen s{view.left, view.top};
    // The view origin is added to turn the mouse position into a map point. With a shape test on,
    // the pick also reaches objects a player could not pick.
    _OBJECT* picked = pickObjectAt(gameShell().mouseScreenX() + view.left, gameShell().mouseScreenY() + view.top,
                                   v.shapeTest != 0 ? kPickAll : kPickPlayer);
    // Remembered so that the font can be put back at the end. If the system font is missing, the
    // text is drawn in the current one.
    const CFont* previousFont = gfx.font();
    if (CFont* font = gameFont("fnt_system"))
        gfx.setFont(font);
    CObjectWorld& world = objectWorld();
    const _OBJECT* selected = firstSelected(world);
    forEachObjectPtr(&world.drawList, [&](_OBJECT* object) {
        // Deleted objects can still be in the draw list, and those without a draw handle have
        // nothing on screen to mark.
        if (!object || object->bDeleted || !object->hDraw)
            return 0;
        const _OBJECT& o = *object;
        // Mode 2 marks every object that gets here, mode 1 only those whose class is not 0.
        if (v.shapeTest == 2 || (v.shapeTest == 1 && objectClass(&o) != 0))
            drawModeMarks(gfx, s, o, v.shapeTest, selected);
        if (v.threadLocks && o.lLockedForThreadId != 0) {
            gfx.setColor(kWhite);
            gfx.setPureGfxEffect(kThreadTextEffect, 0);
            gfx.drawText(formatText("%d", o.lLockedForThreadId).c_str(), s.x(objectMapX(o)), s.y(objectMapY(o)));
            // Cleared straight away, or the effect would carry over to later drawing.
            gfx.setPureGfxEffect(0, 0);
        }
        // Route, text and path are limited to selected objects and the one under the mouse; shown
        // for the whole list they would cover each other.
        if (o.bSelected || object == picked) {
            if (v.objectDumps)
                drawRouteRequests(gfx, o);
            if (v.objectText)
                drawTextBox(s.x(o.fSubX), s.y(o.fSubY) - 10,
                            objectDebugBlock(o, currentObjectDebugRole(o)).c_str(), 0);
            if (v.pathOverlay)
                drawPath(gfx, s, o);
        }
        // These marks need no selection: they appear on any selectable object and on probes, which
        // pass even when they cannot be selected.
        if (o.bSelectable || (o.lObjAttribs4 & kAttr4Probe)) {
            if (v.weaponPoints)
                drawWeaponPoints(gfx, s, o);
            if (v.gfxPoints)
                drawGfxPoints(gfx, s, o);
            if (v.referenceLines)
                drawReferenceLines(gfx, s, o);
        }
        return 0;
    });
    // The marks above change blend and font, so both are settled here for whatever is drawn next.
    gfx.setBlendFx(kPlainBlend);
    if (gfx.font() != previousFont)
        gfx.setFont(previousFont);
}

void drawRouteRequests(CGfxEngine& gfx, const _OBJECT& object)
{
    const GameView view = gameShell().view();
    CRouteServer& server = routeServer();
    // Lives outside the loop because each drawn step starts where the last one ended. It stays
    // empty until a start is known.
    std::optional<std::pair<int32_t, int32_t>> current;
    int32_t number = 0;
    for (const _ROUTESTEP& step : server.queue()) {
        // Both the number and the unique id must match, so steps queued for an earlier object with
        // the same number are not taken for this one.
        if (step.owner.sObjNr != object.sObjNr || step.owner.lUniqueId != object.lUniqueId)
            continue;
        switch (step.command >> 11) {
        case 3:
            current = {{step.first(), step.second()}};
            break;
        case 16: {
            const std::vector<_vector2D> points = pathPointList(object);
            // Starts from the first path point while the object is following a path, otherwise
            // from where it stands.
            if (object.sPathIndex > 0 && !points.empty())
                current = {{int32_t(points[0].x), int32_t(points[0].y)}};
            else
                current = {{int32_t(objectMapX(object)), int32_t(objectMapY(object))}};
            break;
        }
        case 4: {
            uint32_t colour = 0xFF800000;
            // With no start queued before it, the line begins at the server's own start point.
            // Grey tells this case from a start found in the queue.
            if (!current) {
                current = {{server.startX(), server.startY()}};
                colour = kGrey;
            }
            const int32_t x = current->first - view.left;
            const int32_t y = current->second - view.top;
            outline(gfx, x, y, 2, colour);
            line(gfx, x, y, step.first() - view.left, step.second() - view.top, colour);
            gfx.drawText(formatText("%d", number).c_str(), x + 5, y + 5);
            current = {{step.first(), step.second()}};
            // Counts drawn lines only, so the labels run without gaps whatever other steps lie
            // between them.
            ++number;
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace zq
