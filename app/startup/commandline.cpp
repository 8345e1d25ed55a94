// The command line's evaluation: update switches, start-up and script values, log modes, the
// dedicated-server role and the tool modes.
#include "app/startup/commandline.h"

#include "app/frame/gametick.h"
#include "app/reports/logfiles.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "platform/process/console.h"
#include "scriptif/developer/syntaxwordfile.h"
#include "sound/soundnet.h"
#include "tools/scripttools.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/filesystem.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zq {

// Turns the words of the command line into global values, console-tool runs and an exit code.
// ReadStartMode and ParseUpdateSwitches look ahead on copies of the line, so AppStart can choose
// the start mode and the update options early. ParseCommandLine then cuts the caller's own buffer
// into words and acts on them from left to right, so the look-ahead calls must come first. The
// position of the colon in a word picks the evaluating function, whose Outcome decides whether the
// next word is read. Tools leave their result in g_toolExitCode.
char g_sessionName[kSessionNameSize] = {};
char g_runAtMenuScript[kSwitchValueSize] = {};
char g_packageResetText[kSwitchValueSize] = {};
// Shared by "-fms:", "-cmd:" and "-fmsn:"; the last accepted one on the line wins.
char g_gameScriptFile[kSwitchValueSize] = {};
char g_sessionHost[kSwitchValueSize] = {};
char g_sessionPort[kSwitchValueSize] = {};
char g_updateFolder[kUpdateFolderSize] = {};

bool g_dedicatedServer = false;
bool g_gameScriptOwnFolder = false;
bool g_forceUpdate = false;
bool g_forceWindowed = false;
bool g_lbFlag = false;
uint8_t g_gfxOptionNph = 0;
int32_t g_toolExitCode = 0;
// Tells "-seed:0" from no seed at all, since g_levelSeed is 0 in both cases.
bool g_levelSeedSet = false;
uint32_t g_levelSeed = 0;

namespace {

constexpr uint32_t kListingOption = 0x100;

// What the evaluation of one line keeps for itself.
struct Evaluation {
    bool listing = false;      // "-li" anywhere on the line
    bool openConsole = false;  // "-oc" before a script tool
};

// Splits at single spaces; empty words are kept out.
std::vector<char*> splitInPlace(char* line)
{
    // The pointers lead into the caller's buffer, which must outlive them. There is no quoting: a
    // value with a space in it falls apart into two words.
    std::vector<char*> words;
    char* word = line;
    for (char* p = line;; ++p) {
        if (*p != ' ' && *p != 0)
            continue;
        // Must be read before the next statement writes the terminator; afterwards each blank
        // would look like the end of the line and the loop would stop after the first word.
        const bool end = *p == 0;
        *p = 0;
        // With two blanks in a row, or one at the start, word already points at a terminator and
        // is dropped.
        if (*word)
            words.push_back(word);
        if (end)
            break;
        word = p + 1;
    }
    return words;
}

// Copies a value into its switch buffer; a longer value is rejected (the buffer keeps its text).
template <size_t N>
bool storeValue(char (&buffer)[N], const char* value, const char* key)
{
    const size_t length = std::strlen(value);
    // The terminator needs a place too: a buffer of 8 takes 7 characters. kindOf repeats this
    // limit for "ds".
    if (length + 1 > N) {
        dbgLog("[cmdline] the value of the switch '-%s' is longer than %d characters; the switch is ignored\n", key,
               int(N - 1));
        return false;
    }
    std::memcpy(buffer, value, length + 1);
    return true;
}

// A file name from the command line: relative and inside the game folder.
bool isGameFile(const char* file, const char* key)
{
    std::string resolved;
    // The root is the current folder, so the game folder must already be the working folder. The
    // resolved path serves the check alone; callers go on with the text as typed. An empty name is
    // refused.
    if (file[0] && platform::resolveInRoot(platform::currentDirectory(), file, resolved))
        return true;
    dbgLog("[cmdline] the file of the switch '-%s' is not inside the game folder; the switch is ignored\n", key);
    return false;
}

void print(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The end of a console tool: the note and one key (the end of the input will do).
void finishConsole()
{
    print("\n\npress any key...\n");
    platform::readConsoleKey();
    std::fflush(stdout);
}

void waitForKey()
{
    std::fflush(stdout);
    platform::readConsoleKey();
}

std::string lowerText(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "ss": the commands and methods ("type.method") of the console script whose names contain the
// text, with their parameter texts.
void searchScriptReference(const char* text, const Evaluation& evaluation)
{
    SetPixelLayout16(2);
    const std::string wanted = lowerText(text);
    const CScriptCommandSet& commands = shellScripts().console.engine().commands;
    for (int32_t i = 0; i < commands.count(); ++i) {
        const char* name = commands.getName(i);
        // An empty search text is found in any name, so "-ss:" alone lists each named command.
        if (!name || lowerText(name).find(wanted) == std::string::npos)
            continue;
        std::fputs(name, stdout);
        const char* help = commands.getHelp(i);
        if (help && help[0])
            std::printf(" %s", help);
        std::fputs("\n", stdout);
    }
    std::fflush(stdout);
    if (evaluation.openConsole)
        waitForKey();
    g_toolExitCode = 0;
}

// "sc" and "sn": compiles the file as a game script below the console script. With "-oc" a
// success waits for a key; a failure ends at once.
void compileCheck(const char* file, bool withConsoleScript, const Evaluation& evaluation)
{
    print("zq script compiler, compile check\n");
    std::printf("File: %s\n", file);
    std::fflush(stdout);
    SetPixelLayout16(2);
    ShellScripts& scripts = shellScripts();
    scripts.game.addIncludeFolder(kIncludeFolder);
    scripts.console.addIncludeFolder(kIncludeFolder);
    // "sc" puts the real console script below the game script; "sn" compiles an empty one in its
    // place, so the file is checked without the console script's content.
    if (withConsoleScript) {
        if (InitConsoleScript(true))
            scripts.console.runToEnd("");
    } else {
        scripts.console.reset();
        scripts.console.setDirectCode("");
        if (scripts.console.compile())
            scripts.console.runToEnd("");
    }
    scripts.game.setParent(&scripts.console);
    // The inner quotes belong to the value: the define stands for a quoted file name.
    scripts.game.define(kModScriptDefine, "\"..\\mod.script\"");
    scripts.game.reset();
    // Failure is assumed here, so the early returns below need not set the code; reaching the end
    // replaces it with 0.
    g_toolExitCode = 1;
    if (!isGameFile(file, withConsoleScript ? "sc" : "sn") || !scripts.game.loadFile(file)) {
        std::printf("[E] File: %s not found...\n", file);
        std::fflush(stdout);
        return;
    }
    if (evaluation.listing)
        scripts.game.engine().flags |= kListingOption;
    if (!scripts.game.compile()) {
        std::printf("%s\n", scripts.game.lastError());
        std::fflush(stdout);
        return;
    }
    print("Success: 0 errors found.\n");
    g_toolExitCode = 0;
    if (evaluation.openConsole)
        waitForKey();
}

// "cleanup": scrambles the scripts, then deletes what a release does not carry.
void cleanUp()
{
    // The result counts for the exit code alone; the deletion below runs either way. All paths and
    // searches that follow are relative to the working folder.
    const bool scrambled = ScriptCrypter(true);
    print("\n\ndeleting all unnecessary stuff now...\n");
    static const char* const kFolders[] = {
        "readmes", "css", "screenshots", "replays", "tools", "Beta&errors", "levels\\tutorial_dev",
        "levels\\test", "levels\\WIP", "levels\\gpelements1", "levels\\___OldMaps",
    };
    for (const char* folder : kFolders)
        toolDeleteDir(folder);
    // Searched at any depth, unlike the folders above, which are named by one fixed path each.
    static const char* const kFolderNames[] = {".svn", "Save"};
    for (const char* name : kFolderNames) {
        findFiles(".", name, [](const char* path, void*) { toolDeleteDir(path); }, nullptr,
                  kFindRecursive | kFindFoldersOnly);
    }
    // Searched without recursion: a "key" or "crash.txt" in a subfolder stays.
    static const char* const kTopFiles[] = {
        "maphealingchangelog.txt", "key", "copypaste_script.txt", "crash.txt", "*.lnk", "UserData\\*.dat",
    };
    for (const char* pattern : kTopFiles)
        findFiles(".", pattern, [](const char* path, void*) { toolDeleteFile(path); }, nullptr, kFindFilesOnly);
    static const char* const kAnyDepth[] = {
        "*.suo", "*.epp", "*.bup", "*.bak", "*.cs", "*.ilk", "*.jpg", "*.map", "*.xls", "*.ppt", "*.doc", "*.MMDBak",
        "*.nss", "*.obj", "*.sxc", "*.prj", "*.pdb", "*.rtf", "*.sg", "*.bat", "*.user", "*.zip", "*.bsc",
    };
    // These patterns reach into each subfolder, so a pattern added here also removes matching
    // files deep inside the game's data.
    for (const char* pattern : kAnyDepth) {
        findFiles(".", pattern, [](const char* path, void*) { toolDeleteFile(path); }, nullptr,
                  kFindRecursive | kFindFilesOnly);
    }
    finishConsole();
    g_toolExitCode = scrambled ? 0 : 1;
}

// "delta:": deletes every file older than the day.
void leaveDelta(const char* date)
{
    std::printf("\n\nleaving delta files only: from '%s'...\n", date);
    std::fflush(stdout);
    uint64_t limit = 0;
    // Parsed here just to refuse a malformed day before anything is deleted; limit is not used
    // further, as the callback gets the day as text.
    if (!parseDeltaDate(date, limit)) {
        print("[E] the time must be given as yyyy-mm-dd; nothing deleted\n");
        finishConsole();
        g_toolExitCode = 1;
        return;
    }
    // The lambda captures nothing, so it can serve as a plain callback; the day travels through
    // the untyped user pointer and is cast back to const char* inside.
    findFiles(".", "*.*", [](const char* path, void* user) { toolDeleteFileIfOlder(path, static_cast<const char*>(user)); },
              const_cast<char*>(date), kFindRecursive | kFindFilesOnly);
    finishConsole();
    g_toolExitCode = 0;
}

// "ue" and "ue:<file>": the word file goes below the write root, to the default name when the
// switch names no file; the terminal says where it went.
void writeWordFile(const char* file)
{
    if (!file[0])
        file = kDefaultWordFile;
    const std::string path = platform::writePath(file);
    ShellScripts& scripts = shellScripts();
    const bool written =
        !path.empty() && WriteSyntaxWordFile(path.c_str(), &scripts.console.engine(), &scripts.game.engine());
    g_toolExitCode = written ? 0 : 1;
    if (written)
        std::printf("Word file written: %s\n", path.c_str());
    else
        std::printf("[E] cannot write the word file '%s' (a relative path below the write folder)\n", file);
    std::fflush(stdout);
}

void setDedicatedServer(const char* name)
{
    // The role depends on the name: when it is too long, neither the flag is set nor the script
    // run. kindOf applies the same rule.
    if (!storeValue(g_sessionName, name, "ds"))
        return;
    g_dedicatedServer = true;
    // Runs at once, in the middle of the evaluation: switches to the left of "-ds:" have already
    // taken effect, those to the right have not, apart from "-step:", which is read beforehand.
    RunServerConsoleScript();
}

void setSessionAddress(const char* value)
{
    // The first colon separates the parts: "-xfjs:alpha:7000" gives the host "alpha" and the port
    // text "7000". A value without a colon is ignored without a log line.
    const char* colon = std::strchr(value, ':');
    if (!colon)
        return;
    const std::string host(value, size_t(colon - value));
    // Both lengths are checked before either copy, so a new host is never paired with an old port.
    if (host.size() + 1 > sizeof g_sessionHost || std::strlen(colon + 1) + 1 > sizeof g_sessionPort) {
        dbgLog("[cmdline] the value of the switch '-xfjs' is too long; the switch is ignored\n");
        return;
    }
    std::memcpy(g_sessionHost, host.c_str(), host.size() + 1);
    std::memcpy(g_sessionPort, colon + 1, std::strlen(colon + 1) + 1);
}

// Next goes on to the following word, Stop ends the evaluation with ParseCommandLine's 0, and
// ToolRan ends it with 1.
enum class Outcome { Next, Stop, ToolRan };

Outcome evaluateTwo(const char* key, const char* value, Evaluation& evaluation)
{
    // key still runs on through the colon and the value, so just its first two characters are
    // compared.
    if (!std::strncmp(key, "rf", 2)) {
        if (isGameFile(value, "rf"))
            storeValue(g_runAtMenuScript, value, "rf");
        // Stops even when the file was refused; the words after "-rf:" are not evaluated.
        return Outcome::Stop;
    }
    if (!std::strncmp(key, "rs", 2)) {
        storeValue(g_packageResetText, value, "rs");
        return Outcome::Stop;
    }
    if (!std::strncmp(key, "ss", 2)) {
        searchScriptReference(value, evaluation);
        return Outcome::ToolRan;
    }
    if (!std::strncmp(key, "sc", 2) || !std::strncmp(key, "sn", 2)) {
        compileCheck(value, key[1] == 'c', evaluation);
        return Outcome::ToolRan;
    }
    if (!std::strncmp(key, "ue", 2)) {
        writeWordFile(value);
        return Outcome::ToolRan;
    }
    if (!std::strncmp(key, "ds", 2))
        setDedicatedServer(value);
    return Outcome::Next;
}

Outcome evaluateThree(const char* key, const char* value)
{
    // A file outside the game folder leaves the earlier script name in place.
    if (!std::strncmp(key, "fms", 3) && isGameFile(value, "fms"))
        storeValue(g_gameScriptFile, value, "fms");
    else if (!std::strncmp(key, "cmd", 3) && isGameFile(value, "cmd"))
        storeValue(g_gameScriptFile, value, "cmd");
    return Outcome::Next;
}

// A whole decimal number of at most nine digits; false (logged) otherwise.
bool readNumber(const char* value, const char* key, uint32_t& number)
{
    const size_t length = std::strlen(value);
    // Nine digits give at most 999999999, which fits 32 bits; ten could exceed 4294967295. An
    // empty value is refused as well.
    bool digits = length > 0 && length <= 9;
    for (size_t i = 0; digits && i < length; ++i)
        digits = std::isdigit(static_cast<unsigned char>(value[i])) != 0;
    if (!digits) {
        dbgLog("[cmdline] the value of the switch '-%s' is no number; the switch is ignored\n", key);
        return false;
    }
    number = uint32_t(std::strtoul(value, nullptr, 10));
    return true;
}

// The largest fixed frame step: a second of game time.
constexpr uint32_t kMaxFrameStepMs = 1000;

Outcome evaluateFour(const char* key, const char* value)
{
    uint32_t number = 0;
    if (!std::strncmp(key, "seed", 4)) {
        if (readNumber(value, "seed", number)) {
            g_levelSeed = number;
            g_levelSeedSet = true;
        }
        return Outcome::Next;
    }
    if (!std::strncmp(key, "step", 4))
        return Outcome::Next;  // read before the line's evaluation
    if (!std::strncmp(key, "fmsn", 4)) {
        // The file must be accepted and stored before the flag is set; "-fms:" and "-cmd:" do not
        // touch the flag.
        if (isGameFile(value, "fmsn") && storeValue(g_gameScriptFile, value, "fmsn"))
            g_gameScriptOwnFolder = true;
    } else if (!std::strncmp(key, "xfjs", 4)) {
        setSessionAddress(value);
    }
    return Outcome::Next;
}

Outcome evaluateWhole(const char* key, Evaluation& evaluation)
{
    // Apart from "delta:", the whole word must match, case included: "-OC" or "-ocx" is ignored.
    const std::string k = key;
    if (k == "cy" || k == "cyd" || k == "dcry") {
        // "cyd" passes true, as "cleanup" does; "cy" passes false.
        const bool done = k == "dcry" ? ScriptDecrypter() : ScriptCrypter(k == "cyd");
        finishConsole();
        g_toolExitCode = done ? 0 : 1;
        return Outcome::ToolRan;
    }
    if (k == "ue") {
        writeWordFile("");
        return Outcome::ToolRan;
    }
    if (k == "cleanup") {
        cleanUp();
        return Outcome::ToolRan;
    }
    // The colon of "delta:" stands at index 5, past the positions evaluateWord tests, so the word
    // arrives here with its value, which starts at key + 6.
    if (k.rfind("delta:", 0) == 0) {
        leaveDelta(key + 6);
        return Outcome::ToolRan;
    }
    if (k == "oc")
        evaluation.openConsole = true;
    else if (k == "lb")
        g_lbFlag = true;
    else if (k == "ls")
        g_lbFlag = g_dedicatedServer = true;
    else if (k == "nph")
        g_gfxOptionNph = 1;
    else if (k == "lc")
        g_logMode = kLogConsole;
    else if (k == "lf")
        g_logMode = kLogBuffered;
    else if (k == "lfi")
        g_logMode = kLogImmediate;
    else if (k == "lnc")
        g_netLogMode = kLogConsole;
    else if (k == "lnf")
        g_netLogMode = kLogBuffered;
    else if (k == "lnfi")
        g_netLogMode = kLogImmediate;
    else if (k == "nosound")
        g_soundEngine.disable();
    else if (k == "windowed")
        g_forceWindowed = true;
    return Outcome::Next;
}

Outcome evaluateWord(const char* word, Evaluation& evaluation)
{
    if (word[0] != '-')
        return Outcome::Next;
    const char* key = word + 1;
    const size_t length = std::strlen(key);
    // The first matching position wins: "-ds:a:b" is a two-letter switch with the value "a:b". A
    // word without a colon at index 2, 3 or 4 is taken whole.
    if (length > 2 && key[2] == ':')
        return evaluateTwo(key, key + 3, evaluation);
    if (length > 3 && key[3] == ':')
        return evaluateThree(key, key + 4);
    if (length > 4 && key[4] == ':')
        return evaluateFour(key, key + 5);
    return evaluateWhole(key, evaluation);
}

// What one word means for the start mode, by the rules evaluateWord dispatches on.
enum class WordKind { Other, Stop, Tool, Server };

// Repeats the dispatch of evaluateWord without its effects, because the start mode is needed
// before any switch may act. A new tool, stop or server switch must be entered in both places, or
// the mode and the evaluation disagree.
WordKind kindOf(const char* word)
{
    if (word[0] != '-')
        return WordKind::Other;
    const char* key = word + 1;
    const size_t length = std::strlen(key);
    if (length > 2 && key[2] == ':') {
        const std::string two(key, 2);
        if (two == "rf" || two == "rs")
            return WordKind::Stop;
        if (two == "ss" || two == "sc" || two == "sn" || two == "ue")
            return WordKind::Tool;
        // The same limit as in storeValue: a name too long for the buffer does not make a server.
        if (two == "ds" && std::strlen(key + 3) < sizeof g_sessionName)
            return WordKind::Server;
        return WordKind::Other;
    }
    if ((length > 3 && key[3] == ':') || (length > 4 && key[4] == ':'))
        return WordKind::Other;
    const std::string k = key;
    if (k == "cy" || k == "cyd" || k == "dcry" || k == "ue" || k == "cleanup" || k.rfind("delta:", 0) == 0)
        return WordKind::Tool;
    return k == "ls" ? WordKind::Server : WordKind::Other;
}

}  // namespace

StartMode ReadStartMode(const char* commandLine)
{
    std::string copy = commandLine ? commandLine : "";
    bool server = false;
    for (char* word : splitInPlace(copy.data())) {
        const WordKind kind = kindOf(word);
        if (kind == WordKind::Tool)
            return StartMode::Tool;
        if (kind == WordKind::Stop)
            break;
        // A server switch does not end the search, because a tool further right takes precedence:
        // "-ds:a -sc:b" is a tool run. After "-rf:" nothing counts: "-rf:x -ds:a" is a player's
        // game, "-ds:a -rf:x" a server.
        server = server || kind == WordKind::Server;
    }
    return server ? StartMode::DedicatedServer : StartMode::PlayersGame;
}

int32_t ParseUpdateSwitches(const char* commandLine)
{
    std::string copy = commandLine ? commandLine : "";
    // Reads the whole line, also past a switch that would stop ParseCommandLine.
    for (char* word : splitInPlace(copy.data())) {
        if (!std::strcmp(word, "-fu"))
            g_forceUpdate = true;
        else if (!std::strncmp(word, "-fup:", 5))
            storeValue(g_updateFolder, word + 5, "fup");
    }
    return 1;
}

int32_t ParseCommandLine(char* commandLine)
{
    if (!commandLine)
        return 0;
    Evaluation evaluation;
    {
        // A first pass over a copy, since splitting destroys the line the second pass needs. It
        // lets "-li" and "-step:" work at any position, even behind a tool switch: "-sc:file -li"
        // still sets the listing option.
        std::string copy = commandLine;
        for (char* word : splitInPlace(copy.data())) {
            if (!std::strcmp(word, "-li"))
                evaluation.listing = true;
            // The step holds from the start, also for the scripts the switches before it run.
            uint32_t step = 0;
            // Steps of 0 or above 1000 are passed over without a log line; of several valid ones
            // the last holds.
            if (!std::strncmp(word, "-step:", 6) && readNumber(word + 6, "step", step) && step >= 1 &&
                step <= kMaxFrameStepMs)
                SetFixedFrameStep(int32_t(step));
        }
    }
    // Splits the caller's buffer itself: afterwards "-lb -oc" reads as "-lb" to anyone using the
    // same pointer.
    for (char* word : splitInPlace(commandLine)) {
        const Outcome outcome = evaluateWord(word, evaluation);
        if (outcome == Outcome::Stop)
            return 0;
        if (outcome == Outcome::ToolRan)
            return 1;
    }
    return 0;
}

void ResetCommandLineValues()
{
    // A zero in the first character is enough to make each text empty; the bytes behind it stay.
    g_sessionName[0] = g_runAtMenuScript[0] = g_packageResetText[0] = g_gameScriptFile[0] = 0;
    g_sessionHost[0] = g_sessionPort[0] = g_updateFolder[0] = 0;
    g_dedicatedServer = g_gameScriptOwnFolder = g_forceUpdate = g_forceWindowed = g_lbFlag = false;
    g_gfxOptionNph = 0;
    g_levelSeedSet = false;
    g_levelSeed = 0;
    // 0 is a value "-step:" itself cannot set, as it accepts 1 to 1000.
    SetFixedFrameStep(0);
    SetPixelLayout16(2);
    g_toolExitCode = 0;
    g_logMode = kLogConsole;
    g_netLogMode = kLogOff;
    // Takes back "-nosound".
    g_soundEngine.clearFlags(CSoundEngine::kNoSound);
}

}  // namespace zq
