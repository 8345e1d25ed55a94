// The application's key sets, their default bindings and the key-binding file.
#include "app/input/keysets.h"

#include "app/settings/userfiles.h"
#include "platform/files/files.h"
#include "platform/input/virtualkeys.h"
#include "scriptif/mediafunctions/shortcutfunctions.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"

#include <initializer_list>
#include <array>
#include <cstdio>
#include <vector>

namespace zq {

// Holds the nine key sets, gives them their default bindings, and loads and saves four of them as
// user.keys. SetDefaultKeyBindings builds every set from scratch; LoadUserKeys comes after it,
// since it replaces only the saved sets and leaves the defaults standing when the file is missing
// or damaged. The hold set is derived from the selection keys of g_keysGame, so it is rebuilt
// after the defaults, after a load and after a rebinding through the shortcut functions.
_keyset g_keysGame;
_keysetHold g_keysHold;
_keyset g_keysScroll;
_keyset g_keysModifier;
_keyset g_keysDeveloper;
_keyset g_keysChat;
_keyset g_keysLetter;
_keyset g_keysTemplate;
_keyset g_keysModifierMask;

namespace {

using namespace platform;

// The selection keys 601 … 606 and their hold commands 611 … 616.
constexpr int16_t kFirstSelectKey = 601;
// Hold commands run parallel to the selection commands: index i links 601 + i with 611 + i, so the
// key of 603 posts 613 when held.
constexpr int16_t kFirstHoldKey = 611;
constexpr int32_t kSelectKeyCount = 6;
// 628 once sat on the minus key; files of that time are moved to the comma.
constexpr int16_t kHealthPickKey = 628;
// The stored form's fixed part: channel, used keys, binding count.
constexpr int32_t kStoredHeaderSize = 2 + 256 + 4;

// The saved sets in the order of the file.
std::array<_keyset*, 4> savedSets()
{
    // Saving and loading both walk this order, and the records carry no name, so changing it would
    // load existing files into the wrong sets. The hold set is absent because it can be rebuilt;
    // the letter and developer sets keep their defaults.
    return {&g_keysGame, &g_keysScroll, &g_keysModifier, &g_keysChat};
}

void bind(_keyset& set, int16_t id, uint8_t key1, uint8_t key2 = 0, int16_t period = 0)
{
    _keybinding binding;
    _keyset::makeBinding(binding, id, period, key1, key2);
    set.addBinding(binding);
}

void setGeneralKeys(_keyset& set)
{
    set.setUsedKey(VK_BACK);
    set.setUsedKey(VK_TAB);
    set.setUsedKey(VK_RETURN);
    set.setUsedKey(VK_CAPITAL);
    set.setUsedKey(VK_ESCAPE);
    set.setUsedKeyRange(0x20, 0x2F);
    set.setUsedKeyRange('0', '9');
    set.setUsedKeyRange('A', 'Z');
    // Numeric keypad digits and operators, then F1 (0x70) to F13 (0x7C).
    set.setUsedKeyRange(0x60, 0x7C);
    set.setUsedKey(VK_NUMLOCK);
    set.setUsedKey(VK_SCROLL);
    set.setUsedKeyRange(VK_OEM_PLUS, VK_OEM_PERIOD);
}

// A set starts as the key template: no bindings, its channel, last keys and used keys.
void copyTemplate(_keyset& set)
{
    set.bindings.clear();
    set.channel = g_keysTemplate.channel;
    set.lastKeys = g_keysTemplate.lastKeys;
    set.usedKeys = g_keysTemplate.usedKeys;
}

void bindGameKeys()
{
    const uint8_t selectKeys[kSelectKeyCount] = {'H', 'W', 'B', 'N', 'T', 'R'};
    for (int32_t i = 0; i < kSelectKeyCount; ++i)
        bind(g_keysGame, int16_t(kFirstSelectKey + i), selectKeys[i]);
    bind(g_keysGame, 607, 'E');
    bind(g_keysGame, 608, 'M');
    bind(g_keysGame, 621, 'A');
    bind(g_keysGame, 627, 'S');
    bind(g_keysGame, 622, 'D');
    bind(g_keysGame, 623, 'F');
    bind(g_keysGame, 624, 'G');
    bind(g_keysGame, 629, 'X');
    bind(g_keysGame, 626, VK_SPACE);
    bind(g_keysGame, kHealthPickKey, VK_OEM_COMMA);
    bind(g_keysGame, 625, VK_OEM_PERIOD);
    bind(g_keysGame, 651, VK_F1 + 1);
    bind(g_keysGame, 652, VK_F1 + 2);
    // Must stay equal to kEscapeKeyCommand in keycommands.h.
    bind(g_keysGame, 653, VK_ESCAPE);
    // The digit is the command's last place: Ctrl with 3 is bound to 673, and 3 alone to 683 in
    // the loop below.
    for (int32_t digit = 0; digit < 10; ++digit)
        bind(g_keysGame, int16_t(670 + digit), VK_CONTROL, uint8_t('0' + digit));
    for (int32_t digit = 0; digit < 10; ++digit)
        bind(g_keysGame, int16_t(680 + digit), uint8_t('0' + digit));
    bind(g_keysGame, 663, VK_DELETE);
}

void bindScrollKeys()
{
    bind(g_keysScroll, 4096, VK_UP, 0, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4097, VK_DOWN, 0, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4098, VK_LEFT, 0, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4099, VK_RIGHT, 0, kScrollKeyPeriodMs);
    // A diagonal needs both of its directions and a binding carries one command, so each arrow
    // pair is bound twice. Each command thus has three bindings here, and its number does not
    // identify a single one.
    bind(g_keysScroll, 4096, VK_LEFT, VK_UP, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4098, VK_LEFT, VK_UP, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4096, VK_UP, VK_RIGHT, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4099, VK_UP, VK_RIGHT, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4097, VK_LEFT, VK_DOWN, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4098, VK_LEFT, VK_DOWN, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4097, VK_RIGHT, VK_DOWN, kScrollKeyPeriodMs);
    bind(g_keysScroll, 4099, VK_RIGHT, VK_DOWN, kScrollKeyPeriodMs);
}

// The hold keys: the first key of each selection binding, posted once held for 600 ms.
void rebuildHoldKeys()
{
    // Emptied first, or keys from before a rebinding would stay in the hold set.
    g_keysHold.bindings.clear();
    for (int32_t i = 0; i < kSelectKeyCount; ++i) {
        // The first key sits in the low byte; a second key of the selection binding is not carried
        // over.
        const int32_t keys = g_keysGame.getBindingKeys(int16_t(kFirstSelectKey + i));
        bind(g_keysHold, int16_t(kFirstHoldKey + i), uint8_t(keys & 0xFF), 0, kHoldKeyPeriodMs);
    }
    g_keysHold.updateKeyMask();
}

// Files written before 628 moved to the comma key bind it to minus.
void moveHealthPickToComma()
{
    // Only a first key of minus is moved; a binding to another key stays as stored.
    if ((g_keysGame.getBindingKeys(kHealthPickKey) & 0xFF) != VK_OEM_MINUS)
        return;
    g_keysGame.removeBinding(kHealthPickKey);
    bind(g_keysGame, kHealthPickKey, VK_OEM_COMMA);
    g_keysGame.updateKeyMask();
}

std::vector<uint8_t> readWholeFile(const std::string& path, bool& opened)
{
    std::vector<uint8_t> bytes;
    FILE* file = openFile(path, "rb");
    // Tells a missing file from an empty one: both give no bytes, but only the empty one goes on
    // to be logged as damaged.
    opened = file != nullptr;
    if (!file)
        return bytes;
    uint8_t chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return bytes;
}

// Whether the stored form of a set is whole: its fixed part and exactly the bindings it counts.
bool isWholeStoredSet(const uint8_t* bytes, int32_t length)
{
    if (length < kStoredHeaderSize)
        return false;
    _datastream stream(bytes, length);
    stream.seek(2 + 256);
    const int32_t count = stream.readLong();
    // Dividing first bounds the count, so the multiplication cannot overflow on a damaged number.
    // The equality rejects spare bytes too: a record of 262 bytes is whole only with a count of 0.
    return count >= 0 && count <= (length - kStoredHeaderSize) / _keyset::kStoredBindingSize &&
           kStoredHeaderSize + count * _keyset::kStoredBindingSize == length;
}

// Reads the four records into the sets; false, with the sets untouched, when a record is short
// or damaged.
bool readRecords(const std::vector<uint8_t>& bytes)
{
    // Everything is read into temporaries, so a fault in the fourth record cannot leave the first
    // three applied.
    std::array<_keyset, 4> read;
    size_t at = 0;
    for (_keyset& set : read) {
        if (bytes.size() - at < 4)
            return false;
        _datastream header(bytes.data() + at, 4);
        const int32_t length = header.readLong();
        at += 4;
        // The order matters: a negative length is ruled out before the cast to size_t, and the
        // length is held to the remaining bytes before isWholeStoredSet reads them.
        if (length < 0 || size_t(length) > bytes.size() - at || !isWholeStoredSet(bytes.data() + at, length))
            return false;
        _datastream record(bytes.data() + at, length);
        if (!set.read(record))
            return false;
        at += size_t(length);
    }
    const std::array<_keyset*, 4> sets = savedSets();
    for (size_t i = 0; i < sets.size(); ++i) {
        sets[i]->bindings = read[i].bindings;
        sets[i]->channel = read[i].channel;
        sets[i]->usedKeys = read[i].usedKeys;
        sets[i]->lastKeys = 0;
    }
    return true;
}

}  // namespace

void SetDefaultKeyBindings()
{
    for (_keyset* set : {&g_keysTemplate, &g_keysModifierMask, &g_keysDeveloper, &g_keysChat,
                         static_cast<_keyset*>(&g_keysHold), &g_keysGame, &g_keysScroll, &g_keysModifier,
                         &g_keysLetter})
        set->clear();
    setGeneralKeys(g_keysTemplate);
    g_keysModifierMask.setUsedKey(VK_SHIFT);
    g_keysModifierMask.setUsedKey(VK_CONTROL);
    g_keysModifierMask.setUsedKey(VK_MENU);
    g_keysScroll.setUsedKeyRange(VK_LEFT, VK_DOWN);
    // The scroll set is left out, so its used keys stay the arrows alone.
    for (_keyset* set : {&g_keysGame, &g_keysDeveloper, &g_keysChat, &g_keysLetter})
        copyTemplate(*set);
    // Has to follow the copying, which overwrites the channel with the template's.
    for (_keyset* set : {&g_keysGame, &g_keysScroll, &g_keysDeveloper, &g_keysChat, &g_keysLetter,
                         static_cast<_keyset*>(&g_keysHold)})
        set->channel = kKeyCommandChannel;

    bindGameKeys();
    // Reads the selection keys, so the game keys must be bound by now.
    rebuildHoldKeys();
    bindScrollKeys();
    bind(g_keysModifier, 641, VK_TAB);
    bind(g_keysModifier, 661, VK_SHIFT);
    bind(g_keysModifier, 662, VK_CONTROL);
    bind(g_keysModifier, 664, VK_MENU);
    bind(g_keysDeveloper, 32767, '9', 'J');
    bind(g_keysChat, 631, VK_RETURN);
    // Commands run from 700 for A (635 + 65) to 725 for Z (635 + 90).
    for (uint8_t letter = 'A'; letter <= 'Z'; ++letter)
        bind(g_keysLetter, int16_t(635 + letter), letter);

    g_keysGame.updateKeyMask();
    g_keysModifier.updateKeyMask();
}

std::string UserKeysReadPath()
{
    return UserFileReadPath(kUserKeysFile);
}

void LoadUserKeys()
{
    const std::string path = UserKeysReadPath();
    bool opened = false;
    const std::vector<uint8_t> bytes = readWholeFile(path, opened);
    if (!opened)
        return;
    if (!readRecords(bytes)) {
        dbgLog("[W] key bindings: '%s' is short or damaged, the default keys stay\n", path.c_str());
        return;
    }
    moveHealthPickToComma();
    // The hold set is not in the file, so without this it would still follow the default selection
    // keys.
    rebuildHoldKeys();
}

bool SaveUserKeys()
{
    const std::string path = UserFileWritePath(kUserKeysFile);
    if (path.empty())
        return false;
    std::string bytes;
    for (_keyset* set : savedSets()) {
        // Each set goes to a stream of its own first, because its byte count has to stand before
        // it in the file.
        _datastream stream(1024);
        set->write(stream);
        _datastream length(4);
        length.writeLong(stream.getSize());
        bytes.append(reinterpret_cast<const char*>(length.getData()), 4);
        bytes.append(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    }
    return replaceFileContents(path, bytes);
}

// The struct is static because InstallShortcutKeySets receives its address, which has to stay
// valid after this function returns.
void InstallShortcutKeys()
{
    // The menu's pressed keys are the general keys; the in-game actions are the game keys, the
    // modifier actions the modifier keys; the scroll keys are asked first and the chat keys last.
    static ShortcutKeySets sets;
    sets.pressed = &g_keysTemplate;
    sets.global = &g_keysModifier;
    sets.first = &g_keysScroll;
    sets.actions = &g_keysGame;
    sets.last = &g_keysChat;
    sets.setDefaults = SetDefaultKeyBindings;
    sets.bindingsChanged = rebuildHoldKeys;
    sets.save = SaveUserKeys;
    InstallShortcutKeySets(&sets);
}

}  // namespace zq
