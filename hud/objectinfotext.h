#pragma once
// The info texts of the in-game panels: units, buildings and buyable items written as frame-layout
// markup with rich-text codes (names, party signs, bars, state and property symbols, weapons,
// supply and price). Symbol s of party p is the icon (p + 10) x 100 + s; 3010-3015 are the fixed
// resource icons.

#include "objects/records/object.h"
#include "objects/records/typeprops.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

// The separator: a one-pixel line between two-pixel gaps.
inline constexpr const char* kInfoSeparator = "<blank fixsize=2/><blank fixsize=1 custom=W/><blank fixsize=2/>";

// Language text rows: type names, descriptions and weapons (row 5) and hotkey letters (row 6).
inline constexpr int16_t kTypeTextRow = 5;
inline constexpr int16_t kHotkeyTextRow = 6;
// The interface colours of the settings row (kSettingsRow) of the item database.
inline constexpr int16_t kSettingsPanelTextColor = 571;
inline constexpr int16_t kSettingsHotkeyColor = 572;

// The icon of symbol s in the colour of party p.
inline int32_t PartySymbolIcon(int32_t party, int32_t symbol)
{
    return (party + 10) * 100 + symbol;
}

// Text k of the cell of type t in a row of the language texts; "" when absent.
const char* TypeText(int16_t row, int32_t type, int16_t k);
// The number of texts the cell holds.
int32_t TypeTextCount(int16_t row, int32_t type);

// The player name a session shows for a party, blanked of markup characters and cut to its slot;
// "" when no player of the session plays it (or outside a network game).
std::string SessionPlayerNameOfParty(int16_t party);
// Blanks "<>[]%" and cuts the name to the player slot's size.
std::string MarkupSafeName(const char* name);

std::string ObjectInfoText(const _OBJECT* object, int32_t font, bool showBar);
std::string ObjectStatsText(const _OBJECT* object);
std::string TypeDescriptionText(const _OBJECT* object);
std::string TypeDescriptionText(int32_t type);
std::string WeaponInfoText(const _OBJECT* object, int32_t slot);
// The weapon-mode symbols of a type's weapon (slot 0 primary, 1 secondary), the list emptied first.
void SquadSymbolList(int32_t type, int32_t slot, std::vector<int16_t>& symbols);
std::string WeaponModeIcons(const _OBJECT* object, int32_t slot);
std::string WeaponModeIconGrid(const _OBJECT* object, int32_t slot);
std::string ObjectDetailText(const _OBJECT* object);
// The object menu's text of an item: supply and price against the party's stock.
std::string PriceInfoText(int32_t type, bool withWeaponName, int16_t party);

// The symbol choosers of a type; 0 for none.
int32_t AttackKindSymbol(int32_t type);
int32_t WeaponSymbol(int32_t type, int32_t slot);
int32_t ArmourSymbol(int32_t type);
int32_t UnitClassSymbol(int32_t type);
// Text k of symbol n: 1 title, 2 description, 3 + r the text for race r; "" when absent.
const char* SymbolText(int32_t symbol, int16_t k);

}  // namespace zq
