// The game-state script functions: the next free save name, the saved-game texts, deleting only
// save games of the write root, the save and load commands, the mod list, the clocks and further
// script files beside the game script.
#include <gtest/gtest.h>

#include "commands/tests/fakeshell.h"
#include "scriptif/tests/fakestagingshell.h"
#include "map/savegame/savegamelist.h"
#include "gfx/sprites/puregfx.h"
#include "gfx/tests/golden.h"
#include "gfx/tests/jpegreader.h"
#include "gui/text/hudscreen.h"
#include "gfx/sprites/tgautility.h"
#include "platform/files/userfolders.h"
#include "platform/window/clipboard.h"
#include "platform/tests/scopedenv.h"
#include "platform/tests/tempfolder.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/gamefunctions/gamecontrolfunctions.h"
#include "scriptif/gamefunctions/gamestatefunctions.h"
#include "scriptif/tests/scriptrecorder.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/tests/capturelog.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptthread.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zq {
namespace {

namespace fs = std::filesystem;

// Filled by recordPosted, which is a plain function and so hands its lines to the fixture through
// this variable. SetUp and posted() clear it before the messages that count are dispatched.
std::vector<std::string> g_posted;

// "command|file|text-or-byte" of the load and save commands.
int32_t recordPosted(int32_t, _datastream& payload, void*)
{
    // The reads have to follow the payload's order: the command number, the file, then a text for
    // a save or one byte for a load. For other commands nothing more is read and the line is the
    // bare number.
    const int32_t command = payload.readLong();
    std::string line = std::to_string(command);
    if (command == kSaveGameCommand || command == kLoadGameCommand) {
        char file[256] = {};
        payload.readText(file, sizeof file);
        line += std::string("|") + file;
        if (command == kSaveGameCommand) {
            char name[256] = {};
            payload.readText(name, sizeof name);
            line += std::string("|") + name;
        } else {
            // Here the load differs from the save, which carries a text:
            // game::load("savegames/save002.sg", 1) gives the line "10|savegames\save002.sg|1".
            line += "|" + std::to_string(int(payload.readUChar()));
        }
    }
    g_posted.push_back(line);
    return 0;
}

// Filled by cmdRecordText in call order and cleared only in SetUp, so the texts of several calls
// in one test add up. The fixture's text() takes the last one.
std::vector<std::string> g_texts;

// "recordText(value)": keeps the text a value designates (empty for none).
bool cmdRecordText(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // A state of 0 or less ends the command before the parameter is read: 0 gives true, a negative
    // state gives false.
    const int state = scriptCommandPrologue("(text)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // A value without a text still adds an entry, so the number of entries equals the number of
    // calls; the mod test counts on this for its index past the end.
    g_texts.emplace_back(scriptParamText(call->getParam(0)));
    return true;
}

// A save file's header with the version text.
void writeSave(const std::string& path, const char* name, const char* version)
{
    // The ASSERT macros leave only this helper when they fail. Callers therefore wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or the test would go on with half a save file.
    CChunkFile f;
    ASSERT_TRUE(f.open(path.c_str(), CChunkFile::kModeCreate));
    ASSERT_TRUE(f.addNamedChunk("[info]") && f.writeChunkUShort(0));
    ASSERT_TRUE(f.addNamedSubChunk("[name]") && f.writeChunkText(name, 0));
    ASSERT_TRUE(f.addNamedChunk("[date]"));
    // Year, month, day, hour and minute, in that order: game::getSavedGameDate shows these five
    // values as "2026/12/16 11:00".
    for (uint16_t v : {2026, 12, 16, 11, 0})
        f.writeChunkUShort(v);
    // The first text is the one game::getSavedGameLevelFilename answers, "skirmish1" here.
    ASSERT_TRUE(f.addNamedChunk("[map]") && f.writeChunkText("skirmish1", 0) && f.writeChunkText("Valley", 0));
    // The values carry no names in the file, so their order and width are the format: four longs,
    // one unsigned short, two longs.
    ASSERT_TRUE(f.addNamedChunk("[misc]") && f.writeChunkLong(0) && f.writeChunkLong(2000) && f.writeChunkLong(1) &&
                f.writeChunkLong(1) && f.writeChunkUShort(1) && f.writeChunkLong(0) && f.writeChunkLong(1));
    // This text decides how the list shows the save: with kCurrentSaveVersion the name stands
    // alone, with "1.09.7" it is composed with the version.
    ASSERT_TRUE(f.addNamedChunk("[version]") && f.writeChunkText(version, 0));
    ASSERT_TRUE(f.close());
}

// Runs in a temporary game folder (the working directory) whose write root is the user folder
// below it.
class GameStateFunctions : public ::testing::Test {
protected:
    // users takes its path from folder, so folder has to be declared, and with that constructed,
    // first. Members are destroyed in reverse order, so the folder also outlives users.
    GameStateFunctions() : folder(true), users(folder.path()) {}
    void SetUp() override
    {
        // The mode has to be set before writeRoot() is asked, since the root depends on it: the
        // user folder here, the game folder itself in portable mode.
        platform::setPortableMode(false);
        root = platform::writeRoot();
        fs::create_directories(root + "/savegames");
        // The script functions reach the game through these two installed shells, so a test sets
        // up game state by writing to the fakes' fields, such as shell.tick or staging.mapName.
        installGameShell(&shell);
        installStagingShell(&staging);
        scriptRecord().clear();
        g_texts.clear();
        script.commands.add("recordText", cmdRecordText, false);
        // Messages left in the queue by earlier tests are dispatched before the listener is added,
        // so they cannot turn up among this test's lines.
        _message::getInstance().dispatchAll(kGameControlChannel);
        _message::getInstance().addListener(kGameControlChannel, recordPosted);
        g_posted.clear();
        test::CapturedLog::clear();
        setLogOutputHook(test::CapturedLog::hook);
    }
    void TearDown() override
    {
        // The hook goes first, so nothing is captured during the clean-up. The queue is then
        // emptied while the listener is still there, and the shells are reset to null because the
        // fakes end with the fixture.
        setLogOutputHook(nullptr);
        _message::getInstance().dispatchAll(kGameControlChannel);
        _message::getInstance().removeListener(kGameControlChannel, recordPosted, nullptr);
        installGameShell(nullptr);
        installStagingShell(nullptr);
        sm_listSaveGames();
    }

    bool run(const std::string& text)
    {
        const bool ran = runScriptText(script, text.c_str());
        // getError() can be null, which a std::string must not be built from. The copy lets the
        // assertions print the error after run() has returned.
        error = script.getError() ? script.getError() : "";
        return ran;
    }
    std::vector<std::string> posted()
    {
        // Messages wait in the queue until dispatchAll, so clearing first makes the result exactly
        // what was queued since the last dispatch. In the save and load test the second call thus
        // returns the load line alone.
        g_posted.clear();
        _message::getInstance().dispatchAll(kGameControlChannel);
        return g_posted;
    }
    // The text the call answers.
    std::string text(const std::string& call)
    {
        // EXPECT and not ASSERT, because the fatal macros return without a value and compile only
        // in functions returning void.
        EXPECT_TRUE(run("recordText(" + call + ");")) << error;
        return g_texts.empty() ? "" : g_texts.back();
    }

    platform::test::TempFolder folder;
    platform::test::TestUserFolders users;
    std::string root;
    test::FakeShell shell;
    test::FakeStagingShell staging;
    CScriptIG script;
    std::string error;
};

TEST_F(GameStateFunctions, NextSaveNameSkipsTheNamesThatExistAndStaysUntilWritten)
{
    // One byte is no valid save file; the search for a free name goes by the file's existence and
    // not by its content.
    std::ofstream(root + "/savegames/save000.sg") << "x";
    std::ofstream(root + "/savegames/save001.sg") << "x";
    EXPECT_EQ(text("game::getNextAvailableSaveFilename()"), "savegames/save002.sg");
    // Asking does not reserve the name: while save002.sg is not on disk, the second call gives it
    // again. Only the file written next moves the answer on to save003.sg.
    EXPECT_EQ(text("game::getNextAvailableSaveFilename()"), "savegames/save002.sg");
    std::ofstream(root + "/savegames/save002.sg") << "x";
    EXPECT_EQ(text("game::getNextAvailableSaveFilename()"), "savegames/save003.sg");
}

TEST_F(GameStateFunctions, SavedGameTextsAndTheComposedNameOfAnOlderVersion)
{
    ASSERT_NO_FATAL_FAILURE(writeSave(root + "/savegames/old.sg", "Valley", "1.09.7"));
    ASSERT_TRUE(run("record(game::refreshSavedGamesList()); record(game::getSavedGamesCount());")) << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    // The composed form follows the forced interface.
    const struct {
        // The first argument of forceGUI selects the brackets, "<...>" for 0 and "*...*" for 1.
        // The third entry goes back to 0 to show that the name is composed anew for each call and
        // not kept from the first.
        const char* force;
        const char* name;
    } forms[] = {{"game::forceGUI(0, 0);", "<v1.09.7 - Valley>"},
                 {"game::forceGUI(1, 0);", "*v1.09.7 - Valley*"},
                 {"game::forceGUI(0, 0);", "<v1.09.7 - Valley>"}};
    for (const auto& form : forms) {
        ASSERT_TRUE(run(form.force)) << error;
        EXPECT_EQ(text("game::getSavedGameName(0)"), form.name) << form.force;
    }
    // The file was written with a slash, but the list names it with a backslash, relative to the
    // write root.
    EXPECT_EQ(text("game::getSavedGameFilename(0)"), "savegames\\old.sg");
    EXPECT_EQ(text("game::getSavedGameLevelFilename(0)"), "skirmish1");
    EXPECT_EQ(text("game::getSavedGameTimePlayed(0)"), "0h 00m");
    EXPECT_EQ(text("game::getSavedGameDate(0)"), "2026/12/16 11:00");
    // Outside the list: none and 0.
    ASSERT_TRUE(run("record(game::getSavedGameName(1) == 0); record(game::getSavedGameDate(-1) == 0);"
                    "record(game::deleteSavedGame(-1)); record(game::deleteSavedGame(5));"))
        << error;
    // The record was not cleared, so the first two values are still those of the refresh and the
    // count. The list has one entry, so index 1 is just past its end: both texts compare equal to
    // 0, and both deletions answer 0.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1, 1, 1, 0, 0}));
}

TEST_F(GameStateFunctions, ACurrentSaveShowsItsNameAsItStands)
{
    ASSERT_NO_FATAL_FAILURE(writeSave(root + "/savegames/now.sg", "Valley", kCurrentSaveVersion));
    ASSERT_TRUE(run("game::refreshSavedGamesList();")) << error;
    // The same name under version 1.09.7 would read "<v1.09.7 - Valley>".
    EXPECT_EQ(text("game::getSavedGameName(0)"), "Valley");
}

TEST_F(GameStateFunctions, DeleteRemovesOnlyAWriteRootSave)
{
    // One save in the game folder, one in the write root: only the second may go.
    fs::create_directories("savegames");
    // A relative path, so this save lands in the working directory, which is the game folder,
    // while the next one goes to the user folder below it.
    ASSERT_NO_FATAL_FAILURE(writeSave("savegames/shipped.sg", "Shipped", kCurrentSaveVersion));
    ASSERT_NO_FATAL_FAILURE(writeSave(root + "/savegames/mine.sg", "Mine", kCurrentSaveVersion));
    sm_listSaveGames();
    const std::vector<SaveGameEntry>& list = sm_getSaveGames();
    ASSERT_EQ(list.size(), 2u);
    // The order of the two entries is not assumed: the index is looked up by name, and 1 - shipped
    // is the other one. The shipped save is tried first, since a refused deletion leaves the list
    // as it was and the second index still holds.
    const int32_t shipped = list[0].name == "Shipped" ? 0 : 1;
    ASSERT_TRUE(run("record(game::deleteSavedGame(" + std::to_string(shipped) + "));record(game::deleteSavedGame(" +
                    std::to_string(1 - shipped) + "));"))
        << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(fs::exists("savegames/shipped.sg"));
    EXPECT_FALSE(fs::exists(root + "/savegames/mine.sg"));
}

TEST_F(GameStateFunctions, SaveAndLoadPostTheirCommandsAndRefusedNamesPostNothing)
{
    // The map's name stands in when game::save gets no second argument, so the save of q1.sg is
    // posted with "Valley".
    staging.mapName = "Valley";
    ASSERT_TRUE(run("game::save(\"savegames/save002.sg\", \"Before the bridge\"); game::save(\"savegames\\\\q1.sg\");"
                    "game::save(\"../../etc/x.sg\"); game::load(\"savegames/a/b.sg\");"))
        << error;
    // Two of the four calls post. Slashes become backslashes on the way; the path climbing out
    // with "../.." and the one with a further folder below savegames are refused.
    EXPECT_EQ(posted(), (std::vector<std::string>{"37|savegames\\save002.sg|Before the bridge",
                                                  "37|savegames\\q1.sg|Valley"}));
    EXPECT_NE(test::CapturedLog::joined().find("game::save: refused the save file name '../../etc/x.sg'"),
              std::string::npos);
    EXPECT_NE(test::CapturedLog::joined().find("game::load: refused"), std::string::npos);

    // The load pauses its caller: the line after it waits.
    ASSERT_TRUE(run("record(1); record(game::load(\"savegames/save002.sg\", 1)); record(2);")) << error;
    EXPECT_EQ(posted(), std::vector<std::string>{"10|savegames\\save002.sg|1"});
    // Three passes give the script time to go on if it were not paused; without them the missing 2
    // would prove nothing.
    for (int pass = 0; pass < 3; ++pass)
        script.process(50);
    // The 0 is the answer of game::load itself: its own line still finishes and records, and the
    // pause takes hold before record(2).
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 0})) << "the caller stays paused";
}

TEST_F(GameStateFunctions, ModsAreTheFoldersHoldingAModScript)
{
    ASSERT_TRUE(run("record(mods::enumerate()); record(mods::getCount());")) << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, 0})) << "no custom\\mods folder";
    fs::create_directories("custom/mods/alpha");
    // beta keeps its script one folder deeper, so the mod is listed as "scripts" and not as
    // "beta".
    fs::create_directories("custom/mods/beta/scripts");
    fs::create_directories("custom/mods/empty");
    std::ofstream("custom/mods/alpha/mod.script") << "";
    std::ofstream("custom/mods/beta/scripts/mod.script") << "";
    std::ofstream("custom/mods/empty/readme.txt") << "";
    scriptRecord().clear();
    ASSERT_TRUE(run("record(mods::enumerate()); recordText(mods::getName(0)); recordText(mods::getName(1));"
                    "recordText(mods::getName(2));"))
        << error;
    EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{2});
    // Two mods were found, but three names were asked for: index 2 is past the end and adds an
    // empty text.
    ASSERT_EQ(g_texts.size(), 3u);
    // The folder holding the file names the mod; the order is the walk's.
    std::vector<std::string> names{g_texts[0], g_texts[1]};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "scripts"}));
    EXPECT_EQ(g_texts[2], "");
}

TEST_F(GameStateFunctions, RealClocksRunOnWhileTheGameTickStands)
{
    shell.tick = 4000;
    // Puts the start of the map one second back, so getMapMsecs has to answer at least 1000 at
    // once.
    staging.mapStart = getTimeMsFloat() - 1000.0;
    ASSERT_TRUE(run("record(game::getTick()); record(game::getTick(1)); record(game::getMapMsecs());")) << error;
    // A copy, because the record is cleared before the second reading and the two are compared
    // afterwards.
    const std::vector<int32_t> first = scriptRecord().ints;
    EXPECT_EQ(first[0], 4000);
    EXPECT_GE(first[2], 1000);
    // Wait for the platform clock to move on (the game, paused, keeps its tick).
    const double until = getTimeMsFloat() + 5.0;
    // The script gets whole milliseconds, so two readings close together could be equal. Five
    // milliseconds of waiting make the strict comparisons below hold.
    while (getTimeMsFloat() < until) {
    }
    scriptRecord().clear();
    ASSERT_TRUE(run("record(game::getTick()); record(game::getTick(1)); record(game::getMapMsecs());")) << error;
    EXPECT_EQ(scriptRecord().ints[0], 4000);
    EXPECT_GT(scriptRecord().ints[1], first[1]);
    EXPECT_GT(scriptRecord().ints[2], first[2]);
}

TEST_F(GameStateFunctions, ExecScriptRunsAFileBesideTheGameScriptUntilItEnds)
{
    fs::create_directories("scripts");
    // The sleep keeps the helper alive past its start, so that isScriptRunning, asked in the same
    // run, still finds it and answers 1.
    std::ofstream("scripts/helper.script") << "thread::sleep(10);\n";
    std::ofstream("scripts/broken.script") << "this is not ( a script\n";
    ASSERT_TRUE(run("int id; id = game::execScript(\"helper.script\"); record(id); record(game::isScriptRunning(id));"
                    "record(game::execScript(\"broken.script\"));"))
        << error;
    const std::vector<int32_t> r = scriptRecord().ints;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_GT(r[0], 0);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], -1);
    EXPECT_NE(test::CapturedLog::joined().find("execscript: compile error:\n"), std::string::npos);
    // Only the helper was taken into the list; the script that failed to compile answered -1 and
    // left no entry.
    ASSERT_EQ(staging.runningScripts.size(), 1u);
    // The limit of 200 passes keeps a script that never ends from hanging the test; the check
    // after the loop would then fail instead.
    for (int pass = 0; pass < 200 && staging.runningScripts[0]->isRunning(); ++pass)
        staging.runningScripts[0]->process(20);
    scriptRecord().clear();
    ASSERT_TRUE(run("record(game::isScriptRunning(" + std::to_string(r[0]) + "));")) << error;
    EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{0});
}

TEST_F(GameStateFunctions, DatePartsOfTheLocalClock)
{
    ASSERT_TRUE(run("record(datetime::get(2)); record(datetime::get(3)); record(datetime::get(9));")) << error;
    const std::vector<int32_t> r = scriptRecord().ints;
    // The date of the test run is not fixed, so parts 2 and 3 are checked against bounds. Part 9
    // has the fixed answer 0.
    EXPECT_GE(r[0], 1);
    EXPECT_LE(r[0], 12);
    EXPECT_GE(r[1], 2026);
    EXPECT_EQ(r[2], 0);
}

TEST_F(GameStateFunctions, MiniMapImageIsWrittenAtTheScaledSizeAndReadBack)
{
    // Stands in for the system clipboard, so the test can read what was put there without touching
    // the user's own.
    platform::FakeClipboard clipboard;
    platform::setClipboard(&clipboard);
    staging.mapWidth = 2048;
    staging.mapHeight = 1024;
    ASSERT_TRUE(run("record(game::saveMiniMap(\"maps/valley.tga\", 1.5));")) << error;
    EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{0});
    ASSERT_EQ(staging.renderedScales.size(), 1u);
    // The renderer gets the script's scale divided by 32: 1.5 / 32 = 0.046875, and 2048 map units
    // times that are the 96 pixels checked below.
    EXPECT_FLOAT_EQ(staging.renderedScales[0], 1.5f / 32.0f);
    const std::string path = root + "/maps/valley.tga";
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    PUREGFX* picture = pureGfx_alloc();
    // The result is kept so that the file is closed before the assertion, which may leave the
    // test.
    const bool read = CTGAUtility().decodeFile(file, picture, 0, "valley.tga");
    std::fclose(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(picture->sWidth, 96);   // 2048 / 32 * 1.5
    EXPECT_EQ(picture->sHeight, 48);  // 1.5 * (1024 / 32)
    pureGfx_free(picture);
    EXPECT_EQ(clipboard.getText().value_or(""), fs::absolute(path).lexically_normal().string());

    // Sizes below 1 or above 16,384 pixels, and paths leaving the write root, answer -1; the
    // clipboard keeps the last written path.
    clipboard.clear();
    scriptRecord().clear();
    // With a map 2048 wide, 0.01 gives 64 * 0.01 = 0.64 pixels, below 1, and 300 gives 64 * 300 =
    // 19,200, above 16,384. The third call has a valid size and fails on its path alone.
    ASSERT_TRUE(run("record(game::saveMiniMap(\"a.tga\", 0.01)); record(game::saveMiniMap(\"b.tga\", 300));"
                    "record(game::saveMiniMap(\"../../escape.tga\"));"))
        << error;
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{-1, -1, -1}));
    // The first entry is the image written above, the second comes from the escaping path, which
    // is refused only after the drawing.
    EXPECT_EQ(staging.renderedScales.size(), 2u) << "refused sizes draw nothing";
    EXPECT_FALSE(clipboard.getText().has_value());
    EXPECT_FALSE(fs::exists(root + "/../escape.tga"));
    platform::setClipboard(nullptr);
}

// game::screenShot on the headless OpenGL device, in a write root of its own.
class ScreenShotFunction : public test::GLEngineTest {
protected:
    // The screen is 64 by 48 pixels; unequal sides would reveal a swapped width and height in the
    // JPEG.
    ScreenShotFunction() : GLEngineTest(64, 48), folder(true), users(folder.path()) {}
    void SetUp() override
    {
        // The base class has to run first, because engine.get() is read right below. TearDown goes
        // the other way round and clears the global pointer before the base class cleans up.
        GLEngineTest::SetUp();
        platform::setPortableMode(false);
        g_hudScreen.drawEngine = engine.get();
        platform::setClipboard(&clipboard);
        scriptRecord().clear();
    }
    void TearDown() override
    {
        platform::setClipboard(nullptr);
        g_hudScreen.drawEngine = nullptr;
        GLEngineTest::TearDown();
    }

    platform::test::TempFolder folder;
    platform::test::TestUserFolders users;
    platform::FakeClipboard clipboard;
};

TEST_F(ScreenShotFunction, WritesAJpegOfTheScreenSizeAndOnlyAWrittenPathReachesTheClipboard)
{
    CScriptIG script;
    ASSERT_TRUE(runScriptText(script, "record(game::screenShot(\"shots\\\\first.jpg\", 80));"))
        << script.getError();
    EXPECT_EQ(scriptRecord().ints, std::vector<int32_t>{0});
    // The script wrote the path with a backslash, and it still has to arrive as a folder "shots"
    // with a file in it. The test does not create that folder beforehand.
    const std::string path = platform::writeRoot() + "/shots/first.jpg";
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(test::readJPEG(path, width, height).empty());
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(clipboard.getText().value_or(""), fs::absolute(path).lexically_normal().string());

    // Emptied so that the path of the first picture cannot be mistaken for one written by the
    // refused call.
    clipboard.clear();
    ASSERT_TRUE(runScriptText(script, "record(game::screenShot(\"../../outside.jpg\"));")) << script.getError();
    // The 0 is left from the first call; only the -1 belongs to the path outside the write root.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{0, -1}));
    EXPECT_FALSE(clipboard.getText().has_value());
}

}  // namespace
}  // namespace zq
