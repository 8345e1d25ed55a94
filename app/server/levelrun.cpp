// A level run headless as the dedicated server runs it, and the lines that report its state.
#include "app/server/levelrun.h"

#include "app/control/gamecontrol.h"
#include "app/frame/gameframe.h"
#include "app/frame/gametick.h"
#include "app/frame/mainloop.h"
#include "app/level/leavegame.h"
#include "app/level/levelstart.h"
#include "app/reports/logfiles.h"
#include "app/startup/appmain.h"
#include "app/startup/gameexit.h"
#include "map/savegame/savegame.h"
#include "objects/world/objectworld.h"
#include "platform/files/files.h"
#include "platform/files/ini.h"
#include "platform/files/userfolders.h"
#include "platform/msgbox/msgbox.h"
#include "platform/process/termination.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/gamenames.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <cctype>
#include <cinttypes>
#include <cstring>
#include <string_view>

namespace zq {

namespace {

constexpr const char* kSettingsFile = "Brimel.ini";
constexpr const char* kReloadFile = "savegames\\levelrun.sg";
// Frames a level may stand still (paused) before the run gives up.
constexpr int32_t kMaxFramesWithoutTick = 1000;

// ---- what the run hears of the program ----

// The first problems the program reports while the run watches: the level start's progress line
// ("the level ... cannot start: <file>: ...") and a message box (the item database at start-up).
std::string g_problem;
std::string g_boxProblem;
std::FILE* g_chatter = nullptr;

std::string oneLine(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " ");
    return text;
}

class ProblemBoxes : public platform::IMessageBoxService {
public:
    int32_t show(const platform::MessageBoxRequest& request) override
    {
        if (g_boxProblem.empty())
            g_boxProblem = oneLine(request.text);
        return platform::firstButtonOf(request.type);
    }
};

void chatterLine(const char* line)
{
    if (g_chatter)
        std::fputs(line ? line : "", g_chatter);
}

void progressLine(const char* line)
{
    const std::string_view text = line ? line : "";
    if (g_problem.empty() && text.find("cannot start") != std::string_view::npos) {
        g_problem = oneLine(std::string(text));
        if (g_problem.rfind("[E] ", 0) == 0)
            g_problem.erase(0, 4);
    }
    if (g_chatter) {
        std::fputs(line ? line : "", g_chatter);
        std::fflush(g_chatter);
    }
}

// ---- steps ----

// The frames follow one another at once: the fixed step, not the real clock, drives the run.
void noSleep(uint32_t)
{
}

bool holdsSettingsFile(const std::string& folder)
{
    return platform::canOpenFile(folder + "/" + kSettingsFile, false);
}

std::string displayNameOf(const std::string& level)
{
    char name[256] = {};
    platform::iniGetString("Levels\\" + level + ".ini", "General", "Name", level.c_str(), name, sizeof name);
    return name;
}

// The game-control commands the start-up left (the console script's start of its level) go
// unheard; the run starts its own level as game::startMap does.
void postLevelStart(const std::string& level)
{
    _message& bus = _message::getInstance();
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
    bus.dispatchAll(kGameControlChannelId);
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    _datastream payload(256);
    payload.writeLong(GCC_STARTMAP);
    payload.writeText(("Levels\\" + level + ".ini").c_str());
    payload.writeText(displayNameOf(level).c_str());
    payload << uint8_t(0);
    bus.post(kGameControlChannelId, payload);
}

bool levelRuns(const std::string& level)
{
    return g_problem.empty() && g_gameState == kGameStateInGame && !g_levelInitPhase && g_currentLevelPath == level;
}

// Saves the level and loads it again, as a player's save and load do; the file goes afterwards.
bool reload(std::string& problem)
{
    if (!sm_saveGame(kReloadFile, "levelrun")) {
        problem = std::string("the save '") + kReloadFile + "' could not be written";
        return false;
    }
    const bool loaded = sm_loadGame(kReloadFile);
    platform::deleteFile(platform::writePath(kReloadFile));
    if (!loaded)
        problem = std::string("the save '") + kReloadFile + "' could not be loaded";
    return loaded;
}

int32_t fail(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "levelrun: %s\n", why.c_str());
    std::fflush(err);
    return 1;
}

bool readCount(std::string_view text, int64_t limit, int64_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

}  // namespace

int32_t LevelTick()
{
    return lCurrentTick / kGameTickMs;
}

std::array<int32_t, kPartyRecordCount> PartyObjectCounts()
{
    std::array<int32_t, kPartyRecordCount> counts{};
    forEachObjectPtr(&objectWorld().mainUsed, [&counts](_OBJECT* object) {
        if (!object->bDeleted && object->sParty >= 0 && object->sParty < kPartyRecordCount)
            ++counts[size_t(object->sParty)];
        return 0;
    });
    return counts;
}

std::string StateHashText(uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

std::string LevelRunLine()
{
    std::string line = "tick " + std::to_string(LevelTick()) + " objects";
    for (int32_t count : PartyObjectCounts())
        line += " " + std::to_string(count);
    return line + " hash " + StateHashText(sm_stateHash());
}

std::string StateHashLine()
{
    return std::string(kStateHashLine) + " tick " + std::to_string(LevelTick()) + " hash " +
           StateHashText(sm_stateHash());
}

bool ParseLevelRunArguments(int argc, const char* const* argv, LevelRunOptions& options, std::string& problem)
{
    bool haveLevel = false;
    bool haveTicks = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t colon = arg.find(':');
        const std::string_view key = arg.substr(0, colon == std::string_view::npos ? arg.size() : colon + 1);
        const std::string_view value = colon == std::string_view::npos ? std::string_view() : arg.substr(colon + 1);
        int64_t number = 0;
        if (key == "-gamedir:" && !value.empty()) {
            options.gameFolder = value;
        } else if (key == "-level:" && !value.empty()) {
            options.level = value;
            haveLevel = true;
        } else if (key == "-ticks:" && readCount(value, INT32_MAX / kGameTickMs, number)) {
            options.ticks = int32_t(number);
            haveTicks = true;
        } else if (key == "-seed:" && readCount(value, UINT32_MAX, number)) {
            options.seed = uint32_t(number);
        } else if (key == "-every:" && readCount(value, INT32_MAX, number) && number > 0) {
            options.every = int32_t(number);
        } else if (key == "-reload:" && readCount(value, INT32_MAX, number)) {
            options.reloadAt = int32_t(number);
        } else if (arg == "-v") {
            options.verbose = true;
        } else {
            problem = "'" + std::string(arg) + "' is not understood";
            return false;
        }
    }
    if (!haveLevel || !haveTicks) {
        problem = "name the level and the ticks: levelrun [-gamedir:<folder>] -level:<level> -ticks:<n> "
                  "[-seed:<n>] [-every:<n>] [-reload:<tick>] [-v]";
        return false;
    }
    return true;
}

int32_t RunLevel(const LevelRunOptions& options, std::FILE* out, std::FILE* err)
{
    g_problem.clear();
    g_boxProblem.clear();
    // A level that cannot start asks a dedicated server to end; the run ends by itself instead.
    g_exitRequested = false;
    SetGameExitCode(0);
    g_chatter = options.verbose ? stderr : nullptr;
    if (!isSafeGameName(options.level.c_str(), true))
        return fail(err, "the level name '" + options.level + "' is refused");
    if (!options.gameFolder.empty()) {
        const std::string folder = platform::fullPath(options.gameFolder);
        if (!holdsSettingsFile(folder))
            return fail(err, "'" + folder + "' is no game folder: it holds no " + kSettingsFile);
        g_gameFolderOverride = folder.c_str();
    }

    // The dedicated server's start-up, every frame one game tick, without network. The log's lines
    // go to its file and, with -v, to standard error.
    setLogConsoleSink(chatterLine);
    ProblemBoxes boxes;
    platform::setMessageBoxService(&boxes);
    std::string line = "-ds:levelrun -lf -step:" + std::to_string(kGameTickMs) + " -seed:" + std::to_string(options.seed);
    const std::string full = "levelrun " + line;
    const bool started = AppStart(line.data(), full.c_str(), false);
    SetProgressConsole(progressLine);
    SetFrameSleep(noSleep);
    if (!started) {
        platform::setMessageBoxService(nullptr);
        return fail(err, g_boxProblem.empty() ? "the game could not start (see its log.txt)" : g_boxProblem);
    }

    postLevelStart(options.level);
    GameFrame();
    int32_t result = 0;
    if (!levelRuns(options.level)) {
        const std::string why = !g_problem.empty() ? g_problem : g_boxProblem;
        result = fail(err, why.empty() ? "the level '" + options.level + "' did not start" : why);
    } else {
        int32_t printed = -1;
        int32_t stillFrames = 0;
        while (result == 0 && LevelTick() < options.ticks) {
            const int32_t before = LevelTick();
            GameFrame();
            const int32_t tick = LevelTick();
            stillFrames = tick == before ? stillFrames + 1 : 0;
            if (platform::terminationRequested())
                result = fail(err, "stopped at tick " + std::to_string(tick));
            else if (!levelRuns(options.level))
                result = fail(err, "the level ended at tick " + std::to_string(tick) +
                                       (g_problem.empty() ? "" : ": " + g_problem));
            else if (stillFrames >= kMaxFramesWithoutTick)
                result = fail(err, "the level stands still at tick " + std::to_string(tick));
            if (result != 0)
                break;
            if (tick % options.every == 0 && tick != printed) {
                std::fprintf(out, "%s\n", LevelRunLine().c_str());
                std::fflush(out);
                printed = tick;
            }
            std::string problem;
            if (tick == options.reloadAt && tick != before && !reload(problem))
                result = fail(err, problem);
        }
    }
    LeaveGame();
    RunGameExitSteps();
    g_exitRequested = false;
    SetGameExitCode(0);
    LogFilesClose();
    SetProgressConsole(nullptr);
    platform::setMessageBoxService(nullptr);
    g_chatter = nullptr;
    return result;
}

}  // namespace zq
