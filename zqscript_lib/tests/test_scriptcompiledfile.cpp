// Compiled script files: every code part of the run cases written and read back at another line
// position, labels and strings kept, damaged files refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/tempfolder.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on any platform. A file that cannot be opened gives an
// empty string, not an error.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Opening the stream truncates the file, so writing a shorter prefix really shortens it. The
// temporary closes at the end of the statement, and the file can be read right after.
void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The distinct lines of a part, in source order.
std::vector<CScriptLine*> partLines(const CScriptCodePart& part)
{
    std::vector<CScriptLine*> lines;
    for (CScriptLine* line : part.linesBySource) {
        // Slots without a line are null and are passed over. Only neighbouring repeats are merged,
        // which is enough as long as the slots of one line lie next to each other.
        if (line && (lines.empty() || lines.back() != line))
            lines.push_back(line);
    }
    return lines;
}

// Declared ahead because the two functions call each other: an operand may be a whole line, and a
// line consists of operands.
std::string describeLine(CScriptLine& line, int32_t firstLine);

// An operand as text, line indexes relative to the part's first line.
std::string describeParam(CScriptParam& param, int32_t firstLine)
{
    // The operand's own type name selects the branch and with it the cast. Whatever is not named
    // falls to the last branch and is cast to a line, so a new operand type needs its own branch
    // before that one.
    const std::string type = param.getTypeName();
    std::string text = type + "(";
    if (type == "value") {
        text += param.isFloat() ? "f" + std::to_string(param.getFloatValue()) : std::to_string(param.getValue());
    } else if (type == "string") {
        text += static_cast<CScriptParamString&>(param).getText();
    } else if (type == "label") {
        // A label holds an absolute line index. Taking off the part's first line makes two copies
        // comparable: 6 in a part that starts at 0 and 46 in a part that starts at 40 both give 6.
        text += std::to_string(param.getValue() - firstLine);
    } else if (type == "var") {
        auto& var = static_cast<CScriptParamVar&>(param);
        text += std::to_string(var.getStackPosition()) + " " + var.getName() + (var.isFloat() ? " f" : "");
        if (const CScriptParamVarAccessData* access = var.getAccessPath()) {
            for (const CScriptParamVarAccessData::Level& level : access->levels) {
                // Each step of the access path shows its index, which may itself be any operand,
                // and its member number. A step without an index is written as "-", so it cannot
                // be confused with index 0.
                text += " [" + (level.index ? describeParam(*level.index, firstLine) : std::string("-")) + " ." +
                        std::to_string(level.member) + "]";
            }
        }
    } else if (type == "expression") {
        auto& expression = static_cast<CScriptParamExpression&>(param);
        text += std::to_string(expression.flags);
        for (size_t i = 0; i < expression.operands.size(); ++i) {
            // Operator i - 1 stands between operands i - 1 and i, so the operator list must hold
            // at least one entry fewer than there are operands.
            if (i > 0)
                text += " op" + std::to_string(expression.operators[i - 1]);
            text += " " + describeParam(*expression.operands[i], firstLine);
        }
    } else {
        text += describeLine(static_cast<CScriptParamScriptLine&>(param), firstLine);
    }
    return text + ")";
}

std::string describeLine(CScriptLine& line, int32_t firstLine)
{
    // The line index is made relative, but the source line is not: it counts within the part's own
    // text and does not change when the part is read at another position.
    std::string text = std::to_string(line.lineIndex - firstLine) + ":" + std::to_string(line.sourceLine) + " k" +
                       std::to_string(line.commandCode) + " f" + std::to_string(line.flags);
    if (line.receiver)
        text += " r" + describeParam(*line.receiver, firstLine);
    const bool call = line.commandCode == SSC_CALLFUNCTION || line.commandCode == SSC_CALLFUNCTIONPROTOTYPE;
    for (size_t i = 0; i < line.params.size(); ++i) {
        CScriptParam& param = *line.params[i];
        // A call's target is a line of the part: relative like the line indexes.
        if (i == 0 && call && std::string(param.getTypeName()) == "value")
            text += " target(" + std::to_string(param.getValue() - firstLine) + ")";
        else
            text += " " + describeParam(param, firstLine);
    }
    return text;
}

// A script that already holds 40 compiled lines.
void compileFortyLines(CScript& script)
{
    std::string text;
    // 39 declarations and the end line make the 40 lines.
    for (int i = 0; i < 39; ++i)
        text += "int v" + std::to_string(i) + ";\n";
    // A failed ASSERT returns from this helper only; the calling test goes on and reports its own
    // failures as well.
    ASSERT_TRUE(script.setDirectCode(text.c_str()) && script.compile()) << script.getError();
    ASSERT_EQ(script.lines.count(), 40);
}

// Writes the part, reads it into a script of 40 lines and compares the lines; rewriting the part
// read gives the same bytes. The number of label operands seen is added to labels.
void checkRoundTrip(CScript& source, const CScriptCodePart& part, const fs::path& folder, int32_t& labels)
{
    // Both names are fixed, so each call overwrites the files of the call before. The last part
    // written stays behind as first.ccp.
    const fs::path first = folder / "first.ccp";
    const fs::path second = folder / "second.ccp";
    ASSERT_TRUE(source.writeCompiledPart(part, first.string().c_str())) << source.getError();
    CScript target;
    compileFortyLines(target);
    std::unique_ptr<CScriptCodePart> read = target.readCompiledPart(first.string().c_str());
    ASSERT_NE(read, nullptr) << target.getError();
    // The target's own lines take indexes 0 to 39, so the part read has to start at 40. At 0, a
    // line index that was not shifted would go unnoticed.
    EXPECT_EQ(read->firstLine, 40);
    EXPECT_EQ(read->fileName, part.fileName);
    EXPECT_EQ(read->folder, part.folder);
    EXPECT_EQ(read->text, part.text);
    const std::vector<CScriptLine*> written = partLines(part);
    const std::vector<CScriptLine*> loaded = partLines(*read);
    ASSERT_EQ(loaded.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(loaded[i]->lineIndex, written[i]->lineIndex - part.firstLine + 40);
        EXPECT_EQ(loaded[i]->codePart, read.get());
        EXPECT_EQ(loaded[i]->script, &target);
        const std::string expected = describeLine(*written[i], part.firstLine);
        // Each side is described from its own first line, so equal texts mean that nothing but the
        // position changed.
        EXPECT_EQ(describeLine(*loaded[i], 40), expected);
        // The search goes on one character after each hit, so labels nested inside other operands
        // are counted too.
        for (size_t at = expected.find("label("); at != std::string::npos; at = expected.find("label(", at + 1))
            ++labels;
    }
    ASSERT_TRUE(target.writeCompiledPart(*read, second.string().c_str()));
    EXPECT_EQ(readBytes(second), readBytes(first));
}

class CompiledFile : public testing::Test {
protected:
    platform::test::TempFolder folder;
};

TEST_F(CompiledFile, EveryPartOfTheRunCasesRoundTrips)
{
    const fs::path cases = fs::path(ZQ_SOURCE_DIR) / "zqscript_lib/tests/scripts";
    const fs::path previous = fs::current_path();
    // The scripts are loaded by paths relative to this folder. The working directory belongs to
    // the whole process, so it is put back after the loop for the tests that follow.
    fs::current_path(cases);
    int32_t parts = 0;
    int32_t labels = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("run")) {
        if (entry.path().extension() != ".script")
            continue;
        SCOPED_TRACE(entry.path().string());
        CScript source;
        // A case that does not load or compile has no compiled parts to write and is skipped.
        if (!source.loadFile(("run\\" + entry.path().filename().string()).c_str()) || !source.compile())
            continue;
        // A script that includes others has several parts, and each makes the round trip on its
        // own.
        for (const auto& part : source.codeParts) {
            checkRoundTrip(source, *part, folder.path(), labels);
            ++parts;
        }
    }
    fs::current_path(previous);
    // Without a lower bound the test would also pass if every script had been skipped.
    EXPECT_GE(parts, 20);
}

TEST_F(CompiledFile, LabelsAndBackslashesSurvive)
{
    CScript source;
    // "x = later" uses the function's name without calling it, which gives the one label operand
    // expected below. In the script's text, "\\n" is an escaped backslash followed by the letter
    // n, so it must come back as those two characters and not as a line break.
    const char* text =
        "prototype later();\n"
        "int x;\n"
        "string s;\n"
        "x = later;\n"
        "s = \"back\\\\slash \\\"quoted\\\" \\\\n stays\";\n"
        "function later()\n"
        "{\n"
        "}\n";
    ASSERT_TRUE(source.setDirectCode(text) && source.compile()) << source.getError();
    int32_t labels = 0;
    checkRoundTrip(source, *source.codeParts[0], folder.path(), labels);
    EXPECT_EQ(labels, 1);

    CScript target;
    compileFortyLines(target);
    // The file checkRoundTrip left behind, read once more to look at the string itself.
    const fs::path file = fs::path(folder.path()) / "first.ccp";
    std::unique_ptr<CScriptCodePart> read = target.readCompiledPart(file.string().c_str());
    ASSERT_NE(read, nullptr);
    // Every statement up to here has its own source line, so entry 4 is the assignment to s.
    const std::string all = describeLine(*partLines(*read)[4], 40);
    EXPECT_NE(all.find("string(back\\slash \"quoted\" \\n stays)"), std::string::npos) << all;
}

TEST_F(CompiledFile, HeaderCountsAndCutFiles)
{
    CScript source;
    ASSERT_TRUE(source.setDirectCode("int x;\nx = 2 + x * 3;\nprint(\"a\\\\b\", x);\n") && source.compile());
    const fs::path file = fs::path(folder.path()) / "part.ccp";
    ASSERT_TRUE(source.writeCompiledPart(*source.codeParts[0], file.string().c_str()));
    const std::string bytes = readBytes(file);
    // The mark is seven letters and a zero byte, so the length is given to keep the zero in the
    // comparison.
    ASSERT_EQ(bytes.substr(0, 8), std::string("zqzqccp", 8));

    CScript target;
    compileFortyLines(target);
    const std::string path = file.string();
    const std::string invalid = "file: '" + path + "' no valid script...";

    std::string headerOne = bytes;
    // Two header words of two bytes follow the mark. Byte 10 is the low byte of the second one,
    // and a value of 1 there is enough for the file to be refused.
    headerOne[10] = 1;
    writeBytes(file, headerOne);
    EXPECT_EQ(target.readCompiledPart(path.c_str()), nullptr);
    EXPECT_EQ(std::string(target.getError()), invalid);

    std::string firstWordSet = bytes;
    firstWordSet[8] = 7;
    writeBytes(file, firstWordSet);
    EXPECT_NE(target.readCompiledPart(path.c_str()), nullptr) << "the first header word is not checked";

    // Every proper prefix, from the empty file to one byte short of the whole, has to be refused.
    // The message is compared in full each time, so an earlier error must be replaced and not
    // added to.
    for (size_t length = 0; length < bytes.size(); ++length) {
        writeBytes(file, bytes.substr(0, length));
        EXPECT_EQ(target.readCompiledPart(path.c_str()), nullptr) << length;
        EXPECT_EQ(std::string(target.getError()), invalid);
    }

    // A file that cannot be opened has a message of its own, apart from that for invalid contents.
    EXPECT_EQ(target.readCompiledPart((fs::path(folder.path()) / "none.ccp").string().c_str()), nullptr);
    EXPECT_EQ(std::string(target.getError()),
              "can't open file '" + (fs::path(folder.path()) / "none.ccp").string() + "' for reading...");
    // The folder "no" does not exist, so opening the file fails. The error is found on the script
    // that was asked to write.
    EXPECT_FALSE(source.writeCompiledPart(*source.codeParts[0], (fs::path(folder.path()) / "no/dir.ccp").string().c_str()));
    EXPECT_EQ(std::string(source.getError()),
              "can't open file '" + (fs::path(folder.path()) / "no/dir.ccp").string() + "' for writing...");
}

TEST_F(CompiledFile, AnEmptyPartReadsBackWithoutLines)
{
    CScriptCodePart empty;
    empty.fileName = "empty.script";
    CScript script;
    const fs::path file = fs::path(folder.path()) / "empty.ccp";
    ASSERT_TRUE(script.writeCompiledPart(empty, file.string().c_str()));
    const std::string bytes = readBytes(file);
    // The file ends with the two-byte tag 1 and a four-byte line count of 0; no line record
    // follows.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x01\x00\x00\x00\x00\x00", 6));
    std::unique_ptr<CScriptCodePart> read = script.readCompiledPart(file.string().c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->linesBySource.empty());
    EXPECT_EQ(read->fileName, "empty.script");
}

// Damaged records: the byte offset of a field in a file of one line "x = 1;" and what is put there.
TEST_F(CompiledFile, DamagedRecordsAreRefused)
{
    CScript source;
    ASSERT_TRUE(source.setDirectCode("int x;\nx = 1;\n") && source.compile());
    const fs::path file = fs::path(folder.path()) / "part.ccp";
    ASSERT_TRUE(source.writeCompiledPart(*source.codeParts[0], file.string().c_str()));
    const std::string bytes = readBytes(file);
    CScript target;
    compileFortyLines(target);
    // Header 8 + 4, three texts (2 + 1, 2 + 9, 2 + 15 with their zeros), tag 1 and the count.
    const size_t lines = 8 + 4 + 3 + 11 + 17;
    // Stops the test if the layout has moved, since the damage below would otherwise hit other
    // fields than the ones named.
    ASSERT_EQ(bytes.substr(lines, 2), std::string("\x01\x00", 2));
    const size_t firstLine = lines + 2 + 4;
    // Within the line record the kind comes after the two-byte tag and fields of 4, 4 and 2 bytes:
    // 49 + 12 = 61.
    const size_t kind = firstLine + 2 + 4 + 4 + 2;

    struct Damage {
        const char* what;
        size_t offset;
        std::string bytes;
    };
    // Numbers are stored with the low byte first: the first count is 65535, far more lines than
    // the file could hold, the second is -1, and the last two kinds are 0x01000000 and 0x1000000f.
    const Damage damages[] = {
        {"line count beyond the file", lines + 2, std::string("\xff\xff\x00\x00", 4)},
        {"negative line count", lines + 2, std::string("\xff\xff\xff\xff", 4)},
        {"unknown line tag", firstLine, std::string("\x09\x00", 2)},
        {"no command of that index", kind, std::string("\x00\x00\x00\x01", 4)},
        {"unknown statement code", kind, std::string("\x0f\x00\x00\x10", 4)},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::string damaged = bytes;
        // Each case starts from the intact bytes and replaces as many as it puts in, so exactly
        // one field is damaged and the rest keep their offsets.
        damaged.replace(damage.offset, damage.bytes.size(), damage.bytes);
        writeBytes(file, damaged);
        EXPECT_EQ(target.readCompiledPart(file.string().c_str()), nullptr);
    }
}

TEST_F(CompiledFile, NestingDeeperThanSixtyFourLevelsIsRefused)
{
    const fs::path file = fs::path(folder.path()) / "deep.ccp";
    // Builds a file with a single line whose operand is an expression nested the given number of
    // levels deep. build(64) writes 63 expressions with one operand each around an innermost one
    // without operands, then 63 closing records for the outer ones.
    auto build = [](int levels) {
        // The length is passed because the text contains zeros; without it the string would end
        // after the seven letters.
        std::string bytes("zqzqccp\0\0\0\0\0", 12);
        for (const char* text : {"a", "b", "c"})
            bytes += std::string("\x02\x00", 2) + text + std::string(1, '\0');
        bytes += std::string("\x01\x00\x01\x00\x00\x00", 6);
        bytes += std::string("\x02\x00", 2) + std::string(10, '\0') + std::string("\x02\x00\x00\x10", 4);
        bytes += std::string("\x08\x00", 2);
        for (int i = 1; i < levels; ++i)
            bytes += std::string("\x0c\x00\x01\x00\x03\x00\x00\x00", 8);  // one expression operand
        bytes += std::string("\x0c\x00\x00\x00", 4);
        for (int i = 1; i < levels; ++i)
            bytes += std::string("\x0b\x00\x00\x00", 4);
        return bytes;
    };
    CScript target;
    // Both sides of the limit: 64 levels load and 65 do not, so the refusal comes from the depth
    // and not from the way the file was built.
    writeBytes(file, build(64));
    EXPECT_NE(target.readCompiledPart(file.string().c_str()), nullptr) << target.getError();
    writeBytes(file, build(65));
    EXPECT_EQ(target.readCompiledPart(file.string().c_str()), nullptr);
}

// The first function call nested in the operand; null without one.
CScriptLine* findCall(CScriptParam& param)
{
    const std::string type = param.getTypeName();
    if (type == "line" || type == "pfc") {
        auto& line = static_cast<CScriptParamScriptLine&>(param);
        // The outer call is returned before its arguments are searched, so for a call within a
        // call the outer one is found. Receivers and the indexes of variables are not searched.
        if (line.commandCode == SSC_CALLFUNCTION)
            return &line;
        for (CScriptParam* inner : line.params) {
            if (CScriptLine* call = findCall(*inner))
                return call;
        }
    } else if (type == "expression") {
        for (CScriptParam* inner : static_cast<CScriptParamExpression&>(param).operands) {
            if (CScriptLine* call = findCall(*inner))
                return call;
        }
    }
    return nullptr;
}

// The function call of a part and the line of the function it calls (null when missing).
std::pair<CScriptLine*, CScriptLine*> callAndFunction(const CScriptCodePart& part)
{
    CScriptLine* call = nullptr;
    CScriptLine* function = nullptr;
    // The first call in source order is kept, while a later function line replaces an earlier one,
    // so a part given to this helper should define just one function.
    for (CScriptLine* line : partLines(part)) {
        if (line->commandCode == SSC_FUNCTION)
            function = line;
        for (CScriptParam* param : line->params) {
            if (!call)
                call = findCall(*param);
        }
    }
    return {call, function};
}

// A part read behind other lines calls its own function there, whether the file was written now
// or held the call's target as the absolute line it had when written.
TEST_F(CompiledFile, ACallReadAtAnotherLineCallsItsOwnFunction)
{
    CScript source;
    const char* text =
        "prototype twice(int n);\n"
        "int x;\n"
        "twice(4);\n"
        "function twice(int n)\n"
        "{\n"
        "    x = n * 2;\n"
        "}\n";
    ASSERT_TRUE(source.setDirectCode(text) && source.compile()) << source.getError();
    const CScriptCodePart& part = *source.codeParts[0];
    const auto [call, function] = callAndFunction(part);
    ASSERT_TRUE(call && function);
    // In memory a call's target is an absolute line index, here 3, the line of the function
    // statement.
    ASSERT_EQ(call->getParam(0)->getValue(), function->lineIndex);
    const fs::path file = fs::path(folder.path()) / "call.ccp";
    ASSERT_TRUE(source.writeCompiledPart(part, file.string().c_str()));

    CScript target;
    compileFortyLines(target);
    std::unique_ptr<CScriptCodePart> read = target.readCompiledPart(file.string().c_str());
    ASSERT_NE(read, nullptr) << target.getError();
    const auto [readCall, readFunction] = callAndFunction(*read);
    ASSERT_TRUE(readCall && readFunction);
    EXPECT_EQ(readFunction->lineIndex, function->lineIndex + 40);
    EXPECT_EQ(readCall->getParam(0)->getValue(), readFunction->lineIndex);

    // The same file as written before call targets were relative: tag 6, integer, absolute line.
    std::string bytes = readBytes(file);
    const int32_t relative = function->lineIndex - part.firstLine;
    std::string newForm("\x0e\x00", 2);
    newForm.append(reinterpret_cast<const char*>(&relative), 4);
    const size_t at = bytes.find(newForm);
    ASSERT_NE(at, std::string::npos);
    // The byte pattern has to occur exactly once, or the replacement could hit a different record.
    ASSERT_EQ(bytes.find(newForm, at + 1), std::string::npos);
    // The old form is one byte longer, 7 against 6, because a zero byte stands between the tag and
    // the number. The bytes behind it move by one, which the reader has to cope with.
    std::string oldForm("\x06\x00\x00", 3);
    const int32_t absolute = function->lineIndex;
    oldForm.append(reinterpret_cast<const char*>(&absolute), 4);
    bytes.replace(at, newForm.size(), oldForm);
    writeBytes(file, bytes);
    std::unique_ptr<CScriptCodePart> old = target.readCompiledPart(file.string().c_str());
    ASSERT_NE(old, nullptr) << target.getError();
    // A target in the old form is taken over unchanged: it stays 3 although the part's lines start
    // at 40.
    EXPECT_EQ(callAndFunction(*old).first->getParam(0)->getValue(), absolute) << "an older file reads as before";
}

}  // namespace
}  // namespace zq
