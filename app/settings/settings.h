#pragma once
// The user settings in "Brimel.ini" in the game folder, read through the profile functions: the
// path is rebuilt from the current directory on every access and nothing is cached.
//
// Three readers run once each at start-up, in this order:
//   ReadUdpPortSetting  MultiPlayer/portUdp, just before the UDP layer starts;
//   ReadStartSettings   portUdp, masterServer and the languages, before the start-up updater;
//   ReadSettings        the video settings, the full key list, then the item database.
//
// A missing key takes the value of its default text; a stored number that does not start with a
// number leaves the setting as it was. portUdp, ShadowMinification, vidmem_usage and vidmem_max
// take their start values in place of 0 (0 is no port, no divisor, no texture memory).

#include <cstdint>
#include <string>

namespace zq {

class DisplayModeEnumerator;

inline constexpr const char* kSettingsFileName = "Brimel.ini";
// Built-in master-server endpoint, used when the setting is missing or blank.
inline constexpr const char* kDefaultMasterServer = "127.0.0.1:27960";
// Local UDP port before the settings are read and in place of a missing or zero setting.
inline constexpr uint16_t kDefaultUdpPort = 27961;

inline constexpr int kSettingsValueSize = 256;
inline constexpr int kLanguageCodeSize = 4;
inline constexpr int kLanguageSetSize = 128;

// Settings that the shell keeps.
extern uint16_t g_portUdp;
extern char g_masterServer[kSettingsValueSize];
extern char g_language[kLanguageCodeSize];
extern char g_languageSet[kLanguageSetSize];
extern char g_languageVoice[kLanguageCodeSize];
extern int32_t g_forcedPixelFormat;
extern int32_t g_screenPosX;
extern int32_t g_screenPosY;
extern int32_t g_netClientLatency;
// Whether the game runs full screen (the command line may ask for a window).
extern bool g_fullScreen;

// What the full read needs to know of the start-up.
struct SettingsContext {
    bool dedicatedServer = false;
    bool windowedFromCommandLine = false;
    // The display modes once enumerated (a player's game); null when there are none.
    const DisplayModeEnumerator* displayModes = nullptr;
    // Loads the item database at the end of the read; LoadItemDb when empty.
    bool (*loadItemDb)() = nullptr;
};

// The path "Brimel.ini" is read from, built afresh on every call: the copy below the write root
// once the game has written a setting, else the file in the current directory.
std::string SettingsFilePath();

// Logs every section name that appears again in the settings file (sections are compared without
// case, and only the first of a name is read); answers their number.
int32_t LogRepeatedSettingsSections(const std::string& path);
// Writes one setting into the write root's copy of "Brimel.ini" (the first write copies the game
// folder's file there; the file is replaced through a temporary file). False when it cannot.
bool WriteSetting(const char* section, const char* key, const char* value);

void ReadUdpPortSetting();
void ReadStartSettings();
// The full read of a game's start, ending with the item database; false when that cannot be read
// (LoadItemDb's answer).
bool ReadSettings(const SettingsContext& context);

// The ground tiles' 4444 setting, [Texture] minTiles4444, read afresh at every level load: 1 turns
// the loaded min-tiles with a 1-bit alpha into 4-4-4-4 pixels and checks them, 2 only checks the
// 4444 min-tiles, 0 (the default) does neither.
int32_t ReadMinTiles4444Setting();

// The pixel layout of the sprites: 2 on a dedicated server, else the ForcedPixelFormat setting
// (-1 stands for 2).
void SelectPixelLayout(bool dedicatedServer);

// The values the settings hold before any read (for tests and a restart of the shell).
void ResetSettingsToStartValues();

}  // namespace zq
