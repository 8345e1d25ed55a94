// The game-state script functions: display and input settings, saved games, mods, clocks, further
// script files and the date.
#include "scriptif/gamefunctions/gamestatefunctions.h"

#include "commands/gameshell.h"
#include "commands/stagingshell.h"
#include "gfx/display/savejpeg.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/sprites/tgautility.h"
#include "gui/text/hudscreen.h"
#include "map/savegame/savegamelist.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "scriptif/gamefunctions/gamecontrolfunctions.h"
#include "scriptif/gamefunctions/modtoload.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/memrectbuffer.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/filesystem.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/system/genwindowsfuncs.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/scriptthread.h"
#include "zqscript_lib/values/scripthandles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zq {

namespace {

// Serves script calls by name: GameStateFunction finds a callback in kFunctions, and the callback
// checks its arguments through scriptCommandPrologue before it does its work. Settings, clocks and
// started scripts go through the staging shell or the game shell, while saving and loading are
// posted as messages on the game-control channel. Saved games are addressed by their position in
// the list that sm_getSaveGames returns. The mod list g_mods is filled by mods::enumerate and read
// by mods::getCount and mods::getName, so a script has to enumerate first. Text answers live in
// four shared slots, and a later answer in the same slot replaces the earlier one.
constexpr const char* kModsFolder = "custom\\mods";
constexpr const char* kModScriptName = "mod.script";
constexpr const char* kScriptsFolder = "scripts\\";
constexpr int32_t kTextPayloadSize = 1024;
constexpr int32_t kScreenShotQuality = 100;
// Turns a byte count into rows: the number of rows is bytes / (width * 3), so the frame size has
// to be a whole multiple of width * 3.
constexpr int32_t kScreenShotPixelBytes = 3;
// A double, because it is compared with the computed sides before they are narrowed to int32_t.
constexpr double kMaxMiniMapSide = 16384.0;

// Holds folder names, not paths. It is empty until mods::enumerate has run, so until then the
// count is 0 and every name is "".
std::vector<std::string> g_mods;
// Kept between calls: while no file of this name can be read, game::getNextAvailableSaveFilename
// answers the same name again.
std::string g_nextSaveName = "savegames/save000.sg";

// The callers look at getParamCount() before they ask for an optional argument; this helper does
// not check the index itself.
int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// A parameter that yields no text gives "", so callers can build a std::string from the answer
// without a null check.
const char* textArg(CScriptLine* call, int32_t index)
{
    const char* text = scriptParamText(call->getParam(index));
    return text ? text : "";
}

// The texts a function answers, each valid until its next call. The handle table is made first,
// so that it outlives the texts.
CScriptResultText& resultText(int32_t slot)
{
    scriptHandles();
    // Slot 0 holds the next save name, slot 1 is shared by the four cmdSavedGameText getters, slot
    // 2 holds the shown save name and slot 3 the mod name. Asking for a date after a path
    // therefore reuses the slot of the path.
    static CScriptResultText texts[4];
    return texts[slot];
}

// The answer points into the list itself, so use it before anything rebuilds the list. A negative
// id or one at or past the size gives null, which the callers turn into a "none" text or a result
// of 0.
const SaveGameEntry* saveEntry(int32_t index)
{
    const std::vector<SaveGameEntry>& list = sm_getSaveGames();
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

// The Linux path of a game path below the write root; empty when it leaves the root.
std::string inWriteRoot(const std::string& gamePath)
{
    std::string path;
    return platform::resolveInRoot(platform::writeRoot(), gamePath, path) ? path : std::string();
}

// Whether a save file of that game path can be read (the write root's, then the game folder's).
bool saveFileReadable(const std::string& gamePath)
{
    // A path that leaves the write root comes back empty and skips the first test, so it is looked
    // for through resolvePath alone.
    const std::string written = inWriteRoot(gamePath);
    return (!written.empty() && platform::canOpenFile(written, false)) ||
           platform::canOpenFile(platform::resolvePath(gamePath), false);
}

// ---- display and input ----

bool cmdSetResolution(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(x,y)", {"*,*"}, script, call, op);
    // A state of 0 ends the call with true and a negative one with false. The body may read its
    // arguments only after a positive state. The same test opens the other callbacks of this
    // table.
    if (state <= 0)
        return state == 0;
    stagingShell().reapplyWindowMode();
    call->setResult(1);
    return true;
}

bool cmdSetMouseHandling(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sMouseHandling (0 = lmb&rmb, 1 = lmb only)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stagingShell().setMouseHandling(intArg(call, 0));
    call->setResult(1);
    return true;
}

// One body for both axes: the template argument picks width or height at compile time, and each
// instantiation has its own row in kFunctions.
template <bool Width>
bool cmdGetResolution(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(Width ? g_hudScreen.width() : g_hudScreen.height());
    return true;
}

bool cmdSetScrollSpeed(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sMin,sMax,sIncrease,sDelay)", {"*,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stagingShell().setScrollSettings(intArg(call, 0), intArg(call, 1), intArg(call, 2), intArg(call, 3));
    call->setResult(1);
    return true;
}

bool cmdSetMiniMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bVisible)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stagingShell().setMiniMapVisible(intArg(call, 0) != 0);
    return true;
}

// ---- saved games ----

// Deletes the entry's file when it lies in the write root; the list stays as it is.
bool cmdDeleteSavedGame(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sId)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const SaveGameEntry* entry = saveEntry(intArg(call, 0));
    bool deleted = false;
    if (entry && !entry->path.empty()) {
        // An entry may lie outside the write root; its path is then empty here and no deletion is
        // tried. As the list is not rebuilt afterwards, the ids a script already holds keep their
        // meaning until game::refreshSavedGamesList.
        const std::string path = inWriteRoot(entry->path);
        deleted = !path.empty() && platform::deleteFile(path);
        // Reached both for a path outside the write root and for a deletion that failed. An
        // unknown id or an entry without a path answers 0 without a log line.
        if (!deleted)
            dbgLog("[W] game::deleteSavedGame: '%s' is not a save game of the write root\n", entry->path.c_str());
    }
    call->setResult(deleted ? 1 : 0);
    return true;
}

// The kept name first, then the numbers from 1 on, up to the first name without a file.
bool cmdGetNextAvailableSaveFilename(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // With save000 and save001 present, k = 1 sets save001, which can be read, and k = 2 sets
    // save002, which cannot, so the loop ends there. Once the kept name has a file, the search
    // starts again at 1, so a lower number freed by a deletion is found again. The bound keeps the
    // number at three digits, with save999 as the last name set.
    for (int32_t k = 1; saveFileReadable(g_nextSaveName) && k < 1000; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, kSaveNameFormat, int(k));
        g_nextSaveName = name;
    }
    call->setResult(resultText(0).set(g_nextSaveName));
    return true;
}

// A text of a saved-game entry; none for an index outside the list.
template <std::string SaveGameEntry::*Field>
bool cmdSavedGameText(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sId)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const SaveGameEntry* entry = saveEntry(intArg(call, 0));
    // An id outside the list answers a "none" text, which differs from an entry whose field is
    // merely empty. Field is a member pointer fixed at compile time, so the path, level, date and
    // play time getters share this body.
    call->setResult(entry ? resultText(1).set(entry->*Field) : resultText(1).setNone());
    return true;
}

// The save name of a current save; older versions show it as "<vVERSION - NAME>", or as
// "*vVERSION - NAME*" while the interface is forced on.
bool cmdGetSavedGameName(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sId)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const SaveGameEntry* entry = saveEntry(intArg(call, 0));
    if (!entry) {
        call->setResult(resultText(2).setNone());
        return true;
    }
    // The version is compared as text, so any difference in spelling makes the save count as an
    // older one.
    if (entry->version == kCurrentSaveVersion) {
        call->setResult(resultText(2).set(entry->name));
        return true;
    }
    char text[512];
    // Version "1.08" with the name "Dawn" gives "<v1.08 - Dawn>". The text is cut at 511
    // characters, so a very long name loses its end and the closing mark.
    std::snprintf(text, sizeof text, gameShell().isInterfaceForced() ? "*v%s - %s*" : "<v%s - %s>",
                  entry->version.c_str(), entry->name.c_str());
    call->setResult(resultText(2).set(text));
    return true;
}

bool cmdGetSavedGamesCount(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(int32_t(sm_getSaveGames().size()));
    return true;
}

bool cmdRefreshSavedGamesList(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // An id is a position in the list, so an id taken before the refresh may name another entry
    // after it. Scripts should read the count and the ids again.
    sm_listSaveGames();
    call->setResult(1);
    return true;
}

// The save file name as the save and the load take it ('/' read as '\\'); false (logged) when
// the name is refused.
bool acceptSaveFile(const char* function, const char* file, std::string& out)
{
    out = file;
    // The separators are changed before the check, so that the name tested is exactly the name
    // that is posted. On refusal out still holds the changed name, so callers must go by the
    // return value.
    std::replace(out.begin(), out.end(), '/', '\\');
    if (sm_isSafeSaveFile(out.c_str()))
        return true;
    dbgLog("[W] %s: refused the save file name '%.128s'\n", function, file);
    return false;
}

bool cmdSave(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile[,strSaveGameName = '<mapname>'])", {"string,string", "string"},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    // Without a second argument the save is named after the current map. That name may be null,
    // which is why it is tested again when the payload is written.
    const char* name = call->getParamCount() > 1 ? textArg(call, 1) : stagingShell().currentMapName();
    std::string file;
    // A refused name posts nothing, yet the callback returns true, so the script goes on.
    if (!acceptSaveFile("game::save", textArg(call, 0), file))
        return true;
    _datastream payload(kTextPayloadSize);
    // The order is the command, the file and then the shown name; whoever reads the message has to
    // take them in the same order. The callback only posts the request and does not report whether
    // the save was written.
    payload.writeLong(kSaveGameCommand);
    payload.writeText(file.c_str());
    payload.writeText(name ? name : "");
    _message::getInstance().post(kGameControlChannel, payload);
    return true;
}

// The caller and its parents wait: the load replaces the scripts.
bool cmdLoad(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile[,bStartPaused = false])", {"string", "string,value"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    std::string file;
    if (!acceptSaveFile("game::load", textArg(call, 0), file))
        return true;
    // The pause comes after the name is accepted: if a refused name paused the scripts, no load
    // would follow to replace them and they would stay waiting.
    script->setPaused(true, true);
    _datastream payload(kTextPayloadSize);
    payload.writeLong(kLoadGameCommand);
    payload.writeText(file.c_str());
    // The start-paused flag is a single byte, unlike the command written as a long, so the reader
    // must take one byte. It is 1 only when the second argument is given and is not zero.
    payload << uint8_t(call->getParamCount() > 1 && intArg(call, 1) != 0 ? 1 : 0);
    _message::getInstance().post(kGameControlChannel, payload);
    return true;
}

// ---- mods ----

void addMod(const char* path, void*)
{
    // "custom\mods\<name>\...\mod.script": the folder that holds the file names the mod.
    std::string folder(path);
    // For "custom\mods\alpha\mod.script" the folder becomes "custom\mods\alpha" and the name
    // "alpha". For a deeper "custom\mods\alpha\beta\mod.script" the name is "beta", since the
    // innermost folder counts. Either kind of slash is accepted as separator.
    const size_t file = folder.find_last_of("\\/");
    if (file == std::string::npos)
        return;
    folder.resize(file);
    // The position found in folder is valid in path too, because one was copied from the other.
    // The comparison is exact, so a file name that differs in case is left out.
    if (std::strcmp(path + file + 1, kModScriptName) != 0)
        return;
    const size_t parent = folder.find_last_of("\\/");
    const std::string name = parent == std::string::npos ? folder : folder.substr(parent + 1);
    // Letters, digits, '_' and '-' may form a name; a folder with a space or a dot is skipped
    // without a log line. The cast to unsigned char is needed because isalnum is undefined for
    // negative values. Two folders of the same name below different parents are both listed.
    bool valid = !name.empty();
    for (const char c : name)
        valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    if (valid)
        g_mods.push_back(name);
}

bool cmdModsEnumerate(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // addMod appends, so without this a second enumeration would list the mods twice.
    g_mods.clear();
    findFiles(kModsFolder, kModScriptName, addMod, nullptr, kFindRecursive | kFindFilesOnly);
    call->setResult(int32_t(g_mods.size()));
    return true;
}

bool cmdModsGetCount(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(ModCount());
    return true;
}

bool cmdModsGetName(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // An index outside the list answers an empty text rather than "none".
    call->setResult(resultText(3).set(ModName(intArg(call, 0))));
    return true;
}

// A text argument names the mod (a refused name is logged and empties the buffer); anything else
// empties it.
bool cmdModsSetModToLoad(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* name = scriptParamText(call->getParam(0));
    // The second call, with null, drops an earlier choice, so that a refused name does not leave
    // the previous mod selected. The script gets 0 in either case.
    if (!mods_setModToLoad(name))
        mods_setModToLoad(nullptr);
    call->setResult(0);
    return true;
}

// ---- screenshots ----

// The current frame's pixels (3 bytes each, rows of the screen width) as a JPEG file below the
// write root; 0 when written (its full path then goes on the clipboard), -1 (logged) otherwise.
bool cmdScreenShot(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile[,sQuality(1-100)])", {"string", "string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* file = textArg(call, 0);
    const int32_t quality = call->getParamCount() > 1 ? intArg(call, 1) : kScreenShotQuality;
    // The failure answer is set first, so every early return below reports -1 and only the end of
    // the function changes it to 0.
    call->setResult(-1);
    // The program's engine (tests put their own in).
    CGfxEngine& gfx = g_hudScreen.engine();
    const int32_t width = gfx.screenWidth();
    const int32_t bytes = gfx.api().screen_getMem();
    // The width is tested first, since it is a divisor in the last test. A frame 1024 wide and 768
    // high has 2,359,296 bytes; divided by 1024 * 3 that leaves no remainder and gives 768 rows. A
    // remainder would mean that the rows do not have 3 bytes per pixel.
    if (width <= 0 || bytes <= 0 || bytes % (width * kScreenShotPixelBytes) != 0) {
        dbgLog("[E] game::screenShot: the frame cannot be read\n");
        return true;
    }
    std::vector<uint8_t> captured(static_cast<size_t>(bytes));
    // The capture must deliver exactly the size asked for before, or the buffer and the row count
    // derived from it would not fit the picture.
    if (gfx.api().screen_capture(captured.data()) != bytes) {
        dbgLog("[E] game::screenShot: the frame cannot be read\n");
        return true;
    }
    const std::vector<uint8_t> pixels = captured;
    const std::string path = platform::writePath(file);
    if (path.empty() ||
        !saveJPEG(width, path.c_str(), quality, pixels.data(), bytes / (width * kScreenShotPixelBytes))) {
        dbgLog("[E] game::screenShot: '%.256s' cannot be written\n", file);
        return true;
    }
    // The path is made absolute, and its "." and ".." parts are removed by text alone. This comes
    // after the file is written, so a failed screenshot leaves the clipboard as it was.
    CGenWindowsFuncs::setClipboardText(std::filesystem::absolute(path).lexically_normal().c_str());
    call->setResult(0);
    return true;
}

// The map's tile colours as a TGA file below the write root, at the mini-map factor times the
// scale; 0 when written (its full path then goes on the clipboard), -1 (logged) otherwise. An
// image narrower or lower than 1 pixel or larger than 16,384 is refused before anything is made.
bool cmdSaveMiniMap(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile, [fScale = 1.0])", {"string", "string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* file = textArg(call, 0);
    const float scale = call->getParamCount() > 1 ? call->getParam(1)->getFloatValue() : 1.0f;
    call->setResult(-1);
    IStagingShell& shell = stagingShell();
    const float factor = shell.miniMapFactor();
    // A map 8192 pixels wide at a factor of 0.125 and a scale of 1 gives 1024. Fractions are cut
    // off, and the value stays a double until the range check has passed.
    const double width = std::trunc(double(shell.mapPixelWidth()) * factor * scale);
    const double height = std::trunc(double(scale) * (double(factor) * shell.mapPixelHeight()));
    // Written as a negated "in range" test so that a NaN from the scale is refused too, as every
    // comparison with it is false. It must come before the casts to int32_t, which are undefined
    // for values out of range.
    if (!(width >= 1.0 && width <= kMaxMiniMapSide && height >= 1.0 && height <= kMaxMiniMapSide)) {
        dbgLog("[W] game::saveMiniMap: an image of %.0f x %.0f pixels is not made\n", width, height);
        return true;
    }
    CMemRectBuffer grid;
    grid.create16(int32_t(width), int32_t(height));
    // The renderer gets the same product of factor and scale that the grid was sized with;
    // changing one without the other would make the drawing and the image disagree.
    if (!shell.renderMiniMap(grid, factor * scale)) {
        dbgLog("[W] game::saveMiniMap: no level to draw\n");
        return true;
    }
    // The renderer writes 1-5-5-5 pixels, the form the TGA writer stores.
    PureGfxPtr picture(pureGfx_new(2, int32_t(width), int32_t(height)));
    if (!picture || !picture->pData)
        return true;
    // Each pixel takes 2 bytes. The picture's rows are packed: at 1024 pixels a row is 2048 bytes
    // and row 3 starts at byte 6144. Copying row by row asks the grid for each row's address, so
    // its rows need not follow one another directly.
    const size_t rowBytes = size_t(width) * 2;
    for (int32_t y = 0; y < int32_t(height); ++y)
        std::memcpy(picture->pData + size_t(y) * rowBytes, grid.cellAddress(0, y), rowBytes);
    const std::string path = platform::writePath(file);
    FILE* out = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    const bool written = out && CTGAUtility().write(out, picture.get());
    // The file is closed whether or not the writer succeeded. A failing close can mean that
    // buffered data did not reach the disk, so it leaves the result at -1.
    if (out && std::fclose(out) != 0)
        return true;
    if (!written) {
        dbgLog("[E] game::saveMiniMap: '%.256s' cannot be written\n", file);
        return true;
    }
    CGenWindowsFuncs::setClipboardText(std::filesystem::absolute(path).lexically_normal().c_str());
    call->setResult(0);
    return true;
}

// ---- clocks and dates ----

bool cmdGetMapMsecs(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()\t\t\t// real tick is pause- and gamespeed independent", {""}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    // Going through int64_t keeps the conversion from floating point defined when the value no
    // longer fits 32 bits; the narrowing then wraps. An int32_t holds about 24.8 days of
    // milliseconds.
    call->setResult(int32_t(int64_t(getTimeMsFloat() - stagingShell().mapStartTimeMs())));
    return true;
}

bool cmdGetTick(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(
        "([bGetRealTick = false])\t\t\t// real tick is pause- and gamespeed independent", {"", "*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Without an argument, or with 0, the script gets the game tick; any other value selects the
    // millisecond clock, so the two answers must not be mixed in one difference.
    if (call->getParamCount() > 0 && intArg(call, 0) != 0)
        call->setResult(int32_t(int64_t(getTimeMsFloat())));
    else
        call->setResult(gameShell().gameTick());
    return true;
}

bool cmdDateTimeGet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(dt_defines)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(CGenWindowsFuncs::getDatePart(intArg(call, 0)));
    return true;
}

// ---- further scripts ----

// "scripts\<file>" in an engine of its own whose parent is the game script; it runs from the next
// in-game frame on. The id of its main thread, or -1 (logged) when it does not compile.
bool cmdExecScript(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strScriptFile)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto engine = std::make_unique<CScript>();
    engine->reset();
    // The parent is the game script's running thread, or its first thread when none is running, or
    // null when it has no threads. Without a game script no parent is set.
    if (CScript* game = gameShell().gameScript())
        engine->setParentThread(game->runningThread ? game->runningThread
                                                    : (game->threads.count() > 0 ? game->threads.at(0) : nullptr));
    const std::string path = std::string(kScriptsFolder) + textArg(call, 0);
    // The engine is still owned by the local pointer, so returning here destroys it together with
    // whatever was loaded.
    if (!engine->loadFile(path.c_str()) || !engine->compile()) {
        dbgLog("execscript: compile error:\n%s", engine->getError() ? engine->getError() : "");
        call->setResult(-1);
        return true;
    }
    if (!engine->start(nullptr) || engine->threads.count() == 0) {
        call->setResult(-1);
        return true;
    }
    // The id is read before the hand-over, because adoptRunningScript receives the owning pointer
    // itself and the engine may no longer be reachable through it afterwards.
    const int32_t id = int32_t(engine->threads.at(0)->threadId);
    if (!stagingShell().adoptRunningScript(engine)) {
        dbgLog("[W] game::execScript: no game runs scripts beside its own; '%s' is not run\n", path.c_str());
        call->setResult(-1);
        return true;
    }
    call->setResult(id);
    return true;
}

bool cmdIsScriptRunning(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lThreadId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The id to ask about is the one that game::execScript answered.
    call->setResult(stagingShell().isRunningScriptThread(intArg(call, 0)) ? 1 : 0);
    return true;
}

// The callbacks are local to this source, so a script reaches one only through its row here. A new
// function needs both the callback and a row.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"game::setResolution", cmdSetResolution},
    {"game::setMouseHandling", cmdSetMouseHandling},
    {"game::getResolutionX", cmdGetResolution<true>},
    {"game::getResolutionY", cmdGetResolution<false>},
    {"game::setScrollSpeed", cmdSetScrollSpeed},
    {"game::deleteSavedGame", cmdDeleteSavedGame},
    {"game::getNextAvailableSaveFilename", cmdGetNextAvailableSaveFilename},
    {"game::getSavedGameFilename", cmdSavedGameText<&SaveGameEntry::path>},
    {"game::getSavedGameLevelFilename", cmdSavedGameText<&SaveGameEntry::level>},
    {"game::getSavedGameName", cmdGetSavedGameName},
    {"game::getSavedGameDate", cmdSavedGameText<&SaveGameEntry::date>},
    {"game::getSavedGameTimePlayed", cmdSavedGameText<&SaveGameEntry::playTime>},
    {"game::getSavedGamesCount", cmdGetSavedGamesCount},
    {"game::refreshSavedGamesList", cmdRefreshSavedGamesList},
    {"game::save", cmdSave},
    {"game::load", cmdLoad},
    {"mods::enumerate", cmdModsEnumerate},
    {"mods::getCount", cmdModsGetCount},
    {"mods::getName", cmdModsGetName},
    {"mods::setModToLoad", cmdModsSetModToLoad},
    {"game::screenShot", cmdScreenShot},
    {"game::saveMiniMap", cmdSaveMiniMap},
    {"game::setMiniMap", cmdSetMiniMap},
    {"game::getMapMsecs", cmdGetMapMsecs},
    {"game::getTick", cmdGetTick},
    {"game::execScript", cmdExecScript},
    {"game::isScriptRunning", cmdIsScriptRunning},
    {"datetime::get", cmdDateTimeGet},
};

}  // namespace

ScriptCommandCallback GameStateFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

int32_t ModCount()
{
    return int32_t(g_mods.size());
}

// The pointer refers to the string inside g_mods and is valid until the list changes, as the next
// mods::enumerate does. An index outside the list gives "".
const char* ModName(int32_t index)
{
    return index >= 0 && size_t(index) < g_mods.size() ? g_mods[size_t(index)].c_str() : "";
}

}  // namespace zq
