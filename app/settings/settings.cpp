// The user settings in "Brimel.ini": the start-up readers, written settings and start values.
#include "app/settings/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "app/settings/userfiles.h"
#include "app/settings/videosettings.h"
#include "app/typedata/itemdbloader.h"
#include "gfx/display/displaymodeenumerator.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/tgautility.h"
#include "net/httpurl.h"
#include "platform/files/ini.h"
#include "platform/files/path.h"
#include "platform/files/textcase.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

// Reads the ini file's settings into globals and engine fields, writes single settings back and
// restores the start values. The small readers fetch a key as text with a default, then convert it
// over the current value, so text without a number changes nothing. ReadStartSettings and
// ReadSettings are built from these readers and overlap in the port and the languages, which are
// simply read again. SelectPixelLayout uses the forced pixel format, so it has to run after
// ReadSettings for that key to count.
uint16_t g_portUdp = kDefaultUdpPort;
char g_masterServer[kSettingsValueSize] = "";
char g_language[kLanguageCodeSize] = "en";
char g_languageSet[kLanguageSetSize] = "en";
char g_languageVoice[kLanguageCodeSize] = "en";
// -1 means that no format is forced; SelectPixelLayout then uses 2.
int32_t g_forcedPixelFormat = -1;
int32_t g_screenPosX = 0;
int32_t g_screenPosY = 0;
int32_t g_netClientLatency = 0;
bool g_fullScreen = true;

namespace {

using Buffer = char[kSettingsValueSize];

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = platform::lowerAscii(c);
    return text;
}

void getString(const char* section, const char* key, const char* defaultText, Buffer& out)
{
    platform::iniGetString(SettingsFilePath(), section, key, defaultText, out, sizeof out);
}

// "%ld": blanks skipped, an optional sign and digits; false (value untouched) without digits.
bool convertLong(const char* text, int32_t& value)
{
    errno = 0;
    char* end = nullptr;
    // Parsed in 64 bits so that the clamp below can see values beyond 32 bits: "3000000000"
    // becomes 2147483647. Trailing text is ignored, so "12abc" gives 12.
    const long long n = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    value = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
    return true;
}

bool convertFloat(const char* text, float& value)
{
    char* end = nullptr;
    const float f = std::strtof(text, &end);
    if (end == text)
        return false;
    value = f;
    return true;
}

// The default text stands in for a missing key only. If the key holds text that is not a number,
// the value passed in survives, so callers must fill it beforehand.
void readLong(const char* section, const char* key, const char* defaultText, int32_t& value)
{
    Buffer text;
    getString(section, key, defaultText, text);
    convertLong(text, value);
}

void readFloat(const char* section, const char* key, float& value)
{
    Buffer text;
    getString(section, key, "0", text);
    convertFloat(text, value);
}

void readPortUdp()
{
    // Starts from the current port so that unreadable text keeps it; a missing key reads as 0 and
    // becomes the default below.
    int32_t port = g_portUdp;
    readLong("MultiPlayer", "portUdp", "0", port);
    g_portUdp = port == 0 ? kDefaultUdpPort : static_cast<uint16_t>(port);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void readMasterServer()
{
    Buffer text;
    getString("MultiPlayer", "masterServer", kDefaultMasterServer, text);
    const char* begin = text;
    while (isBlank(*begin))
        ++begin;
    size_t length = std::strlen(begin);
    while (length > 0 && isBlank(begin[length - 1]))
        --length;
    // A key that is present but blank does not get the default from the profile read, so it is put
    // in here.
    if (length == 0) {
        begin = kDefaultMasterServer;
        length = std::strlen(kDefaultMasterServer);
    }
    // The trimmed text lies within a buffer of the same size as g_masterServer, so it fits
    // together with its terminator.
    std::memcpy(g_masterServer, begin, length);
    g_masterServer[length] = '\0';
}

// PEM certificates that HTTPS downloads trust besides the system's (a path in the game's form,
// relative to the game folder); empty: none.
void readHttpsCaFile()
{
    Buffer text;
    getString("MultiPlayer", "httpsCaFile", "", text);
    // The empty path is passed on as well, so a file set by an earlier read does not stay in force
    // once the key is gone.
    _httpUrl::setExtraCaFile(text[0] ? platform::resolvePath(text) : std::string());
}

struct LanguageTexts {
    Buffer language;
    Buffer languageSet;
    Buffer languageVoice;
};

void readLanguages(LanguageTexts& texts)
{
    getString("General", "Language", "", texts.language);
    getString("General", "LanguageSet", "", texts.languageSet);
    getString("General", "LanguageVoice", "", texts.languageVoice);
}

// Copies at most n characters over the stored text; the stored terminator stays where it was
// when the new text is as long as n or longer.
void copyOver(char* stored, const char* text, size_t n)
{
    // With n = 2 over "en", "german" copies "ge" and relies on the terminator already at index 2,
    // while "d" is shorter than n and gets its own at index 1. The stored buffer must therefore
    // hold more than n characters and be terminated at n or before.
    const size_t length = std::min(std::strlen(text), n);
    std::memcpy(stored, text, length);
    if (length < n)
        stored[length] = '\0';
}

void takeLanguagesOver(const LanguageTexts& texts)
{
    // An empty text means a missing or blank key, and the language set earlier stays.
    if (texts.language[0])
        copyOver(g_language, texts.language, 2);
    if (texts.languageVoice[0])
        copyOver(g_languageVoice, texts.languageVoice, 2);
    if (texts.languageSet[0])
        copyOver(g_languageSet, texts.languageSet, kLanguageSetSize - 1);
}

void readShadowMinification()
{
    int32_t value = CGfxEngineBrimel::shadowMinification;
    readLong("General", "ShadowMinification", "0", value);
    // The field has 16 bits and serves as a divisor, so only 1 to 65535 is accepted. 0, -5 and
    // 70000 all give the default instead of being cut by the cast.
    if (value < 1 || value > UINT16_MAX)
        value = CGfxEngineBrimel::kDefaultShadowMinification;
    CGfxEngineBrimel::shadowMinification = static_cast<uint16_t>(value);
}

void readTextureSettings()
{
    // The engine numbers the increments u1, u2, v1, v2, while the keys are read as u1, v1, u2, v2.
    // Keep the engine's order here and in setTexIncrements, or the second u and the first v change
    // places.
    float u1 = g_gfxEngine.texIncrement(0);
    float u2 = g_gfxEngine.texIncrement(1);
    float v1 = g_gfxEngine.texIncrement(2);
    float v2 = g_gfxEngine.texIncrement(3);
    readFloat("Texture", "ftu1Incr", u1);
    readFloat("Texture", "ftv1Incr", v1);
    readFloat("Texture", "ftu2Incr", u2);
    readFloat("Texture", "ftv2Incr", v2);
    g_gfxEngine.setTexIncrements(u1, u2, v1, v2);
    readFloat("Texture", "vidmem_usage", CGfxEngineBrimel::vidmemUsage);
    // The exact comparison works because "0", the text for a missing key, converts to exactly
    // 0.0f.
    if (CGfxEngineBrimel::vidmemUsage == 0.0f)
        CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
    readLong("Texture", "vidmem_max", "0", CGfxEngineBrimel::vidmemMax);
    if (CGfxEngineBrimel::vidmemMax == 0)
        CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
}

bool hasNoArea(const VideoSettings& settings)
{
    return settings.width <= 0 || settings.height <= 0;
}

void checkDisplayModes(const SettingsContext& context)
{
    // A dedicated server, or a start without enumerated modes, has no list to check against, so
    // its size counts as listed.
    const bool listed = context.dedicatedServer || !context.displayModes ||
                        context.displayModes->isVideoModeValid(g_videoSettings.width, g_videoSettings.height, -1);
    // The area is tested separately because an unchecked size may still be 0 or negative. The
    // second settings get this test alone and are not looked up in the mode list.
    if (!listed || hasNoArea(g_videoSettings))
        ResetToFallbackMode(g_videoSettings);
    if (hasNoArea(g_videoSettingsW))
        ResetToFallbackMode(g_videoSettingsW);
}

}  // namespace

std::string SettingsFilePath()
{
    return UserFileReadPath(kSettingsFileName);
}

bool WriteSetting(const char* section, const char* key, const char* value)
{
    // A key or value with a line break would add lines to the file (other keys, other sections).
    const auto breaks = [](const char* text) { return text && std::strpbrk(text, "\r\n"); };
    // Null texts pass this check; they are replaced by empty ones only for the log line, since its
    // format needs real strings.
    if (breaks(section) || breaks(key) || breaks(value)) {
        dbgLog("[W] settings: refused to write [%.64s] %.64s: a line break would add lines\n", section ? section : "",
               key ? key : "");
        return false;
    }
    const std::string path = UserFileCopyForWrite(kSettingsFileName);
    // An empty path means that no writable copy could be made, and the write is then not
    // attempted.
    return !path.empty() && platform::iniWriteString(path, section, key, value);
}

void ReadUdpPortSetting()
{
    readPortUdp();
}

int32_t LogRepeatedSettingsSections(const std::string& path)
{
    std::ifstream file(platform::resolvePath(path));
    std::set<std::string> seen;
    std::string line;
    int32_t repeated = 0;
    // A file that did not open ends the loop at once, and the answer is 0.
    while (std::getline(file, line)) {
        const size_t open = line.find_first_not_of(" \t");
        const size_t close = line.find(']');
        // Only lines whose first non-blank character is "[" and that close it later count as
        // sections. For a tab followed by "[Texture]", open is 1 and close is 9, so the name is
        // the 7 characters from index 2.
        if (open == std::string::npos || line[open] != '[' || close == std::string::npos || close < open)
            continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        // The set holds lower-case names, so "[general]" repeats "[General]", while the log shows
        // the spelling in the file. A name found three times counts as two repeats.
        if (seen.insert(lowerCase(name)).second)
            continue;
        dbgLog("[settings] section [%s] appears more than once in %s: only the first one is read\n", name.c_str(),
               path.c_str());
        ++repeated;
    }
    return repeated;
}

void ReadStartSettings()
{
    LogRepeatedSettingsSections(SettingsFilePath());
    readPortUdp();
    readMasterServer();
    readHttpsCaFile();
    LanguageTexts texts;
    readLanguages(texts);
    takeLanguagesOver(texts);
}

bool ReadSettings(const SettingsContext& context)
{
    ReadVideoSettings("video-settings.txt", g_videoSettings);
    ReadVideoSettings("video-settings_w.txt", g_videoSettingsW);
    g_fullScreen = !context.windowedFromCommandLine;
    // Must follow both video reads, because it corrects the sizes they have just stored.
    checkDisplayModes(context);

    g_gfxEngine.clearStaticAttr(CGfxEngineBrimel::kAttributeBit3);
    readShadowMinification();
    readLong("General", "ForcedPixelFormat", "-1", g_forcedPixelFormat);
    readLong("General", "ScreenPosX", "0", g_screenPosX);
    readLong("General", "ScreenPosY", "0", g_screenPosY);
    readTextureSettings();
    readLong("MultiPlayer", "NetClientLatency", "0", g_netClientLatency);
    readPortUdp();
    LanguageTexts texts;
    readLanguages(texts);
    takeLanguagesOver(texts);

    // The answer is kept until the end, so the graphics folder is still set when the item database
    // cannot be read.
    const bool itemDb = context.loadItemDb ? context.loadItemDb() : LoadItemDb();
    std::strcpy(g_gfxFolderName, "GFX\\");
    CTGAUtility::setGfxFolder();
    return itemDb;
}

int32_t ReadMinTiles4444Setting()
{
    int32_t value = 0;
    readLong("Texture", "minTiles4444", "0", value);
    return value;
}

void SelectPixelLayout(bool dedicatedServer)
{
    // The condition covers both tests: a dedicated server takes 2 even when a format is forced.
    const int32_t selector = dedicatedServer || g_forcedPixelFormat == -1 ? 2 : g_forcedPixelFormat;
    SetPixelLayout16(selector);
    CTGAUtility::syncTargetFormat();
}

// Repeats by hand the initial values given at the top, so a changed start value must be changed in
// both places. The graphics folder name and the item database are left alone.
void ResetSettingsToStartValues()
{
    g_portUdp = kDefaultUdpPort;
    g_masterServer[0] = '\0';
    _httpUrl::setExtraCaFile("");
    std::strcpy(g_language, "en");
    std::strcpy(g_languageSet, "en");
    std::strcpy(g_languageVoice, "en");
    g_forcedPixelFormat = -1;
    g_screenPosX = 0;
    g_screenPosY = 0;
    g_netClientLatency = 0;
    g_fullScreen = true;
    g_videoSettings = VideoSettings{};
    g_videoSettingsW = VideoSettings{};
    g_gfxEngine.setTexIncrements(0.0f, 0.0f, 0.0f, 0.0f);
    CGfxEngineBrimel::vidmemUsage = CGfxEngineBrimel::kDefaultVidmemUsage;
    CGfxEngineBrimel::vidmemMax = CGfxEngineBrimel::kDefaultVidmemMax;
    CGfxEngineBrimel::shadowMinification = CGfxEngineBrimel::kDefaultShadowMinification;
}

}  // namespace zq
