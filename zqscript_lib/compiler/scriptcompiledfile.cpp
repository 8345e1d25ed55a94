// Compiled script files: one code part with its source and the compiled lines it produced, written
// and read as tagged records.
//
// Layout (little-endian): the magic "zqzqccp" with its zero, two 16-bit header words (0), the
// file name, folder and source as counted texts, then tag 1 with the line count and the line
// records (tag 2). Operands: 3 expression, 4 embedded line, 5 label, 6 value, 7 variable (8 alone:
// none), 9 access path, 10 string, 11 operator list, 12 operand list, 13 function-call value, 14
// call target. Line indexes (of lines and labels, and a call's target line when it lies in the
// part) are stored relative to the part's first line. Older files hold every call target as a
// plain value (tag 6), which reads as the absolute line it was.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "zqgen_lib/io/file.h"
#include "zqscript_lib/program/scriptparamexpression.h"
#include "zqscript_lib/program/scriptparamscriptline.h"
#include "zqscript_lib/program/scriptparamvar.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

// Turns a compiled code part into a flat stream of tagged records and back. writeCompiledPart and
// readCompiledPart open the file and report errors, while the writer and reader classes recurse
// from line to operand list to expression, variable or embedded line. Both have to handle the
// fields in the same order: a record has no length of its own, so an unknown tag cannot be skipped
// and ends the read. The tag numbers are the stored form, and changing one makes existing files
// unreadable.
enum : uint16_t {
    TAG_LINES = 1,
    TAG_LINE = 2,
    TAG_EXPRESSION = 3,
    TAG_SCRIPTLINE = 4,
    TAG_LABEL = 5,
    TAG_VALUE = 6,
    TAG_VAR = 7,
    TAG_NONE = 8,
    TAG_ACCESS = 9,
    TAG_STRING = 10,
    TAG_OPERATORS = 11,
    TAG_PARAMS = 12,
    TAG_PFC = 13,
    TAG_CALLTARGET = 14,
};

// Records nest (lines in expressions in lines ...) at most this deep.
constexpr int32_t kMaxDepth = 64;
// The fewest bytes a counted entry takes: counts above what remains divided by it are damage.
constexpr int64_t kMinRecordBytes = 2;
// The statement codes a line may carry; any other kind is a command row index.
const std::unordered_set<int32_t> kStatementCodes = {
    SSC_NOP,      SSC_VARDEF,     SSC_EXPRESSION, SSC_BLOCKOPEN,    SSC_BLOCKOPEN_FUNCTION, SSC_BLOCKCLOSE,
    SSC_INCLUDE,  SSC_DEFINE,     SSC_VDEFINE,    SSC_SKIPIF,       SSC_BREAKPOINT,         SSC_IF,
    SSC_ELSE,     SSC_WHILE,      SSC_FOR,        SSC_FUNCTION,     SSC_CALLFUNCTION,       SSC_END,
    SSC_SWITCH,   SSC_CASE,       SSC_BREAK,      SSC_ATONCE,       SSC_PROTOTYPE,          SSC_CALLFUNCTIONPROTOTYPE,
    SSC_RETURN,   SSC_CLASS,      SSC_LOCK,       SSC_CONTINUE,     SSC_SKIP,
};

// The distinct compiled lines of a part, in source order (a line covers every source line up to
// its own, so it stands in the table more than once).
std::vector<CScriptLine*> distinctLines(const CScriptCodePart& part)
{
    // Comparing with the last entry is enough because the repeats of a line stand next to each
    // other: a table of A, A, null, B gives A, B.
    std::vector<CScriptLine*> lines;
    for (CScriptLine* line : part.linesBySource) {
        if (line && (lines.empty() || lines.back() != line))
            lines.push_back(line);
    }
    return lines;
}

// Writes one part and keeps going after a failed write. Each step after the magic calls the file
// first and only then combines the result with ok, so one failure sticks and writePart reports it
// at the end.
class CompiledPartWriter {
public:
    CompiledPartWriter(_file& target, int32_t partFirstLine) : file(target), firstLine(partFirstLine) {}

    bool writePart(const CScriptCodePart& part)
    {
        ok = file.writeBlock(_file::kMagic, _file::kMagicLength);
        tag(0);
        tag(0);
        text(part.fileName.c_str());
        text(part.folder.c_str());
        text(part.text.c_str());
        const std::vector<CScriptLine*> lines = distinctLines(part);
        // The set must be complete before the first line record goes out, since a call may name a
        // function line that comes later in the part.
        for (const CScriptLine* line : lines)
            partLines.insert(line->lineIndex);
        tag(TAG_LINES);
        ok = file.writeLong(static_cast<int32_t>(lines.size())) && ok;
        for (CScriptLine* line : lines) {
            tag(TAG_LINE);
            lineBody(*line);
        }
        return ok;
    }

private:
    void tag(uint16_t value) { ok = file.writeUShort(value) && ok; }
    void text(const char* value) { ok = file.writeText(value) && ok; }
    void longValue(int32_t value) { ok = file.writeLong(value) && ok; }

    void lineBody(CScriptLine& line)
    {
        longValue(line.lineIndex - firstLine);
        longValue(line.sourceLine);
        ok = file.writeUShort(line.flags) && ok;
        longValue(line.commandCode);
        if (line.receiver)
            var(*line.receiver);
        else
            tag(TAG_NONE);
        const bool call = line.commandCode == SSC_CALLFUNCTION || line.commandCode == SSC_CALLFUNCTIONPROTOTYPE;
        params(line.params, call);
    }

    // A call's first operand is the line of the function (or prototype) it calls.
    void params(const std::vector<CScriptParam*>& list, bool callTarget = false)
    {
        tag(TAG_PARAMS);
        ok = file.writeShort(static_cast<int16_t>(list.size())) && ok;
        for (size_t i = 0; i < list.size(); ++i) {
            CScriptParam& param = *list[i];
            if (i == 0 && callTarget && std::string(param.getTypeName()) == "value" && !param.isFloat() &&
                partLines.count(param.getValue()) != 0) {
                tag(TAG_CALLTARGET);
                longValue(param.getValue() - firstLine);
                continue;
            }
            this->param(param);
        }
    }

    void param(CScriptParam& param)
    {
        // The type name decides the cast below, so a class must report the name of the branch it
        // belongs to. A name that is not listed writes nothing and fails the whole part.
        const std::string type = param.getTypeName();
        if (type == "expression") {
            expression(static_cast<CScriptParamExpression&>(param));
        } else if (type == "line" || type == "pfc") {
            tag(type == "line" ? TAG_SCRIPTLINE : TAG_PFC);
            lineBody(static_cast<CScriptParamScriptLine&>(param));
        } else if (type == "var") {
            var(static_cast<CScriptParamVar&>(param));
        } else if (type == "value") {
            tag(TAG_VALUE);
            const bool isFloat = param.isFloat();
            ok = file.writeUChar(isFloat ? 1 : 0) && ok;
            ok = (isFloat ? file.writeFloat(param.getFloatValue()) : file.writeLong(param.getValue())) && ok;
        } else if (type == "string") {
            tag(TAG_STRING);
            text(static_cast<CScriptParamString&>(param).getText());
        } else if (type == "label") {
            tag(TAG_LABEL);
            longValue(param.getValue() - firstLine);
        } else {
            ok = false;
        }
    }

    void expression(CScriptParamExpression& expression)
    {
        tag(TAG_EXPRESSION);
        ok = file.writeUShort(expression.flags) && ok;
        params(expression.operands);
        // Operators stand between operands, so three operands store two codes and an empty list
        // stores none. A missing code is written as 0, which keeps the count in step with the
        // operands.
        const size_t count = expression.operands.empty() ? 0 : expression.operands.size() - 1;
        tag(TAG_OPERATORS);
        ok = file.writeShort(static_cast<int16_t>(count)) && ok;
        for (size_t i = 0; i < count; ++i) {
            const int32_t code = i < expression.operators.size() ? expression.operators[i] : 0;
            ok = file.writeUChar(static_cast<uint8_t>(code & 0xff)) && ok;
        }
    }

    void var(CScriptParamVar& var)
    {
        tag(TAG_VAR);
        longValue(var.getStackPosition());
        text(var.getName());
        ok = file.writeUChar(var.isFloat() ? 1 : 0) && ok;
        const CScriptParamVarAccessData* access = var.getAccessPath();
        const int16_t levels = access ? access->levelCount() : 0;
        tag(TAG_ACCESS);
        ok = file.writeShort(levels) && ok;
        // All index expressions come first and all member numbers after them, in two loops that
        // the reader repeats. A level without an index leaves a tag in its place so that the
        // levels still line up.
        for (int16_t k = 0; k < levels; ++k) {
            if (access->levels[k].index)
                expression(*access->levels[k].index);
            else
                tag(TAG_NONE);
        }
        for (int16_t k = 0; k < levels; ++k)
            longValue(access->levels[k].member);
    }

    _file& file;
    int32_t firstLine;
    std::unordered_set<int32_t> partLines;
    bool ok = true;
};

// Rebuilds a part from the records, adding the part's first line to the stored indexes. A failed
// step returns false up through the whole recursion; what was made until then already hangs on its
// line, expression or part, or is held by a smart pointer.
class CompiledPartReader {
public:
    CompiledPartReader(_file& source, CScript& owner, CScriptCodePart& target, int64_t fileSize)
        : file(source), script(owner), part(target), size(fileSize)
    {
    }

    bool readPart()
    {
        char magic[_file::kMagicLength];
        uint16_t firstWord = 0;
        uint16_t secondWord = 0;
        if (!file.readBlock(magic, _file::kMagicLength) || memcmp(magic, _file::kMagic, sizeof magic) != 0)
            return false;
        if (!file.readUShort(firstWord) || !file.readUShort(secondWord) || secondWord != 0)
            return false;
        if (!text(part.fileName) || !text(part.folder) || !text(part.text))
            return false;
        int32_t count = 0;
        if (!expectTag(TAG_LINES) || !file.readLong(count) || !countFits(count))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            auto line = std::make_unique<CScriptLine>();
            if (!expectTag(TAG_LINE) || !lineBody(*line))
                return false;
            const int32_t sourceIndex = line->sourceLine - 1;
            while (static_cast<int32_t>(part.linesBySource.size()) <= sourceIndex &&
                   part.linesBySource.size() < part.text.size() + 1)
                part.linesBySource.push_back(line.get());
            // Moving the smart pointer leaves the line at its address, so the table entries just
            // made stay valid; the table itself owns nothing.
            part.ownedLines.push_back(std::move(line));
        }
        return true;
    }

private:
    int64_t remaining() { return size - file.tell(); }
    // With 10 bytes left, counts from 0 to 5 pass, while 6 or a negative count is refused before a
    // loop starts on it.
    bool countFits(int64_t count) { return count >= 0 && count <= remaining() / kMinRecordBytes; }

    bool readTag(uint16_t& tag) { return file.readUShort(tag); }
    bool expectTag(uint16_t expected)
    {
        uint16_t tag = 0;
        return readTag(tag) && tag == expected;
    }

    bool text(std::string& value)
    {
        std::unique_ptr<char[]> read;
        if (!file.readTextAlloc(read) || !read)
            return false;
        value = read.get();
        return true;
    }

    // Opens one nesting level; false beyond the limit.
    bool enter() { return ++depth <= kMaxDepth; }
    // Has to be made before enter is called, because enter raises depth even when it refuses; the
    // destructor then takes the level back on every way out.
    struct Leave {
        int32_t& depth;
        ~Leave() { --depth; }
    };

    // The numbers from SSC_NOP to SSC_SKIP belong to statements, and one in that range that is not
    // listed is refused rather than looked up as a command. A number outside it has to be a
    // command row of this script.
    bool kindIsKnown(int32_t kind)
    {
        if (kind >= SSC_NOP && kind <= SSC_SKIP)
            return kStatementCodes.count(kind) != 0;
        return script.commands.getCommand(kind) != nullptr;
    }

    bool lineBody(CScriptLine& line)
    {
        Leave leave{depth};
        if (!enter())
            return false;
        int32_t index = 0;
        if (!file.readLong(index) || !file.readLong(line.sourceLine) || !file.readUShort(line.flags) ||
            !file.readLong(line.commandCode) || !kindIsKnown(line.commandCode))
            return false;
        line.lineIndex = index + part.firstLine;
        line.script = &script;
        line.codePart = &part;
        uint16_t tag = 0;
        if (!readTag(tag))
            return false;
        if (tag == TAG_VAR) {
            line.receiver = new CScriptParamVar();
            if (!var(*line.receiver))
                return false;
        } else if (tag != TAG_NONE) {
            return false;
        }
        return params([&line](CScriptParam* param) { line.addParam(param); });
    }

    template <typename Add>
    bool params(Add add)
    {
        int16_t count = 0;
        if (!expectTag(TAG_PARAMS) || !file.readShort(count) || !countFits(count))
            return false;
        for (int16_t i = 0; i < count; ++i) {
            uint16_t tag = 0;
            if (!readTag(tag))
                return false;
            CScriptParam* read = nullptr;
            // The operand is handed over before the result is checked, since a nested read can
            // fail after the object exists, which would then have no owner.
            const bool ok = param(tag, read);
            if (read)
                add(read);
            if (!ok)
                return false;
        }
        return true;
    }

    // The operand of the tag; read holds what was made (also on failure, for the caller to own).
    bool param(uint16_t tag, CScriptParam*& read)
    {
        switch (tag) {
        case TAG_EXPRESSION: {
            auto* expression = new CScriptParamExpression();
            read = expression;
            return this->expression(*expression);
        }
        case TAG_SCRIPTLINE:
        case TAG_PFC: {
            CScriptParamScriptLine* line = tag == TAG_PFC ? new CScriptParamPFC() : new CScriptParamScriptLine();
            read = line;
            return lineBody(*line);
        }
        case TAG_VAR: {
            auto* variable = new CScriptParamVar();
            read = variable;
            return var(*variable);
        }
        case TAG_VALUE: {
            uint8_t isFloat = 0;
            if (!file.readUChar(isFloat))
                return false;
            if (isFloat) {
                float value = 0.0f;
                read = file.readFloat(value) ? new CScriptParamValue(value) : nullptr;
            } else {
                int32_t value = 0;
                read = file.readLong(value) ? new CScriptParamValue(value) : nullptr;
            }
            return read != nullptr;
        }
        case TAG_STRING: {
            std::string value;
            if (!text(value))
                return false;
            // The text as it was written: its escapes were processed when it was compiled.
            read = new CScriptParamString(value.c_str(), false);
            return true;
        }
        case TAG_LABEL: {
            int32_t index = 0;
            if (!file.readLong(index))
                return false;
            read = new CScriptParamLabel(index + part.firstLine);
            return true;
        }
        case TAG_CALLTARGET: {
            int32_t index = 0;
            if (!file.readLong(index))
                return false;
            // Becomes an ordinary integer operand holding the absolute line, so writing the part
            // again can find it among the part's lines and store it relative once more.
            read = new CScriptParamValue(index + part.firstLine);
            return true;
        }
        default:
            return false;
        }
    }

    bool expression(CScriptParamExpression& expression)
    {
        Leave leave{depth};
        if (!enter() || !file.readUShort(expression.flags))
            return false;
        if (!params([&expression](CScriptParam* param) { expression.operands.push_back(param); }))
            return false;
        int16_t count = 0;
        if (!expectTag(TAG_OPERATORS) || !file.readShort(count) || !countFits(count))
            return false;
        for (int16_t i = 0; i < count; ++i) {
            uint8_t code = 0;
            if (!file.readUChar(code) || code >= SOP_COUNT)
                return false;
            expression.operators.push_back(code);
        }
        return true;
    }

    bool var(CScriptParamVar& var)
    {
        Leave leave{depth};
        int32_t position = 0;
        std::string name;
        uint8_t isFloat = 0;
        int16_t levels = 0;
        // enter has to run before the first possible return, as leave lowers depth in any case.
        // The stack position must lie between 0 and TOP_LEVEL_END - 1.
        if (!enter() || !file.readLong(position) || position < 0 || position >= CScriptVars::TOP_LEVEL_END ||
            !text(name) || !file.readUChar(isFloat) || !expectTag(TAG_ACCESS) || !file.readShort(levels) ||
            !countFits(levels))
            return false;
        // No path object is made for zero levels, which matches the writer storing a missing path
        // as 0. Until it is released to restore, the smart pointer frees the path on every early
        // return.
        auto access = levels > 0 ? std::make_unique<CScriptParamVarAccessData>() : nullptr;
        for (int16_t k = 0; k < levels; ++k) {
            access->levels.emplace_back();
            uint16_t tag = 0;
            if (!readTag(tag))
                return false;
            if (tag == TAG_NONE)
                continue;
            if (tag != TAG_EXPRESSION)
                return false;
            access->levels.back().index = new CScriptParamExpression();
            if (!expression(*access->levels.back().index))
                return false;
        }
        for (int16_t k = 0; k < levels; ++k) {
            if (!file.readLong(access->levels[k].member))
                return false;
        }
        var.restore(position, name.c_str(), isFloat != 0, access.release(), &script);
        return true;
    }

    _file& file;
    CScript& script;
    CScriptCodePart& part;
    int64_t size;
    // Nesting levels open at the moment. A line, an expression and a variable count one each, so a
    // line holding an expression with a variable in it reaches 3.
    int32_t depth = 0;
};

}  // namespace

bool CScript::writeCompiledPart(const CScriptCodePart& part, const char* path)
{
    _file file;
    if (!path || !file.open("wb", path)) {
        setError("can't open file '%s' for writing...", path ? path : "");
        return false;
    }
    CompiledPartWriter writer(file, part.firstLine);
    // The flush belongs to the check because buffered bytes may fail to reach the file only at
    // that point.
    if (!writer.writePart(part) || !file.flush()) {
        setError("can't write file '%s'...", path);
        return false;
    }
    return true;
}

// Gives back a part that owns its lines, without adding them to the script's line table; on
// failure the result is null and an error text is set. The line indexes count from the present end
// of that table, so they fit only if these lines are appended before any others.
std::unique_ptr<CScriptCodePart> CScript::readCompiledPart(const char* path)
{
    _file file;
    if (!path || !file.open("rb", path)) {
        setError("can't open file '%s' for reading...", path ? path : "");
        return nullptr;
    }
    // Stays 0 when the end cannot be reached; the line count then does not fit, and the read ends
    // as an invalid script.
    int64_t size = 0;
    if (file.seekFromEnd(0))
        size = file.tell();
    auto part = std::make_unique<CScriptCodePart>();
    part->firstLine = lines.count();
    CompiledPartReader reader(file, *this, *part, size);
    if (!file.seekFromStart(0) || !reader.readPart()) {
        setError("file: '%s' no valid script...", path);
        return nullptr;
    }
    // Set only after reading, because the cursor points into the text's own buffer, which reading
    // the text replaces.
    part->cursor = part->text.c_str();
    part->cursorLineStart = part->cursor;
    return part;
}

}  // namespace zq
