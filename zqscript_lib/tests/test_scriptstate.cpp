// Script state in save games: a running game script with a console parent saved mid-run and
// loaded into freshly compiled engines, the record's checks, and saved states at fixed points
// checked byte for byte against the records kept in scripts/state/golden/.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/tempfolder.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/tests/scriptprogram.h"
#include "zqscript_lib/values/scriptvarint.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
// The fake clock and process both move by this step. A script that sleeps 10 ms in one frame is
// therefore due again in the next.
constexpr int32_t kFrameMs = 16;

// Collects what the library raises (no try bracket is open, so raising returns).
class RaisedTexts {
public:
    // The list is shared by all instances, so it is emptied here. Texts raised in an earlier test
    // or loop round would otherwise show up in this one.
    RaisedTexts()
    {
        texts().clear();
        _exception::setHandler(collect);
    }
    // Without this the library would go on calling collect after the scope that wanted the texts
    // has ended.
    ~RaisedTexts() { _exception::setHandler(nullptr); }
    RaisedTexts(const RaisedTexts&) = delete;
    RaisedTexts& operator=(const RaisedTexts&) = delete;

    // The handler is a plain function without an object, so the list has to be static for collect
    // to reach it.
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> all;
        return all;
    }

private:
    static void collect(const _string& message, bool) { texts().emplace_back(message.text()); }
};

// The console and the game script, compiled from the files of the state folder (copied into the
// working folder of the test as "state\...").
struct Engines {
    // Declared before game and so destroyed after it, because game holds a thread of the console
    // as its parent.
    CScript console;
    CScript game;

    // The constructor uses EXPECT because ASSERT cannot return from a constructor. The game is
    // compiled but not started, so a test can either start it or load a state into it.
    explicit Engines(const char* gameFile = "state\\game.script")
    {
        EXPECT_TRUE(console.loadFile("state\\console.script") && console.compile()) << console.getError();
        EXPECT_TRUE(console.start(nullptr));
        test::FakeClock::advanceMs(kFrameMs);
        console.process(kFrameMs);
        // The parent is set before the game is compiled, and the console has run one frame by
        // then.
        game.setParentThread(console.threads.at(0));
        EXPECT_TRUE(game.loadFile(gameFile) && game.compile()) << game.getError();
    }
};

class ScriptState : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path from = fs::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/state";
        fs::create_directories("state");
        // A fixed file time: the code part records of the saved states carry it.
        const std::chrono::sys_seconds newYear{std::chrono::sys_days{std::chrono::year{2024} / 1 / 1}};
        // The file clock may count from another epoch than the system clock, so the date has to be
        // converted.
        const fs::file_time_type fileTime = fs::file_time_type::clock::from_sys(newYear);
        for (const char* name : {"console.script", "game.script", "golden.script"}) {
            fs::copy_file(from / name, fs::path("state") / name);
            // The time is set after the copy, since copying creates the file with a time of its
            // own.
            fs::last_write_time(fs::path("state") / name, fileTime);
        }
    }

    // The state of the game after the frames.
    static void saveAfter(int32_t frames, _datastream& stream)
    {
        // The engines end with this helper, so the stream is all that is left of the run. It is
        // not rewound here; a test that loads from it does that itself.
        Engines engines;
        ASSERT_TRUE(engines.game.start(nullptr));
        runFrames(engines.game, frames);
        ASSERT_TRUE(engines.game.saveState(stream));
    }

    // Runs frames until the game ends or the count is reached; what it printed.
    static std::string runFrames(CScript& game, int32_t frames, int32_t* result = nullptr)
    {
        // Script output goes to stdout, so it is captured for the whole batch of frames and
        // returned as one string.
        testing::internal::CaptureStdout();
        int32_t last = 0;
        for (int32_t frame = 0; frame < frames; ++frame) {
            // The clock moves before process runs, so a sleep that has become due is seen in this
            // same frame.
            test::FakeClock::advanceMs(kFrameMs);
            last = game.process(kFrameMs);
            if (last != 0)
                break;
        }
        // Text still in the stdio buffer would otherwise be missing from the captured output and
        // could turn up in a later capture.
        fflush(stdout);
        if (result)
            *result = last;
        return testing::internal::GetCapturedStdout();
    }

    platform::test::TempFolder folder{true};
    test::FakeClock clock;
};

// The output of one unbroken run is the reference. For each save point a second run is cut off and
// saved, and a third set of engines loads the state and finishes; both outputs joined must equal
// the reference.
TEST_F(ScriptState, SavedMidRunAndLoadedRunsOnAsAnUninterruptedRun)
{
    std::string whole;
    {
        Engines engines;
        ASSERT_TRUE(engines.game.start(nullptr));
        int32_t result = 0;
        // The 1000 frames are only an upper limit. The result of 4096 shows that the script came
        // to its end; 0 would mean the frames ran out first.
        whole = runFrames(engines.game, 1000, &result);
        EXPECT_EQ(result, 4096) << whole;
    }
    // Both lines must be in the reference, or the comparisons below could pass on a script that
    // did very little.
    ASSERT_NE(whole.find("a 3  total"), std::string::npos) << whole;
    ASSERT_NE(whole.find("history 6  last 35"), std::string::npos) << whole;

    for (int32_t saveAt : {1, 2, 4, 7, 11}) {
        SCOPED_TRACE(saveAt);
        _datastream stream(1024);
        std::string before;
        std::vector<uint32_t> ids;
        std::vector<std::string> names;
        {
            // The saving engines are destroyed before the load, so only the stream, the ids and
            // the names get across.
            Engines engines;
            ASSERT_TRUE(engines.game.start(nullptr));
            before = runFrames(engines.game, saveAt);
            if (saveAt <= 2) {
                // The two earliest saves have to hold several threads, so that the order, ids and
                // names below are checked on more than one.
                ASSERT_EQ(engines.game.threads.count(), 3);
            }
            for (int32_t t = 0; t < engines.game.threads.count(); ++t) {
                ids.push_back(engines.game.threads.at(t)->threadId);
                names.push_back(engines.game.threads.at(t)->name);
            }
            ASSERT_TRUE(engines.game.saveState(stream));
        }
        stream.rewind();
        Engines fresh;
        ASSERT_TRUE(fresh.game.loadState(stream)) << fresh.game.getError();
        // The load has to consume exactly what the save wrote; leftover bytes would mean the two
        // disagree about the layout.
        EXPECT_EQ(stream.getRemaining(), 0);
        ASSERT_EQ(fresh.game.threads.count(), int32_t(ids.size()));
        for (size_t t = 0; t < ids.size(); ++t) {
            EXPECT_EQ(fresh.game.threads.at(t)->threadId, ids[t]);
            EXPECT_EQ(fresh.game.threads.at(t)->name, names[t]);
        }
        EXPECT_EQ(fresh.game.getParentScript(), &fresh.console);
        // An id given after the load must lie above the loaded ones. The extra thread is the last
        // in the list and is removed again, so the run that follows has the same threads as the
        // saved one.
        const uint32_t newId = fresh.game.threads.create("new")->threadId;
        EXPECT_GT(newId, ids.back());
        fresh.game.threads.removeAt(fresh.game.threads.count() - 1);
        int32_t result = 0;
        const std::string after = runFrames(fresh.game, 1000, &result);
        EXPECT_EQ(result, 4096);
        EXPECT_EQ(before + after, whole);
    }
}

TEST_F(ScriptState, LooseVariablesFollowingThemselvesAreWrittenOnce)
{
    _datastream stream(1024);
    saveAfter(1, stream);
    // Stacks of "a": totalA, totalA, totalB; of "b": totalB, other, totalB. The list is totalA,
    // totalB, other, totalB: the same target directly after itself is kept once.
    const std::string bytes(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    // Searching from the end finds the last occurrence of the section name, in case the same
    // letters appear earlier in the data.
    const size_t section = bytes.rfind("vars/loose");
    ASSERT_NE(section, std::string::npos);
    int32_t count = 0;
    // The count follows the ten letters of "vars/loose". It is copied out because it may lie at an
    // odd address.
    memcpy(&count, bytes.data() + section + 10, 4);
    // The two stacks give six targets. Dropping direct repeats leaves 4, while dropping every
    // repeat would leave 3.
    EXPECT_EQ(count, 4);
}

TEST_F(ScriptState, DirectCodeSavesAZeroTimeAndLoadsWithoutReport)
{
    RaisedTexts raised;
    CScript saved;
    ASSERT_TRUE(saved.setDirectCode("int x;\nx = 3;\n") && saved.compile());
    ASSERT_TRUE(saved.start(nullptr));
    _datastream stream(256);
    ASSERT_TRUE(saved.saveState(stream));
    const std::string bytes(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    // A text is stored with a two-byte length in front: 9 for the nine characters of "\<direct>".
    // The explicit size 2 keeps the zero byte, which would otherwise end the literal. The eight
    // zero bytes behind it are the time, as direct code has no file.
    const std::string entry = std::string("\x09\x00", 2) + "\\<direct>" + std::string(8, '\0');
    EXPECT_NE(bytes.find(entry), std::string::npos);

    CScript loaded;
    ASSERT_TRUE(loaded.setDirectCode("int x;\nx = 3;\n") && loaded.compile());
    stream.rewind();
    EXPECT_TRUE(loaded.loadState(stream));
    // Code without a file must also pass the out-of-date check silently, not just load.
    EXPECT_TRUE(raised.texts().empty());
    EXPECT_EQ(loaded.threads.count(), 1);
    EXPECT_EQ(loaded.runState, CScript::RS_RUNNING) << "a loaded script that was never started runs";
}

TEST_F(ScriptState, CodePartsThatDoNotFitStopTheLoad)
{
    CScript saved;
    ASSERT_TRUE(saved.setDirectCode("int x;\n") && saved.compile());
    _datastream stream(256);
    ASSERT_TRUE(saved.saveState(stream));

    struct Case {
        const char* what;
        std::vector<const char*> parts;
        const char* text;
    };
    // The saved state has the single part "<direct>". The first case differs in the number of
    // parts; the second has the right number, so only the name can be at fault.
    const Case cases[] = {
        {"count", {"<direct>", "more"}, "savegame corruption: 1 codeparts found => 2 expected"},
        {"name", {"other\\x.script"}, "savegame corruption: codepart-name mismatch '\\<direct>' => 'other\\x.script' expected.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaisedTexts raised;
        CScript target;
        // The target gets its parts but is never compiled, so the outcome rests on the list of
        // parts.
        for (const char* part : c.parts)
            target.addCodePart(part, "int x;\n");
        // The previous round has moved the read position, and the same saved state serves every
        // case.
        stream.rewind();
        // A thread is there beforehand, so the count of 0 after the failed load shows that the old
        // threads are dropped too.
        target.threads.create("before");
        EXPECT_FALSE(target.loadState(stream));
        // Comparing the whole list also checks that exactly one text was raised.
        EXPECT_EQ(raised.texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(target.threads.count(), 0);
    }
}

TEST_F(ScriptState, ATouchedSourceIsOutOfDate)
{
    _datastream stream(1024);
    saveAfter(2, stream);
    const fs::path file = fs::path("state") / "game.script";
    // Only the time changes and the text stays the same. It has to happen before the fresh engines
    // compile, so that they take the new time while the stream still carries the old one.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    RaisedTexts raised;
    Engines fresh;
    stream.rewind();
    EXPECT_FALSE(fresh.game.loadState(stream));
    EXPECT_EQ(raised.texts(), std::vector<std::string>{"savegame corruption: out-of-date codepart found 'state\\game.script'.."});
}

TEST_F(ScriptState, UnknownClassOfALooseVariableStopsTheLoad)
{
    _datastream stream(1024);
    saveAfter(1, stream);
    // The first loose variable's class name "int" becomes "inx".
    const std::string bytes(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    // The offset skips the ten letters of the section name, the four-byte count and the two-byte
    // length of the first class name.
    const size_t name = bytes.rfind("vars/loose") + 10 + 4 + 2;
    ASSERT_EQ(bytes.substr(name, 3), "int");
    // One letter is swapped and the length stays 3, so the record is still well formed and the
    // failure comes from the class lookup.
    stream.getData()[name + 2] = 'x';

    RaisedTexts raised;
    Engines fresh;
    stream.rewind();
    EXPECT_FALSE(fresh.game.loadState(stream));
    EXPECT_EQ(raised.texts(), std::vector<std::string>{"savegame corruption: unknown class 'inx'.."});
    EXPECT_EQ(fresh.game.threads.count(), 0);
}

TEST_F(ScriptState, AReferenceToAnUnknownIdentityReadsAsUnset)
{
    // Declared outside the block because it has to outlive the saved script, whose reference
    // points at it. It belongs to no script.
    CScriptVarInt outside;
    _datastream stream(256);
    {
        CScript saved;
        ASSERT_TRUE(saved.setDirectCode("") && saved.compile());
        // With a value other than 0, the 0 read after the load cannot be the old value.
        outside.setValue(9);
        saved.threads.create("t")->vars.add("r", new CScriptVarRef(&outside, -1), false);
        ASSERT_TRUE(saved.saveState(stream));
    }
    CScript target;
    ASSERT_TRUE(target.setDirectCode("") && target.compile());
    stream.rewind();
    ASSERT_TRUE(target.loadState(stream));
    auto* reference = static_cast<CScriptVarRef*>(target.threads.at(0)->vars.varAt(0));
    EXPECT_EQ(reference->getTarget(), nullptr);
    EXPECT_EQ(reference->getValue(), 0);
}

TEST_F(ScriptState, ACutRecordFailsCleanly)
{
    _datastream stream(1024);
    saveAfter(3, stream);
    RaisedTexts raised;
    Engines fresh;
    // Every length short of the full record is tried, from the empty stream up to one byte
    // missing. The same engines are used throughout, so each load also starts from what the failed
    // one before it left behind.
    for (int32_t length = 0; length < stream.getSize(); ++length) {
        SCOPED_TRACE(length);
        // If a round has left the console without threads, one is made again, and the parent is
        // set anew each time because the earlier thread may be gone.
        if (fresh.console.threads.count() == 0)
            fresh.console.threads.create("_mainThread");
        fresh.game.setParentThread(fresh.console.threads.at(0));
        _datastream cut(stream.getData(), length);
        EXPECT_FALSE(fresh.game.loadState(cut));
    }
}

// Saved states of state\golden.script at fixed points, kept as hex text in scripts/state/golden/.
// Thread ids come from a process-wide counter and so depend on the tests that ran before: a record
// is compared with its thread ids renumbered from kGoldenThreadIds in the order the counter gave
// them (nothing else is changed), and the kept records carry those ids. ZQ_SCRIPT_STATE_UPDATE=1
// writes the records instead of comparing them: only on purpose, after reviewing the difference.
constexpr uint32_t kGoldenThreadIds = 0x3a5a0000;  // below the local range (kLocalThreadIds)
// The width of the range in which a word counts as a thread id. Ids further from the first would
// stay unchanged, while a wider range would make it likelier that other data is taken for an id.
constexpr uint32_t kGoldenMaxThreads = 64;
constexpr int32_t kGoldenBytesPerLine = 32;

struct GoldenPoint {
    // Also names the kept file: "loop" is stored in loop.hex.
    const char* name;
    // Frames run before the save, and the last line printed by then (the main thread then sleeps
    // at the point).
    int32_t frames;
    // Given without the line break; the tests add it before they compare.
    const char* lastLine;
};

// Mid "for" inside nested blocks; inside a function with a by-reference parameter, in its loop;
// inside a "case" block of a "switch"; a second thread waiting for the lock the main thread holds.
const GoldenPoint kGoldenPoints[] = {
    {"loop", 4, "at loop 1  total 203  outer 100 "},
    {"call", 11, "at call 1  target 319 "},
    {"switch", 18, "at switch 0  word w"},
    {"threads", 25, "at threads 324 "},
};

// The path leads into the source tree and not into the test's working folder, so written records
// outlast the test.
fs::path goldenFile(const GoldenPoint& point)
{
    return fs::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts/state/golden" / (std::string(point.name) + ".hex");
}

bool goldenUpdating()
{
    const char* update = std::getenv("ZQ_SCRIPT_STATE_UPDATE");
    // Only the exact text "1" switches to writing. Unset, empty or anything else means comparing.
    return update && std::strcmp(update, "1") == 0;
}

// The caller makes sure that four bytes are left from the given position. The bytes 01 00 5a 3a
// give 0x3a5a0001.
uint32_t readWord(const std::string& bytes, size_t at)
{
    uint32_t word = 0;
    // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
    // bits.
    for (size_t i = 0; i < 4; ++i)
        word |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return word;
}

// Every little-endian word above first and at most kGoldenMaxThreads past it (a thread id given
// since first) becomes kGoldenThreadIds plus the same distance.
void renumberThreadIds(std::string& bytes, uint32_t first)
{
    // The search moves byte by byte, because texts of varying length leave the words at any
    // offset.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        const uint32_t word = readWord(bytes, at);
        // The first test also protects the subtraction, which would wrap around for a smaller
        // word. Distances 1 to 64 pass.
        if (word <= first || word - first > kGoldenMaxThreads)
            continue;
        // With first at 0x3a5a0007, the word 0x3a5a0009 has distance 2 and becomes 0x3a5a0002.
        const uint32_t renumbered = kGoldenThreadIds + (word - first);
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = char(uint8_t(renumbered >> (8 * i)));
        // Together with the loop's own step this passes over the four bytes just written, so a new
        // id is never renumbered again.
        at += 3;
    }
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A negative char would index outside the digits, hence the cast.
        text += digits[uint8_t(bytes[i]) >> 4];
        text += digits[uint8_t(bytes[i]) & 15];
        // The line breaks after 32 bytes and after the last one: 33 bytes give one full line and a
        // second with a single byte.
        text += (i + 1) % kGoldenBytesPerLine == 0 || i + 1 == bytes.size() ? '\n' : ' ';
    }
    return text;
}

// The bytes of a kept record; lines starting with '#' are comments.
std::string readGolden(const fs::path& file)
{
    // A file that cannot be opened yields no lines and so an empty string, which the tests reject
    // before they compare or load.
    std::ifstream in(file);
    std::string bytes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        // Each word is one byte in hex, so "ff" becomes 255. Text that is not a number makes stoi
        // throw.
        while (words >> word)
            bytes += char(std::stoi(word, nullptr, 16));
    }
    return bytes;
}

void writeGolden(const GoldenPoint& point, const std::string& bytes)
{
    std::ofstream out(goldenFile(point), std::ios::trunc);
    // Both header lines start with '#', so readGolden skips them. The frame count and the frame
    // time are written before std::hex and stay decimal.
    out << "# The saved state of state\\golden.script with the console as parent, after " << point.frames
        << " frames of " << kFrameMs << " ms\n# on the fake clock (thread ids from 0x" << std::hex << kGoldenThreadIds
        << std::dec << " on).\n"
        << toHex(bytes);
}

TEST_F(ScriptState, SavesAtFixedPointsAreTheKeptRecords)
{
    const bool update = goldenUpdating();
    for (const GoldenPoint& point : kGoldenPoints) {
        SCOPED_TRACE(point.name);
        CScriptThread::reserveId(kGoldenThreadIds);
        // Drawn before the engines exist, so the ids of the console and game threads all lie above
        // it.
        const uint32_t first = CScriptThread::nextId();
        std::string bytes;
        {
            Engines engines("state\\golden.script");
            ASSERT_TRUE(engines.game.start(nullptr));
            const std::string before = runFrames(engines.game, point.frames);
            const std::string last = std::string(point.lastLine) + "\n";
            // Proves that the run stands at the named point before it is saved. The size is
            // checked first, as the subtraction would wrap around for a shorter output.
            ASSERT_TRUE(before.size() >= last.size() && before.compare(before.size() - last.size(), last.size(), last) == 0)
                << before;
            _datastream stream(1024);
            ASSERT_TRUE(engines.game.saveState(stream));
            bytes.assign(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
        }
        // Done before both writing and comparing, so the kept records and the fresh bytes use the
        // same numbering.
        renumberThreadIds(bytes, first);
        if (update) {
            writeGolden(point, bytes);
            continue;
        }
        const std::string kept = readGolden(goldenFile(point));
        ASSERT_FALSE(kept.empty()) << goldenFile(point);
        if (bytes != kept) {
            // Finds the first differing byte for the message. If one record is merely the start of
            // the other, this is the shorter size.
            size_t at = 0;
            while (at < bytes.size() && at < kept.size() && bytes[at] == kept[at])
                ++at;
            ADD_FAILURE() << "the saved state differs from the kept one from byte " << at << " on (sizes "
                          << bytes.size() << " and " << kept.size() << ")";
        }
    }
}

TEST_F(ScriptState, KeptRecordsLoadAndRunOnAsAnUninterruptedRun)
{
    std::string whole;
    {
        Engines engines("state\\golden.script");
        ASSERT_TRUE(engines.game.start(nullptr));
        int32_t result = 0;
        whole = runFrames(engines.game, 1000, &result);
        EXPECT_EQ(result, 4096) << whole;
    }
    for (const GoldenPoint& point : kGoldenPoints) {
        SCOPED_TRACE(point.name);
        const std::string last = std::string(point.lastLine) + "\n";
        // A kept record has no output with it, so the text up to the save point is taken from the
        // uninterrupted run, split after the point's last line.
        const size_t cut = whole.find(last);
        ASSERT_NE(cut, std::string::npos) << whole;
        const std::string kept = readGolden(goldenFile(point));
        ASSERT_FALSE(kept.empty()) << goldenFile(point);

        Engines fresh("state\\golden.script");
        _datastream stream(kept.data(), int32_t(kept.size()));
        ASSERT_TRUE(fresh.game.loadState(stream)) << fresh.game.getError();
        EXPECT_EQ(stream.getRemaining(), 0);
        int32_t result = 0;
        const std::string after = runFrames(fresh.game, 1000, &result);
        EXPECT_EQ(result, 4096);
        // The output after the load must begin right behind the cut: a repeated or a lost line
        // would both break the equality.
        EXPECT_EQ(whole.substr(0, cut + last.size()) + after, whole);
    }
}

// A call whose slice ends inside the function: the frame and every kind of parameter are on the
// stack as they were made, the saved state loads and writes the same bytes again, and the loaded
// script runs on as the uninterrupted one.
TEST_F(ScriptState, ACallSavedInsideItsFunctionLoadsAndRunsOn)
{
    const char* code = "class point\n"
                       "{\n"
                       "    int x;\n"
                       "    int y;\n"
                       "}\n"
                       "prototype f(int a, float b, int &r, int &m, int &e, string t);\n"
                       "int g;\n"
                       "int list[];\n"
                       "point p;\n"
                       "g = 5;\n"
                       "list.fill(1, 2, 3);\n"
                       "p.y = 4;\n"
                       "f(2.5, g, g, p.y, list[1], \"txt\");\n"
                       "print(\"after g=\", g, \" p.y=\", p.y, \" list[1]=\", list[1], \"\\n\");\n"
                       "function f(int a, float b, int &r, int &m, int &e, string t)\n"
                       "{\n"
                       "    thread::sleep(10);\n"
                       "    r = r + a;\n"
                       "    m = m + b;\n"
                       "    e = e * b;\n"
                       "    print(\"in f \", t, \" \", a, \" \", b, \"\\n\");\n"
                       "}\n";
    std::string whole;
    {
        CScript script;
        ASSERT_TRUE(script.setDirectCode(code) && script.compile()) << script.getError();
        ASSERT_TRUE(script.start(nullptr));
        int32_t result = 0;
        whole = runFrames(script, 100, &result);
        EXPECT_EQ(result, 4096);
    }
    // The call makes a 2 from 2.5 and b 5.0 from g, while r, m and e refer to g (5), p.y (4) and
    // list[1] (2). That gives 5 + 2 = 7, 4 + 5 = 9 and 2 * 5 = 10.
    EXPECT_EQ(whole, "in f txt 2  5.000 \nafter g=7  p.y=9  list[1]=10 \n");

    _datastream stream(2048);
    std::string before;
    std::string firstStack;
    {
        CScript script;
        ASSERT_TRUE(script.setDirectCode(code) && script.compile());
        ASSERT_TRUE(script.start(nullptr));
        // One frame ends in the sleep at the top of f, before the function has printed or changed
        // anything.
        before = runFrames(script, 1);
        ASSERT_EQ(script.threads.count(), 1);
        CScriptVars& vars = script.threads.at(0)->vars;
        // Three globals, the function frame and six parameters.
        ASSERT_EQ(vars.count(), 10);
        struct Entry {
            const char* name;
            const char* type;
            uint16_t flags;
            int32_t refCount;
        };
        // The list has no expected type name, so that check is skipped for it. Only g is counted
        // as referenced, through r; the references to a member and to an element leave p and list
        // at 0.
        const Entry expected[] = {
            {"g", "int", 0, 1},
            {"list", nullptr, 0, 0},
            {"p", "point", 0, 0},
            {"__funcblockbegin", "block", CScriptVar::VF_BLOCK_FUNCTION, 0},
            {"a", "int", 0, 0},
            {"b", "float", 0, 0},
            {"r", "reference", 0, 0},
            {"m", "reference", 0, 0},
            {"e", "reference", 0, 0},
            {"t", "string", 0, 0},
        };
        for (size_t k = 0; k < std::size(expected); ++k) {  // as many as vars.count(), asserted above
            SCOPED_TRACE(k);
            CScriptVar* var = vars.varAt(int32_t(k));
            EXPECT_STREQ(vars.nameAt(int32_t(k)), expected[k].name);
            if (expected[k].type) {
                EXPECT_STREQ(var->isReference() ? "reference" : var->getTypeName(), expected[k].type);
            }
            EXPECT_EQ(var->varFlags, expected[k].flags);
            EXPECT_EQ(var->refCount, expected[k].refCount);
        }
        EXPECT_EQ(vars.varAt(3)->getValue(), 13) << "the frame returns to the line after the call";
        EXPECT_EQ(vars.varAt(3)->classIndex, script.classes.find("block"));
        EXPECT_EQ(vars.varAt(4)->getValue(), 2);
        EXPECT_EQ(vars.varAt(4)->classIndex, script.classes.find("int"));
        EXPECT_FLOAT_EQ(vars.varAt(5)->getFloatValue(), 5.0f);
        EXPECT_EQ(vars.varAt(5)->classIndex, script.classes.find("float"));
        // The reference must lead to the very entry of g on this stack, not to a copy with the
        // same value.
        EXPECT_EQ(static_cast<CScriptVarRef*>(vars.varAt(6))->getTarget(), vars.varAt(0));
        EXPECT_EQ(vars.varAt(7)->getValue(), 4) << "a member";
        EXPECT_EQ(vars.varAt(8)->getValue(), 2) << "an array element";
        // The stack is first saved alone and its bytes are kept in firstStack. Only then is the
        // stream rewound and reused for the whole state.
        ASSERT_TRUE(vars.save(stream));
        firstStack.assign(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
        stream.rewind();
        ASSERT_TRUE(script.saveState(stream));
    }
    EXPECT_EQ(before, "");

    stream.rewind();
    CScript fresh;
    ASSERT_TRUE(fresh.setDirectCode(code) && fresh.compile());
    ASSERT_TRUE(fresh.loadState(stream)) << fresh.getError();
    ASSERT_EQ(fresh.threads.count(), 1);
    _datastream again(2048);
    // Saved again before any frame runs, since running on would change the stack and the bytes
    // could no longer match.
    ASSERT_TRUE(fresh.threads.at(0)->vars.save(again));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.getData()), size_t(again.getSize())), firstStack);
    int32_t result = 0;
    const std::string after = runFrames(fresh, 100, &result);
    EXPECT_EQ(result, 4096);
    EXPECT_EQ(before + after, whole);
}

}  // namespace
}  // namespace zq
