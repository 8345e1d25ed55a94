#pragma once
// What the save game needs of the application: the values of the header that the shell keeps, the
// shell's blocks of "[misc]" (cinema bars, camera, key bindings) and the steps of a load that set
// up the level around what the file restores. The application installs its own at start-up; without
// one a quiet default writes start values and only resets the object world.

#include "map/savegame/savegame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class _datastream;

inline constexpr int32_t kSavedCameraBytes = 44;

// The switch that shows the minimap (1 at start); the save header keeps it, a load restores it.
extern int32_t g_minimapSwitch;

// The cinema bars as the save keeps them: flag, two words and the time.
struct SavedCineScope {
    uint8_t flag = 0;
    uint16_t word = 0;
    uint16_t height = 100;
    float time = 0.0f;
};

// The level a load sets up.
struct SaveGameLevel {
    std::string level;     // below "Levels", without extension
    std::string mapName;   // the display name
    int16_t party = 1;     // the saved local party word
    bool sameMap = false;  // the level runs already: its ground, graphics and script stay
};

class ISaveGameShell {
public:
    virtual ~ISaveGameShell() = default;

    // Header values.
    virtual std::string levelName() { return {}; }
    virtual std::string mapDisplayName() { return {}; }
    virtual void scrollPos(int32_t& x, int32_t& y)
    {
        x = 0;
        y = 0;
    }
    virtual int32_t initEndPending() { return 0; }
    virtual int32_t minimapSwitch() { return g_minimapSwitch; }
    virtual int16_t localPartyWord() { return 1; }

    // The shell's blocks of "[misc]". The key bindings keep their own stored form; check parses it
    // without changing anything.
    virtual SavedCineScope cineScope() { return {}; }
    virtual std::array<uint8_t, kSavedCameraBytes> camera() { return {}; }
    virtual uint8_t inputEnabled() { return 1; }
    virtual void saveKeyBindings(_datastream& stream);
    virtual bool checkKeyBindings(_datastream& stream);
    virtual bool loadKeyBindings(_datastream& stream) { return checkKeyBindings(stream); }

    // The steps of a load, in order. beginLoad: the level-state reset for the level and party, the
    // level ini, the placed-object definitions (mode 2) and the level's ground (none read on the
    // same map, which it tells in level.sameMap). The default resets the object world. Then, after
    // the map layers are read:
    virtual void beginLoad(SaveGameLevel& level);
    // ... prepathing and min-tile colours; after the parties: minimap and route maps, object
    // graphics of a new map; after "[misc]": the object definitions (mode 1), the minimap object
    // and, for a new map, the game script compiled;
    virtual void afterMapLayers(const SaveGameLevel& level) { (void)level; }
    virtual void afterParties(const SaveGameLevel& level) { (void)level; }
    virtual void beforeScriptState(const SaveGameLevel& level) { (void)level; }
    // ... and, after the script state, the shell's parts read back and the game entered with the
    // saved tick and the saved input switch.
    virtual void applyShellState(const SavedCineScope& scope, const std::array<uint8_t, kSavedCameraBytes>& camera)
    {
        (void)scope;
        (void)camera;
    }
    virtual void finishLoad(const SaveGameLevel& level, const SaveHeaderMisc& misc, uint8_t inputEnabled)
    {
        (void)level;
        (void)misc;
        (void)inputEnabled;
    }

    // The shell's counters that the ticks read from one tick to the next (the processed ticks,
    // the timers' phases): "[simstate]" keeps them as a list of values, and the load's last step
    // gives them back (a save without the block leaves what the level start set).
    virtual std::vector<int32_t> simCounters() { return {}; }
    virtual void restoreSimCounters(const std::vector<int32_t>& values) { (void)values; }
};

// The installed shell (a quiet default without one).
ISaveGameShell& saveGameShell();
// Installs a shell; null goes back to the default. The caller keeps ownership.
void setSaveGameShell(ISaveGameShell* shell);

}  // namespace zq
