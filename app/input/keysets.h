#pragma once
// The application's key sets: the keyboard shortcuts that post the in-game key commands on the
// message bus, their default bindings, and the key-binding file "user.keys".
//
// "user.keys" holds four records, one per saved set in the order game keys, scroll keys, modifier
// keys, chat keys: an int32 byte count n (little-endian) and n bytes of the set's stored form
// (_keyset::write). It is written below the write root through a temporary file; reads look there
// first, then in the game folder.

#include "zqgen_lib/input/keyset.h"
#include "zqgen_lib/input/keysethold.h"

#include <cstdint>
#include <string>

namespace zq {

inline constexpr const char* kUserKeysFile = "user.keys";
// The channel the key sets post on.
inline constexpr uint16_t kKeyCommandChannel = 50;
// Repeat periods: a hold binding fires after 600 ms, a scroll key repeats every 50 ms.
inline constexpr int16_t kHoldKeyPeriodMs = 600;
inline constexpr int16_t kScrollKeyPeriodMs = 50;

// Posted while the game runs, unless a console, the debugger or the chat line is open and not in
// developer key mode.
extern _keyset g_keysGame;
// Rebuilt from the game keys' selection keys: posts once they have been held.
extern _keysetHold g_keysHold;
extern _keyset g_keysScroll;
// Never polled: asked for held combinations (Tab, Shift, Ctrl).
extern _keyset g_keysModifier;
// Polled in the menu and in game.
extern _keyset g_keysDeveloper;
extern _keyset g_keysChat;
extern _keyset g_keysLetter;
// Never polled: its used keys are the general keys the menu asks about.
extern _keyset g_keysTemplate;
// Never polled: its used keys are Shift, Ctrl and Alt.
extern _keyset g_keysModifierMask;

// Clears the nine sets and builds the default bindings.
void SetDefaultKeyBindings();
// Reads "user.keys" when there is one. A short or damaged file is ignored whole (one log line):
// every set keeps its defaults.
void LoadUserKeys();
// Writes "user.keys"; false when it cannot be written.
bool SaveUserKeys();

// Gives the shortcut script functions the sets: the menu reads and rebinds the game keys and the
// modifier keys through them; a rebinding rebuilds the hold keys and writes "user.keys".
void InstallShortcutKeys();

// Where "user.keys" is read from: below the write root when it is there, else the game folder.
std::string UserKeysReadPath();

}  // namespace zq
