// The info texts of units, buildings and buyable items in frame-layout markup.
#include "hud/objectinfotext.h"

#include "behaviour/combat/energy.h"
#include "behaviour/combat/regeneration.h"
#include "behaviour/economy/price.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/orders/objectactions.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/squads/squadleader.h"
#include "behaviour/squads/squads.h"
#include "behaviour/weapons/weaponfigures.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/session/localparty.h"
#include "hud/hudcontext.h"
#include "objects/records/gpetable.h"
#include "objects/records/objext.h"
#include "zqgen_lib/geometry/saturate.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/textitemdb.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zq {

namespace {

// Item-database columns read here.
constexpr int16_t kColPrimaryWeapon = 3;
constexpr int16_t kColSquadSize = 27;
constexpr int16_t kColSupplyUse = 29;
constexpr int16_t kColStorageCap = 117;
constexpr int16_t kColWeaponSymbol = 138;
constexpr int16_t kColAttackKind = 144;
constexpr int16_t kColSecondWeapon = 153;
constexpr int16_t kColArmourClass = 467;
constexpr int16_t kColUnitClass = 468;
constexpr int16_t kColFireMode = 469;
constexpr int16_t kColAntiArmour = 470;
constexpr int16_t kColSuppressive = 471;
constexpr int16_t kColTargetsGround = 472;
constexpr int16_t kColSplash = 473;
constexpr int16_t kColAntiAir = 474;
constexpr int16_t kColIndirect = 475;
constexpr int16_t kColTargetsAir = 476;
// Added to a symbol number to give the cell in text row 0: symbol 90 has its texts in cell 890.
constexpr int16_t kColSymbolTexts = 800;

// The state-symbol bits of the extension record's flags.
constexpr uint32_t kExtShieldBit = 0x20000;
constexpr uint32_t kExtCloakBit = 0x40000;
constexpr uint32_t kExtBoostBit = 0x80000;
constexpr uint32_t kExtReadyBit = 0x8;
// The effect kind that shows the repair symbol.
constexpr int8_t kRepairEffectKind = -125;

// Fills the pattern into a fixed buffer, so the result holds at most 1023 characters; vsnprintf
// cuts what is longer, closing tags at the end of the pattern included. The arguments must match
// the pattern's conversions in type and order, since they pass through a variable argument list.
std::string format(const char* pattern, ...)
{
    char text[1024];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// A row number read from the database: out of range reads as none (0).
int16_t asRow(int32_t value)
{
    // Rows are int16_t, so a plain cast would turn 40000 into a negative row; here it becomes 0
    // instead.
    return value > 0 && value <= 32767 ? int16_t(value) : 0;
}

// Reads one value of a type's row. A type outside 1..32767 is not refused but read as row 0, so
// the answer is then whatever row 0 holds in that column.
int32_t typeLong(int32_t type, int16_t column, int16_t n = 0)
{
    return g_itemDb.getLong(asRow(type), column, n);
}

// Follows the type's weapon column to the row of the weapon itself. The answer 0 means no weapon
// and covers an empty column, a value outside the row range and a slot other than 0 or 1; the
// callers test for it before they read weapon columns.
int32_t weaponTypeOf(int32_t type, int32_t slot)
{
    if (slot == 0)
        return asRow(typeLong(type, kColPrimaryWeapon));
    if (slot == 1)
        return asRow(typeLong(type, kColSecondWeapon));
    return 0;
}

std::string iconCode(int32_t icon)
{
    return format("[i:%d]", icon);
}

const _OBJEXT* extOf(const _OBJECT* object)
{
    return objExtOf(object);
}

// Looks for the repair key in the extension record's effect table; an object without an extension
// record has none.
bool hasRepairEffect(const _OBJEXT* ext)
{
    if (!ext)
        return false;
    GpeTable table;
    // The table is copied as raw bytes, so the two sizes must agree; a changed record layout stops
    // the build here instead of copying too much or too little.
    static_assert(sizeof(table) == sizeof(ext->gpeTable));
    std::memcpy(table.data(), ext->gpeTable, sizeof table);
    // The cast to int8_t lets the key byte 0x83 compare equal to -125 whether or not the field's
    // own type is signed.
    return std::any_of(table.begin(), table.end(),
                       [](const _GPEENTRY& e) { return int8_t(e.cKey) == kRepairEffectKind; });
}

// Answers the number shown after a squad leader's name. Followers and objects on their own get 0,
// which ObjectInfoText takes as a sign to write the bare name.
int32_t squadSizeOfLeader(const _OBJECT* object)
{
    const int32_t size = do_squad_getSize(object);
    if (size < 2 || !do_squad_isLeader(object))
        return 0;
    return size;
}

// The row of a stats block: symbol with its tooltip and a right-aligned number.
std::string statsRow(int32_t party, int32_t symbol, const std::string& number)
{
    // One symbol number serves both the tooltip and the icon: symbol 99 for party 2 gives a
    // tooltip reference to 99 and the icon (2 + 10) x 100 + 99 = 1299.
    return format("<sfh><cf tooltip=\"\\%d\">[i:%d]</cf><cf spacing=0 fixwidth=94 align=cr custom=1>%s</cf></sfh>", symbol,
                  PartySymbolIcon(party, symbol), number.c_str());
}

std::string weaponModeCell(int32_t party, int32_t symbol)
{
    return format("<cf spacing=0 tooltip=\"\\%d\">[i:%d,-4]</cf>", symbol, PartySymbolIcon(party, symbol));
}

const char* weaponText(int32_t type, int32_t slot, bool description)
{
    // Each weapon slot owns a pair of texts behind the type's own name (0) and description (1):
    // slot 0 reads 2 for the name and 3 for the description, slot 1 reads 4 and 5.
    return TypeText(kTypeTextRow, type, int16_t(2 + 2 * slot + (description ? 1 : 0)));
}

// The settings hold the colour with alpha in the top byte, while the markup's colour code wants it
// last. Rotating by eight bits converts it: 0xFF80C040 becomes 0x80C040FF.
uint32_t hotkeyColorRgba()
{
    const uint32_t argb = uint32_t(g_itemDb.getLong(kSettingsRow, kSettingsHotkeyColor, 0));
    return (argb << 8) | (argb >> 24);
}

// The resource amounts of a price in the order shown, with their icons.
struct PriceRow {
    float amount;
    // Compared with the amount before rounding; a smaller stock turns the number red.
    float stock;
    int32_t icon;
};

}  // namespace

// The range test comes before the narrowing to int16_t, so a large type number cannot wrap round
// to another type's texts. Type 0 is let through here, unlike in asRow.
const char* TypeText(int16_t row, int32_t type, int16_t k)
{
    if (type < 0 || type > 32767)
        return "";
    return g_tdb.getStringOrEmpty(row, int16_t(type), k);
}

int32_t TypeTextCount(int16_t row, int32_t type)
{
    if (type < 0 || type > 32767)
        return 0;
    return g_tdb.getCount(row, int16_t(type));
}

// Prepares a name typed by a player for use inside markup. Each character that could open a tag or
// code, and each line break, becomes a blank, so the text keeps its length: "<Bob>" turns into "
// Bob ". Null gives an empty string.
std::string MarkupSafeName(const char* name)
{
    // strnlen stops at the slot size less one, so a name that fills its slot without a terminator
    // is not read past that point.
    std::string out(name ? name : "", name ? strnlen(name, kNetPlayerNameSize - 1) : 0);
    for (char& c : out) {
        if (std::strchr("<>[]%", c) || c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

// Searches the session's player slots and takes the first used one that plays the party. Party 0
// and games outside a network give an empty string, and ObjectInfoText then leaves out the name
// line and its separator.
std::string SessionPlayerNameOfParty(int16_t party)
{
    if (!g_hud.networkGame || party == 0)
        return {};
    for (const _NETPLAYER& player : netmsgLayer().session().players) {
        if (player.bSlotUsed && player.sParty == party)
            return MarkupSafeName(player.name.c_str());
    }
    return {};
}

int32_t AttackKindSymbol(int32_t type)
{
    // A lookup and not an offset: 103 gives 22 and 104 gives 21, so the order of the codes is not
    // the order of the symbols.
    switch (typeLong(type, kColAttackKind)) {
    case 102: return 20;
    case 103: return 22;
    case 104: return 21;
    case 105: return 23;
    default: return 0;
    }
}

// Two different cases end in 14: a slot without a weapon, and a weapon whose symbol column holds
// 4. A weapon with an unlisted value gives 0.
int32_t WeaponSymbol(int32_t type, int32_t slot)
{
    const int32_t weapon = weaponTypeOf(type, slot);
    if (!weapon)
        return 14;
    switch (typeLong(weapon, kColWeaponSymbol)) {
    case 0: return 11;
    case 1: return 10;
    case 2: return 12;
    case 3: return 13;
    case 4: return 14;
    default: return 0;
    }
}

int32_t ArmourSymbol(int32_t type)
{
    // The symbols run against the class: 0 gives 32 and 2 gives 30. A column value of 0 is
    // therefore a real class here and not a missing one.
    switch (typeLong(type, kColArmourClass)) {
    case 0: return 32;
    case 1: return 31;
    case 2: return 30;
    default: return 0;
    }
}

int32_t UnitClassSymbol(int32_t type)
{
    switch (typeLong(type, kColUnitClass)) {
    case 0: return 40;
    case 1: return 41;
    case 2: return 42;
    default: return 0;
    }
}

const char* SymbolText(int32_t symbol, int16_t k)
{
    // The upper limit is 32767 less the base column 800, which is 31967, so the sum in the next
    // step still fits an int16_t.
    if (symbol < 0 || symbol > 32767 - kColSymbolTexts)
        return "";
    return g_tdb.getStringOrEmpty(0, int16_t(kColSymbolTexts + symbol), k);
}

// Builds the head of an info panel from left to right: an optional sign, the bar above the name,
// then the state symbols, with the player's name underneath. The frames are opened and closed
// piece by piece across the whole method, so a step that is added or moved must leave the nesting
// balanced on each path.
std::string ObjectInfoText(const _OBJECT* object, int32_t font, bool showBar)
{
    if (!object)
        return {};
    const int32_t party = object->sParty;
    const int32_t type = object->sGroup;
    std::string s = "<sfh><sfv><sfh>";
    if (isTypeItemEnabled(type, object->sParty))
        s += format("<cf spacing=1 align=cc>[i:%d]</cf>", PartySymbolIcon(party, 86));
    s += "<blank/><sfv align=cc>";
    if (showBar) {
        // The bar shows the larger of ratio A and the sum of overflow and ratio B, limited to
        // 0..2. With A 0.5, overflow 0.25 and B 0.5 the value is 0.75, written as e750; the limit
        // of 2 gives e2000. At 0 no bar is written.
        const float v = std::clamp(std::max(do_obj_getExtRatioA(object), do_obj_getExtOverflow(object) + do_obj_getExtRatioB(object)),
                                   0.0f, 2.0f);
        if (v > 0.0f)
            s += format("<blank fixheight=6 custom=e%d/>", truncateToLong(double(v) * 1000.0));
    }
    const char* name = TypeText(kTypeTextRow, type, 0);
    if (const int32_t size = squadSizeOfLeader(object))
        s += format("<cf align=cc spacing=1>[f:%d]%s(x%d)[/f]</cf>", font, name, size);
    else
        s += format("<cf align=cc spacing=1>[f:%d]%s[/f]</cf>", font, name);
    s += "</sfv><blank/>";

    const _OBJEXT* ext = extOf(object);
    // Without an extension record the flags read as 0, so none of the symbols that depend on them
    // can appear as set.
    const uint32_t flags = ext ? ext->lFlags : 0;
    const uint32_t bits = flags & (kExtShieldBit | kExtCloakBit | kExtBoostBit);
    const bool single = do_obj_isCol102OrFlag(object);
    const bool fighting = do_obj_isFighting(object);
    const bool attacked = do_obj_isUnderAttack(object);
    // True when exactly one of the three state bits is set. With two or three of them set, the
    // symbol cell is opened by one of the other conditions.
    const bool oneBit = bits == kExtShieldBit || bits == kExtCloakBit || bits == kExtBoostBit;
    if (single || fighting || attacked || oneBit) {
        s += "<cf spacing=1>";
        if (bits & kExtShieldBit)
            s += iconCode(PartySymbolIcon(party, 81));
        if (bits & kExtBoostBit)
            s += iconCode(PartySymbolIcon(party, 82));
        if (bits & kExtCloakBit)
            s += iconCode(PartySymbolIcon(party, 83));
        // Stands in when none of the three state bits is set. Without the ready bit the icon is
        // 4085, the one PartySymbolIcon would give for party 30, so the symbol does not take the
        // owner's colour.
        if (!bits && single)
            s += iconCode((flags & kExtReadyBit) ? PartySymbolIcon(party, 85) : 4000 + 85);
        if (fighting)
            s += iconCode(PartySymbolIcon(party, 84));
        if (hasRepairEffect(ext))
            s += iconCode(PartySymbolIcon(party, 80));
        s += "</cf>";
    }
    s += "</sfh>";
    // Added after the inner row is closed, so the name becomes a line of its own below the symbols
    // and the type name.
    const std::string player = SessionPlayerNameOfParty(object->sParty);
    if (!player.empty()) {
        s += kInfoSeparator;
        s += format("<cf align=cc custom=0>[c:808080FF][f:0]%s[/f][/c]</cf>", player.c_str());
    }
    s += "</sfv></sfh>";
    return s;
}

// Writes the property symbols in one row and the figures in rows below it. Most of it is read from
// the type's database row; from the object itself come the party, the maximum energy and the squad
// size.
std::string ObjectStatsText(const _OBJECT* object)
{
    if (!object)
        return {};
    const int32_t party = object->sParty;
    const int32_t type = object->sGroup;
    std::string s = "<sfv custom=1 spacing=3><sfh>";
    const int32_t attack = AttackKindSymbol(type);
    const int32_t unitClass = UnitClassSymbol(type);
    const int32_t armour = ArmourSymbol(type);
    s += format("<cf tooltip=\"\\%d\">[i:%d]</cf>", attack, PartySymbolIcon(party, attack));
    s += "<blank fixwidth=7/>";
    s += format("<cf tooltip=\"\\%d\" align=cc>[i:%d]</cf>", unitClass, PartySymbolIcon(party, unitClass));
    s += "<blank fixwidth=3/>";
    s += format("<cf tooltip=\"\\%d\" align=cc>[i:%d]</cf>", armour, PartySymbolIcon(party, armour));
    s += "</sfh>";
    s += "<sfh><blank fixheight=1 fixwidth=1/></sfh>";
    s += format("<sfh><cf tooltip=\"\\%d\">[i:%d]</cf><cf spacing=0 align=cr  fixwidth=94 custom=1>%d</cf></sfh>", 98,
                PartySymbolIcon(party, 98), do_obj_getMaxEnergy(object));
    s += "<sfh><blank fixheight=1 fixwidth=1/></sfh>";
    // The supply column holds two values: what the type uses and what it gives. Use comes first,
    // so a type with both shows its use and not its gift.
    const int32_t supply = typeLong(type, kColSupplyUse, int16_t(0));
    const int32_t supplyGiven = typeLong(type, kColSupplyUse, int16_t(1));
    // Taken without the leader test of squadSizeOfLeader, so a follower shows the squad's total
    // too. A supply of 2 in a squad of 5 reads "2(10)"; an object on its own reads "2".
    const int32_t size = do_squad_getSize(object);
    if (supply != 0) {
        s += size >= 2 ? statsRow(party, 99, format("%d(%d)", supply, supply * size)) : statsRow(party, 99, format("%d", supply));
    } else if (supplyGiven != 0) {
        s += statsRow(party, 92, format("+%d", supplyGiven));
    }
    if (const int32_t storage = typeLong(type, kColStorageCap))
        s += statsRow(party, 91, format("+%d", storage));
    s += "</sfv>";
    return s;
}

std::string TypeDescriptionText(int32_t type)
{
    // Text 0 is the name and text 1 the description, so a cell with a single text has nothing to
    // describe and no frame is written.
    if (TypeTextCount(kTypeTextRow, type) <= 1)
        return {};
    return format("<sfh><cf spacing=5 align=tl varwidth=4>%s</cf></sfh>", TypeText(kTypeTextRow, type, 1));
}

std::string TypeDescriptionText(const _OBJECT* object)
{
    return object ? TypeDescriptionText(object->sGroup) : std::string();
}

// The order of the tests is also the order of importance, because WeaponModeIconGrid shows just
// the first four entries. A symbol put in near the top can push a later one out of the grid,
// though WeaponModeIcons still shows it.
void SquadSymbolList(int32_t type, int32_t slot, std::vector<int16_t>& symbols)
{
    symbols.clear();
    const int32_t weapon = weaponTypeOf(type, slot);
    if (!weapon)
        return;
    // Modes 0 and 3 share a symbol. Mode 2 adds both symbols and so takes two of the four places
    // in the grid.
    switch (typeLong(weapon, kColFireMode)) {
    case 0: symbols.push_back(61); break;
    case 1: symbols.push_back(60); break;
    case 2: symbols.push_back(61); symbols.push_back(60); break;
    case 3: symbols.push_back(61); break;
    default: break;
    }
    if (typeLong(weapon, kColSplash))
        symbols.push_back(51);
    if (typeLong(weapon, kColSuppressive))
        symbols.push_back(52);
    // The weapon's behaviour tests: splash damage, ground and air targets, a minimum range, a
    // long reach.
    if (do_type_getSplashKind(weapon) == 2)
        symbols.push_back(57);
    if (typeLong(weapon, kColTargetsGround))
        symbols.push_back(55);
    if (do_type_getRangeMin(weapon) > 0)
        symbols.push_back(58);
    if (typeLong(weapon, kColTargetsAir))
        symbols.push_back(62);
    if (do_type_getRangeMax(weapon) >= 512)
        symbols.push_back(63);
    if (typeLong(weapon, kColAntiAir))
        symbols.push_back(50);
    if (typeLong(weapon, kColAntiArmour))
        symbols.push_back(54);
    if (typeLong(weapon, kColIndirect))
        symbols.push_back(53);
    // Tested against the type that carries the weapon, unlike the checks above, which read the
    // weapon's own row. Other types with the same secondary weapon do not get this symbol.
    if (slot == 1 && (type == 714 || type == 348 || type == 472 || type == 848))
        symbols.push_back(56);
}

std::string WeaponModeIcons(const _OBJECT* object, int32_t slot)
{
    if (!object)
        return {};
    std::vector<int16_t> symbols;
    SquadSymbolList(object->sGroup, slot, symbols);
    std::string s;
    for (int16_t symbol : symbols)
        s += weaponModeCell(object->sParty, symbol);
    return s;
}

// Lays out the same cells as WeaponModeIcons in a block at most two high and two wide. The symbols
// 61, 60, 51, 52 and 57 give a column of 61 over 60, a column of 51 over 52, and drop 57.
std::string WeaponModeIconGrid(const _OBJECT* object, int32_t slot)
{
    if (!object)
        return {};
    std::vector<int16_t> symbols;
    SquadSymbolList(object->sGroup, slot, symbols);
    std::vector<std::string> cells;
    for (int16_t symbol : symbols)
        cells.push_back(weaponModeCell(object->sParty, symbol));
    switch (cells.size()) {
    case 0: return {};
    case 1: return cells[0];
    case 2: return "<sfv>" + cells[0] + cells[1] + "</sfv>";
    default: break;
    }
    // Two columns: the first two cells, then the rest (at most two).
    std::string s = "<sfh><sfv>" + cells[0] + cells[1] + "</sfv><sfv>";
    for (size_t i = 2; i < cells.size() && i < 4; ++i)
        s += cells[i];
    return s + "</sfv></sfh>";
}

// Chooses between two layouts. A weapon that deals damage gets its symbol, mode grid, name, damage
// line and description; a slot with no such weapon but with a name keeps symbol, name and
// description. A slot with neither gives an empty string.
std::string WeaponInfoText(const _OBJECT* object, int32_t slot)
{
    if (!object)
        return {};
    const int32_t type = object->sGroup;
    const int32_t party = object->sParty;
    const int32_t weapon = weaponTypeOf(type, slot);
    const char* name = weaponText(type, slot, false);
    const char* description = weaponText(type, slot, true);
    const int32_t symbol = WeaponSymbol(type, slot);
    const std::string symbolCell =
        format("<cf spacing=0 align=bc tooltip=\"\\%d\">[i:%d]</cf>", symbol, PartySymbolIcon(party, symbol));
    const std::string descriptionCell = format("<cf varwidth=1 spacing=3>%s</cf>", description);
    if (weapon && do_weapon_getDamagePerSecond(weapon, 0) != 0.0f) {
        std::string damage;
        std::string extra;
        // The call fills both strings, which then share the line beside symbol 90.
        do_obj_getDamageText(damage, weapon, extra);
        std::string s = "<sfh custom=1><blank fixwidth=3/>" + symbolCell + "<blank fixwidth=1/>";
        s += WeaponModeIconGrid(object, slot);
        s += format("<sfv align=cc><cf spacing=0 align=cc varwidth=1>[f:1]%s[/f]</cf></sfv></sfh>", name);
        s += "<blank fixheight=1/><sfh custom=1><blank fixwidth=3/>";
        s += format("<cf spacing=0 align=tl tooltip=\"\\%d\">[i:%d]</cf>", 90, PartySymbolIcon(party, 90));
        s += format("<cf spacing=0 custom=1 varwidth=1 align=cc>%s %s</cf>", damage.c_str(), extra.c_str());
        s += "</sfh><sfh><blank fixsize=10/>" + descriptionCell + "</sfh>";
        return s;
    }
    if (*name) {
        std::string s = "<sfh spacing=0 custom=1><blank fixwidth=3/>" + symbolCell;
        s += format("<sfv align=cc><cf spacing=0 align=cc varwidth=1>[f:1]%s[/f]</cf></sfv></sfh>", name);
        s += "<sfh><blank fixsize=10/>" + descriptionCell + "</sfh>";
        return s;
    }
    return {};
}

// Joins the other texts into the full panel: the head without its bar, then figures beside the
// description, then the two weapons. An empty part still gets its frame, so an object without a
// secondary weapon keeps the same structure.
std::string ObjectDetailText(const _OBJECT* object)
{
    if (!object)
        return {};
    std::string s = "<sfh><sfv><sfh custom=1><sfv>";
    s += ObjectInfoText(object, 2, false);
    s += "</sfv></sfh>";
    s += kInfoSeparator;
    s += "<sfh><sfv>" + ObjectStatsText(object) + "</sfv><sfv>" + TypeDescriptionText(object) + "</sfv></sfh>";
    s += kInfoSeparator;
    s += "</sfv></sfh>";
    s += kInfoSeparator;
    s += "<sfh><sfv>" + WeaponInfoText(object, 0) + "</sfv>";
    s += kInfoSeparator;
    s += "<sfv>" + WeaponInfoText(object, 1) + "</sfv></sfh>";
    return s;
}

// Writes the supply cost and name in the first row, and the resource costs beside the description
// below. The two costs are checked against different owners: supply against the local party,
// resources against the main network of the party passed in.
std::string PriceInfoText(int32_t type, bool withWeaponName, int16_t party)
{
    std::string s = "<sfh>";
    const int16_t row = asRow(type);
    const int32_t supply = typeLong(row, kColSupplyUse);
    if (supply != 0) {
        const int32_t squad = typeLong(row, kColSquadSize);
        const int32_t total = squad > 1 ? supply * squad : supply;
        // Stays 0 when the local party has no record, which shows a positive supply cost in red.
        // With a maximum of 100, 80 used and 15 bound, 5 are free, so a squad of 4 at supply 2
        // needs 8 and reads "2(8)" in red.
        int32_t freeSupply = 0;
        if (const _PARTY* local = partyRecord(getLocalParty())) {
            freeSupply = GetPartyMaxSupplyPoints(*local) - local->sSupply - local->sSupplyBound;
        }
        // This is the first half of a format pattern, completed by each branch below. Its %d takes
        // the leading argument 2, so the number of arguments changes with any conversion added
        // here.
        const char* open = "<sfv><sfh><cf>[i:3010]</cf><cf  custom=%d fixwidth=50 align=cr spacing=1>";
        if (freeSupply < total)
            s += squad > 1 ? format((std::string(open) + "[c:FF0000FF]%d(%d)[/c]</cf></sfh></sfv>").c_str(), 2, supply, total)
                           : format((std::string(open) + "[c:FF0000FF]%d[/c]</cf></sfh></sfv>").c_str(), 2, supply);
        else
            s += squad > 1 ? format((std::string(open) + "%d(%d)[/f]</cf></sfh></sfv>").c_str(), 2, supply, total)
                           : format((std::string(open) + "%d[/f]</cf></sfh></sfv>").c_str(), 2, supply);
    }
    s += "<blank/><sfv align=cc>";
    const std::string name = TypeText(kTypeTextRow, row, 0);
    // The first character of the hotkey text is marked inside the name at its first match,
    // ignoring case: "Tank" with the key n colours the third letter. If the name lacks the letter,
    // the key follows it in brackets.
    const char* hotkey = TypeText(kHotkeyTextRow, row, 0);
    std::string shown = name;
    if (*hotkey) {
        const auto at = std::find_if(name.begin(), name.end(), [hotkey](char c) {
            // tolower is undefined for negative values, so letters beyond ASCII must pass through
            // unsigned char first.
            return std::tolower(static_cast<unsigned char>(c)) == std::tolower(static_cast<unsigned char>(*hotkey));
        });
        const std::string color = format("[c:%08X]", hotkeyColorRgba());
        if (at != name.end()) {
            const size_t i = size_t(at - name.begin());
            shown = name.substr(0, i) + color + name[i] + "[/c]" + name.substr(i + 1);
        } else {
            shown = name + "  " + color + "(" + *hotkey + ")[/c]";
        }
    }
    const int32_t squad = typeLong(row, kColSquadSize);
    // The weapon's name takes precedence over the squad count, so a squad type shown this way has
    // no "(x4)" after its name.
    if (withWeaponName)
        s += format("<cf align=cc spacing=0>[f:%d]%s (%s)[/f]</cf>", 2, shown.c_str(), TypeText(kTypeTextRow, row, 2));
    else if (squad >= 2)
        s += format("<cf align=cc spacing=0>[f:%d]%s(x%d)[/f]</cf>", 2, shown.c_str(), squad);
    else
        s += format("<cf align=cc spacing=0>[f:%d]%s[/f]</cf>", 2, shown.c_str());
    s += "</sfv><blank/></sfh>";
    s += kInfoSeparator;

    const _PRICE price = getTypePrice(g_itemDb, row);
    _PRICE stock;
    if (const _PARTY* owner = partyRecord(party)) {
        if (const CResNetwork* network = resNetworks().network(owner->sMainNetwork))
            stock = network->stock;
    }
    const PriceRow rows[] = {{price.fBlue, stock.fBlue, 3012},
                             {price.fGreen, stock.fGreen, 3013},
                             {price.fYellow, stock.fYellow, 3014},
                             {price.fRed, stock.fRed, 3015}};
    s += "<sfh><sfv align=cc custom=2>";
    for (const PriceRow& r : rows) {
        // Amounts are shown without their fraction and a cost below 1 is left out. The colour is
        // decided on the unrounded values, so a stock of 99.5 against a cost of 99.75 shows 99 in
        // red.
        const int32_t amount = truncateToLong(double(r.amount));
        if (amount == 0)
            continue;
        if (r.stock >= r.amount)
            s += format("<sfh><cf>[i:%d]</cf><cf  fixwidth=50 align=cr spacing=1>%d[/f]</cf></sfh>", r.icon, amount);
        else if (r.icon == 3012)
            s += format("<sfh><cf>[i:%d]</cf><cf  fixwidth=50 align=cr spacing=1>[c:FF0000FF]%d[/c][/f]</cf></sfh>", r.icon,
                        amount);
        else
            s += format("<sfh><cf>[i:%d]</cf><cf  fixwidth=50 align=cr spacing=1>[c:FF0000FF]%d[/c]</cf></sfh>", r.icon,
                        amount);
    }
    s += "</sfv><sfv align=cc>" + TypeDescriptionText(row) + "</sfv></sfh>";
    return s;
}

}  // namespace zq
