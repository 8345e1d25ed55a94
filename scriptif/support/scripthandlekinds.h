#pragma once
// The kinds of script handles the game's script classes hand out (see zqscript_lib/scripthandles.h),
// and the one way a method finds the variable it was called on.

#include "zqscript_lib/scripthandles.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

inline constexpr uint8_t kHandleKindPrice = SHK_GAME + 0;
inline constexpr uint8_t kHandleKindVector2D = SHK_GAME + 1;
inline constexpr uint8_t kHandleKindObjectList = SHK_GAME + 2;
inline constexpr uint8_t kHandleKindSpriteList = SHK_GAME + 3;
inline constexpr uint8_t kHandleKindIllo = SHK_GAME + 4;
inline constexpr uint8_t kHandleKindNeed = SHK_GAME + 5;
inline constexpr uint8_t kHandleKindCombatZone = SHK_GAME + 6;

// The receiver of a method as the class T (references followed); null when it is none or another class.
template <typename T>
T* scriptReceiverAs(CScriptVar* receiver)
{
    return receiver ? dynamic_cast<T*>(receiver->getReferencedVar()) : nullptr;
}

}  // namespace zq
