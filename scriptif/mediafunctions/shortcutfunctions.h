#pragma once
// The shortcut script functions: the menu reads and rebinds the application's key sets through
// them. The application installs its sets and its two key-file operations at start-up.

#include "zqscript_lib/script.h"

#include <cstdint>
#include <string>

namespace zq {

class CScript;
class _keyset;

// The key sets the shortcut functions use, by role, and the operations they call. A null set is
// skipped by the look-ups and left alone by the rebinding; a null operation is not called.
struct ShortcutKeySets {
    // Its used keys are the keys getPressed reports.
    const _keyset* pressed = nullptr;
    // Holds the modifier actions (641, 661, 662).
    _keyset* global = nullptr;
    // Searched first by both look-ups.
    _keyset* first = nullptr;
    // Holds the in-game actions setForAction rebinds.
    _keyset* actions = nullptr;
    // Searched last.
    _keyset* last = nullptr;
    // Restores the default bindings of every set.
    void (*setDefaults)() = nullptr;
    // Called after setForAction changed a set, before the key file is written.
    void (*bindingsChanged)() = nullptr;
    // Writes the user's key file.
    bool (*save)() = nullptr;
};

// Installs the sets (the caller keeps them); null uninstalls: every function then answers 0.
void InstallShortcutKeySets(const ShortcutKeySets* sets);

// shortcut::getPressed (): the used keys of the pressed set held now; 0 when more than one is held.
int32_t ShortcutGetPressed();
// shortcut::getForAction (action): the keys of the action's binding in the first set, the global
// set, the action set, the last set; the first whose lowest byte is set wins, else 0.
int32_t ShortcutGetForAction(int32_t action);
// shortcut::getAssignedAction (keys): the action bound to exactly these keys in the first set, the
// action set, the global set, the last set; the first non-zero answer wins, else 0.
int32_t ShortcutGetAssignedAction(int32_t keys);
// shortcut::setForAction (action, keys): binds the in-game or modifier action to the lowest byte
// of keys alone (other actions change nothing), then writes the key file.
void ShortcutSetForAction(int32_t action, int32_t keys);
// shortcut::setDefaults (): the default bindings, then the key file.
void ShortcutSetDefaults();
// shortcut::getString (keys): the display name of the key (the low byte), preceded by the
// modifier key's name (the second byte) and "+" when there is one; names are the cells of the
// language texts' item 2, the virtual-key code being the column; a missing name is empty.
std::string ShortcutGetString(int32_t keys);

// The callback of a shortcut function by its script name; null for other names.
ScriptCommandCallback ShortcutFunction(const char* name);

}  // namespace zq
