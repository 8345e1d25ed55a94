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
#include "platform/process/process.h"
#include "platform/process/termination.h"
#include "map/savegame/objectchunks.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/io/gamenames.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstring>
#include <string_view>
#include <sstream>
#include <utility>

namespace zq {

namespace {

// Plays one level inside this process as a dedicated server with a fixed step per frame, and
// writes its state to the output stream. RunLevel starts the program, posts the level start and
// calls GameFrame until LevelTick reaches the wanted count; after a frame that moved the clock it
// prints, dumps, compares and reloads, in that order. Callbacks given to the program put the first
// reported problem into the globals below, where levelRuns and the failure messages find it. For a
// comparison, UnbrokenRun starts the same executable a second time and its block lines are matched
// tick by tick. The globals make this good for one run at a time.
constexpr const char* kSettingsFile = "Brimel.ini";
constexpr const char* kReloadFile = "savegames\\levelrun.sg";
// Frames a level may stand still (paused) before the run gives up.
constexpr int32_t kMaxFramesWithoutTick = 1000;

// ---- what the run hears of the program ----

// The first problems the program reports while the run watches: the level start's progress line
// ("the level ... cannot start: <file>: ...") and a message box (the item database at start-up).
std::string g_problem;
// Kept apart from g_problem because levelRuns looks at g_problem alone: a message box does not end
// a running level, it only explains a start that failed for another reason.
std::string g_boxProblem;
std::FILE* g_chatter = nullptr;

// Trailing white space goes first, so a final line break does not turn into a trailing space:
// "a\nb\n" becomes "a b".
std::string oneLine(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " ");
    return text;
}

// Answers a box at once with its first button, so that nothing waits for a user in a headless run.
// The first text is kept; later boxes do not overwrite it.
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

// Takes the first line containing "cannot start" as the run's problem, which makes levelRuns false
// from then on. "[E] the level x cannot start: f" is stored without its first four characters.
// Null counts as an empty line, since a string_view must not be built from null.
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

// The level's own path is handed over as the default, for an ini file that has no name entry.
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
    // The listener is off while dispatchAll empties the channel, and has to be back before the new
    // message is posted, or the level start would go unheard as well.
    _message& bus = _message::getInstance();
    bus.removeListener(kGameControlChannelId, OnGameControlCommand, nullptr);
    bus.dispatchAll(kGameControlChannelId);
    bus.addListener(kGameControlChannelId, OnGameControlCommand);
    _datastream payload(256);
    // The fields form one sequence, so their order is part of the message: command, ini path,
    // display name, one byte. For "campaign\m1" the path is "Levels\campaign\m1.ini".
    payload.writeLong(GCC_STARTMAP);
    payload.writeText(("Levels\\" + level + ".ini").c_str());
    payload.writeText(displayNameOf(level).c_str());
    payload << uint8_t(0);
    bus.post(kGameControlChannelId, payload);
}

// The path test matters as much as the state: a server that has moved on to another level is still
// in the game, but no longer in the level this run was asked for.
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
    // The result is held back so that the save file is deleted after a failed load too.
    const bool loaded = sm_loadGame(kReloadFile);
    platform::deleteFile(platform::writePath(kReloadFile));
    if (!loaded)
        problem = std::string("the save '") + kReloadFile + "' could not be loaded";
    return loaded;
}

// Returns the exit code 1, so that a caller can report and set its result in one statement.
int32_t fail(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "levelrun: %s\n", why.c_str());
    std::fflush(err);
    return 1;
}

// Reads plain decimal digits only; a sign, a blank or an empty text is refused. The value may
// already be changed when the answer is false.
bool readCount(std::string_view text, int64_t limit, int64_t& value)
{
    // Ten digits are enough for INT32_MAX and UINT32_MAX, and the largest such number, 9999999999,
    // fits easily into 64 bits. The loop therefore cannot overflow, and the limit can be tested
    // once at the end.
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

// "<tick>[,<tick>...]": ticks in ascending order.
bool readTickList(std::string_view text, std::vector<int32_t>& ticks)
{
    // Each pass reads the piece before the next comma. An empty piece, as in "5," or "5,,6", fails
    // in readCount; ticks read before it stay in the list.
    while (true) {
        const size_t comma = text.find(',');
        int64_t tick = 0;
        if (!readCount(text.substr(0, comma), INT32_MAX, tick))
            return false;
        ticks.push_back(int32_t(tick));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // ReloadsAt and RunLevel look ticks up with a binary search, which needs sorted input:
    // "30,10,20" is stored as 10, 20, 30. Sorting the whole list also covers an option given
    // twice, whose ticks are appended.
    std::sort(ticks.begin(), ticks.end());
    return true;
}

// ---- the comparison with the unbroken run ----

using BlockHashes = std::vector<std::pair<std::string, uint64_t>>;

BlockHashes blockHashes()
{
    BlockHashes hashes;
    for (const StateBlock& block : sm_stateBlocks())
        hashes.emplace_back(block.name, sm_hashBytes(kStateHashSeed, block.bytes.data(), block.bytes.size()));
    return hashes;
}

// Both processes build their lines here, so equal states give equal text. FirstDifferingBlock
// splits the line at white space and each entry at its first "=", so a block name must contain
// neither.
std::string blocksLine(int32_t tick, const BlockHashes& hashes)
{
    std::string line = "blocks " + std::to_string(tick);
    for (const auto& [name, hash] : hashes)
        line += " " + name + "=" + StateHashText(hash);
    return line;
}

// The unbroken run: the tool again, without reloads, printing its block lines.
class UnbrokenRun {
public:
    // Passes on only what determines the course of the level. Reloads are left out because they
    // are what is being tested, and "-blocks" stands in place of "-compare", so the second process
    // does not start a third.
    bool start(const LevelRunOptions& options)
    {
        std::vector<std::string> argv = {platform::executablePath()};
        if (!options.gameFolder.empty())
            argv.push_back("-gamedir:" + platform::fullPath(options.gameFolder));
        argv.push_back("-level:" + options.level);
        argv.push_back("-ticks:" + std::to_string(options.ticks));
        argv.push_back("-seed:" + std::to_string(options.seed));
        argv.push_back("-blocks");
        m_pid = argv[0].empty() ? 0 : platform::startProcessReading(argv, m_lines);
        return m_pid > 0;
    }

    // The unbroken run's line of the tick; empty when it has none (it ended before).
    std::string lineAt(int32_t tick)
    {
        while (m_lines) {
            if (m_tick >= tick)
                return m_tick == tick ? m_line : std::string();
            char buffer[8192];
            std::string line;
            bool whole = false;
            // A line longer than the buffer arrives in several pieces, which are joined until one
            // ends with the line break.
            while (!whole && std::fgets(buffer, sizeof buffer, m_lines)) {
                line += buffer;
                whole = !line.empty() && line.back() == '\n';
            }
            // Nothing read at all means the end of the stream, so the process can be waited for
            // now.
            if (line.empty()) {
                finish();
                break;
            }
            line = oneLine(line);
            // Other output of the second process is passed over.
            if (line.rfind("blocks ", 0) != 0)
                continue;
            m_tick = std::atoi(line.c_str() + 7);
            m_line = line;
        }
        return std::string();
    }

    // Its exit code (after its end).
    int32_t finish()
    {
        // The open stream marks a process not yet waited for, so further calls just return the
        // stored code; it stays -1 if nothing was started. Closing comes before waiting: a process
        // still writing into a full pipe that nobody reads would never end.
        if (m_lines) {
            std::fclose(m_lines);
            m_lines = nullptr;
            m_exit = platform::waitForProcess(m_pid);
        }
        return m_exit;
    }

    // Covers the ways out of RunLevel that do not call finish themselves.
    ~UnbrokenRun() { finish(); }

private:
    int32_t m_pid = 0;
    std::FILE* m_lines = nullptr;
    int32_t m_tick = -1;
    std::string m_line;
    int32_t m_exit = -1;
};

// The tally of a comparison. firstTick stays -1 and firstBlock empty until a tick differs.
struct Comparison {
    int32_t compared = 0;
    int32_t differing = 0;
    int32_t firstTick = -1;
    std::string firstBlock;
    int32_t lastTick = -1;
};

// Writes the hashes with the same seed as blockHashes, so a dump can be set beside the block
// lines. The first and last line name the tick, which lets a reader cut one dump out of a longer
// output.
void dumpState(std::FILE* out, int32_t tick)
{
    std::fprintf(out, "dump tick %d\n", tick);
    for (const StateBlock& block : sm_stateBlocks())
        std::fprintf(out, "block %s %zu %s\n", block.name.c_str(), block.bytes.size(),
                     StateHashText(sm_hashBytes(kStateHashSeed, block.bytes.data(), block.bytes.size())).c_str());
    // Every block but the objects' byte by byte (the objects follow as text).
    for (const StateBlock& block : sm_stateBlocks()) {
        if (block.name == "[chunks]")
            continue;
        // One row holds up to 32 bytes after its decimal offset: a block of 40 bytes gives a row
        // at 0 with 32 bytes and a row at 32 with 8.
        for (size_t at = 0; at < block.bytes.size(); at += 32) {
            std::fprintf(out, "%s %zu:", block.name.c_str(), at);
            for (size_t i = at; i < std::min(block.bytes.size(), at + 32); ++i)
                std::fprintf(out, " %02x", block.bytes[i]);
            std::fputc('\n', out);
        }
    }
    std::fputs(sm_dumpObjectWorld().c_str(), out);
    // The order in which the tick walks the objects (a save keeps it in [simstate]).
    CObjectWorld& world = objectWorld();
    const std::pair<const char*, const _OBJECTPTRS*> lists[] = {{"used", &world.mainUsed},
                                                               {"free", &world.mainFree},
                                                               {"party", &world.partyList},
                                                               {"every-tick", &world.cvpList},
                                                               {"one-in-32", &world.ncvpList}};
    for (const auto& [name, list] : lists) {
        std::fprintf(out, "list %s:", name);
        forEachObjectPtr(list, [out](_OBJECT* object) {
            std::fprintf(out, " %d", object->sObjNr);
            return 0;
        });
        std::fputc('\n', out);
    }
    std::fprintf(out, "end of dump tick %d\n", tick);
    std::fflush(out);
}

}  // namespace

std::string FirstDifferingBlock(const std::string& mine, const std::string& theirs)
{
    // Equal lines have to leave here. The loop below ends only on a difference or at the end of a
    // list, so for two equal lines it would answer "the block list". Lines that differ in nothing
    // but the tick get that answer.
    if (mine == theirs)
        return {};
    std::istringstream a(mine);
    std::istringstream b(theirs);
    std::string x;
    std::string y;
    // "blocks" and the tick.
    a >> x >> x;
    b >> y >> y;
    while (true) {
        const bool moreA = bool(a >> x);
        const bool moreB = bool(b >> y);
        if (!moreA || !moreB)
            return "the block list";
        // Names are compared before hashes, since hashes of different blocks say nothing about
        // each other. "a=1 b=2" against "a=1 b=3" gives "b"; against "a=1 c=2" it gives "the block
        // list".
        const std::string nameA = x.substr(0, x.find('='));
        if (nameA != y.substr(0, y.find('=')))
            return "the block list";
        if (x != y)
            return nameA;
    }
}

bool ReloadsAt(const LevelRunOptions& options, int32_t tick)
{
    // Tick 0 is a multiple of every number and would otherwise count as a reload tick.
    if (tick <= 0)
        return false;
    if (options.reloadEvery > 0 && tick % options.reloadEvery == 0)
        return true;
    // Needs reloadTicks in ascending order. readTickList sorts them; code that fills the options
    // itself has to do the same.
    return std::binary_search(options.reloadTicks.begin(), options.reloadTicks.end(), tick);
}

int32_t LevelTick()
{
    // lCurrentTick is the game clock in milliseconds, not a count of ticks; the division rounds
    // down to whole ticks.
    return lCurrentTick / kGameTickMs;
}

std::array<int32_t, kPartyRecordCount> PartyObjectCounts()
{
    std::array<int32_t, kPartyRecordCount> counts{};
    forEachObjectPtr(&objectWorld().mainUsed, [&counts](_OBJECT* object) {
        // An object marked deleted can still be in the used list and is not counted. The range
        // test keeps the index inside the array, so objects of other parties are missing from the
        // counts.
        if (!object->bDeleted && object->sParty >= 0 && object->sParty < kPartyRecordCount)
            ++counts[size_t(object->sParty)];
        return 0;
    });
    return counts;
}

std::string StateHashText(uint64_t hash)
{
    // Sixteen digits and the closing zero. Leading zeros are written, so 0xab becomes
    // "00000000000000ab" and hashes line up and compare as text.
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
        // The key keeps its colon, so "-ticks" without a value matches no branch. Splitting at the
        // first colon leaves later ones in the value: "-reload:every:50" gives "every:50", and a
        // folder may contain a drive letter. A value that fails its test falls through the chain
        // to the refusal at the end.
        const std::string_view key = arg.substr(0, colon == std::string_view::npos ? arg.size() : colon + 1);
        const std::string_view value = colon == std::string_view::npos ? std::string_view() : arg.substr(colon + 1);
        int64_t number = 0;
        if (key == "-gamedir:" && !value.empty()) {
            options.gameFolder = value;
        } else if (key == "-level:" && !value.empty()) {
            options.level = value;
            haveLevel = true;
        } else if (key == "-ticks:" && readCount(value, INT32_MAX / kGameTickMs, number)) {
            // The limit keeps the tick count times kGameTickMs within 32 bits.
            options.ticks = int32_t(number);
            haveTicks = true;
        } else if (key == "-seed:" && readCount(value, UINT32_MAX, number)) {
            options.seed = uint32_t(number);
        } else if (key == "-every:" && readCount(value, INT32_MAX, number) && number > 0) {
            // Zero is refused because RunLevel takes the tick modulo this number.
            options.every = int32_t(number);
        } else if (key == "-reload:" && value.rfind("every:", 0) == 0 &&
                   readCount(value.substr(6), INT32_MAX, number) && number > 0) {
            options.reloadEvery = int32_t(number);
        } else if (key == "-reload:" && readTickList(value, options.reloadTicks)) {
        } else if (key == "-dump:" && readTickList(value, options.dumpTicks)) {
        } else if (arg == "-compare") {
            options.compare = true;
        } else if (arg == "-blocks") {
            options.blockLines = true;
        } else if (arg == "-v") {
            options.verbose = true;
        } else {
            problem = "'" + std::string(arg) + "' is not understood";
            return false;
        }
    }
    if (options.compare && options.blockLines) {
        problem = "-compare and -blocks do not go together";
        return false;
    }
    // Flags are used instead of the values because "-ticks:0" is a valid request: the level is
    // started and the loop over its ticks is not entered.
    if (!haveLevel || !haveTicks) {
        problem = "name the level and the ticks: levelrun [-gamedir:<folder>] -level:<level> -ticks:<n> "
                  "[-seed:<n>] [-every:<n>] [-reload:<tick>[,<tick>...]|every:<n>] [-compare] [-dump:<tick>[,...]] [-v]";
        return false;
    }
    return true;
}

// The name and folder are checked before AppStart, so those failures return with nothing to shut
// down. Once the program has started, a failure has to pass through the leave and exit steps.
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
    // Installed before AppStart so that a box during start-up is caught. The object is local, so
    // the service has to be set back to null on each way out after this point.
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

    UnbrokenRun unbroken;
    Comparison comparison;
    if (options.compare && !unbroken.start(options)) {
        // The game is already up at this point and is taken down in the same order as at the end
        // of a normal run.
        LeaveGame();
        RunGameExitSteps();
        LogFilesClose();
        SetProgressConsole(nullptr);
        platform::setMessageBoxService(nullptr);
        return fail(err, "the unbroken run to compare with could not be started");
    }

    // The message is only posted here; the frame that follows is expected to have the level
    // running, and levelRuns judges the result.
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
            // Counts frames in a row that leave the clock where it was; one that moves it sets the
            // count back to 0. A short pause is thus tolerated, and a lasting one ends the run at
            // kMaxFramesWithoutTick.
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
            // Without this, a level paused on a listed tick would be dumped, compared and reloaded
            // again with each frame.
            if (tick == before)
                continue;
            // Block lines ignore options.every, because the comparing process asks for the line of
            // each tick it plays.
            if (options.blockLines) {
                std::fprintf(out, "%s\n", blocksLine(tick, blockHashes()).c_str());
            } else if (tick % options.every == 0 && tick != printed) {
                std::fprintf(out, "%s\n", LevelRunLine().c_str());
                printed = tick;
            }
            // The output may be a pipe to a process waiting for exactly this line; left in the
            // buffer, it would hold that process up.
            std::fflush(out);
            if (std::binary_search(options.dumpTicks.begin(), options.dumpTicks.end(), tick))
                dumpState(out, tick);
            // Runs after the tick's line and dump but before the comparison, so a change the
            // callback makes to the state shows up in the comparison of the same tick.
            if (options.afterTick)
                options.afterTick(tick);
            if (options.compare) {
                const std::string theirs = unbroken.lineAt(tick);
                if (theirs.empty()) {
                    result = fail(err, "the unbroken run ended before tick " + std::to_string(tick));
                    break;
                }
                const std::string block = FirstDifferingBlock(blocksLine(tick, blockHashes()), theirs);
                ++comparison.compared;
                comparison.lastTick = tick;
                if (!block.empty()) {
                    // Only the first difference is recorded in detail; the run goes on, so the
                    // final message can say how many ticks differ.
                    if (comparison.differing++ == 0) {
                        comparison.firstTick = tick;
                        comparison.firstBlock = block;
                    }
                }
            }
            std::string problem;
            // Reloading comes last, so the tick is still compared in its state before the reload.
            // What a reload at tick 50 changes can first show at tick 51.
            if (ReloadsAt(options, tick) && !reload(problem))
                result = fail(err, problem);
        }
        if (result == 0 && comparison.differing > 0)
            result = fail(err, "the run differs from the unbroken run at " + std::to_string(comparison.differing) +
                                   " of " + std::to_string(comparison.compared) + " ticks, first at tick " +
                                   std::to_string(comparison.firstTick) + " in the block " + comparison.firstBlock);
    }
    if (options.compare) {
        // The other process's exit code counts only if this run has no failure so far, which keeps
        // the report to a single line.
        const int32_t exit = unbroken.finish();
        if (result == 0 && exit != 0)
            result = fail(err, "the unbroken run ended with exit code " + std::to_string(exit));
    }
    // The level is left before the exit steps, and the log files are closed after both, so that
    // these can still write to them.
    LeaveGame();
    RunGameExitSteps();
    g_exitRequested = false;
    SetGameExitCode(0);
    LogFilesClose();
    SetProgressConsole(nullptr);
    platform::setMessageBoxService(nullptr);
    // chatterLine stays installed as the log's sink, but writes nothing once this is null.
    g_chatter = nullptr;
    return result;
}

}  // namespace zq
