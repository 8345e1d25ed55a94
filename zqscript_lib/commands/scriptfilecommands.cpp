// The "file" methods and the file commands: opening, reading and writing inside the game's roots.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zqgen_lib/io/filesystem.h"
#include "zqscript_lib/program/scriptcommandargs.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/program/scriptline.h"
#include "zqscript_lib/program/scriptparam.h"
#include "zqscript_lib/values/scriptvararray.h"
#include "zqscript_lib/values/scriptvarfile.h"
#include "zqscript_lib/values/scriptvarstring.h"

namespace zq {

namespace {

// Longest line or text one read takes.
constexpr int32_t kMaxReadBytes = 16384;

// Lets scripts work with files, either through a file variable or through functions that take a
// path. The methods share the state of the variable behind the receiver: open sets its file,
// textMode and lineNo, and the later reads, writes and queries depend on them. Numbers are read
// and written only in binary mode, strings in both modes. Every path a script gives is resolved
// before use, and a refused path or mode sets an error and ends the command with false. An
// unusable file variable is milder: the command succeeds, and its result tells the script.
CScriptVarFile* fileOf(CScriptVar* receiver)
{
    return receiver ? dynamic_cast<CScriptVarFile*>(receiver->getReferencedVar()) : nullptr;
}

// "r", "w" or "a", then any of "b", "t", "+".
bool isValidMode(const char* mode)
{
    // An empty mode fails here too, because its first character is the terminating zero.
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')
        return false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p != 'b' && *p != 't' && *p != 'T' && *p != '+')
            return false;
    }
    return true;
}

// The path resolved under the root for writing (writing) or reading; false when it lies outside.
bool resolvePath(const char* path, bool writing, std::string& out)
{
    return writing ? CScriptVarFile::resolveForWrite(path, out) : CScriptVarFile::resolveForRead(path, out);
}

// Returns false so that callers can refuse and leave in one statement. The message shows the path
// as the script wrote it, not the resolved one.
bool refusePath(CScriptLine* call, const char* path)
{
    call->setError("file path not allowed: '%s'...", path);
    return false;
}

// The file of an open binary-mode receiver, else null.
CScriptVarFile* binaryFile(CScriptVar* receiver)
{
    CScriptVarFile* var = fileOf(receiver);
    // Both conditions matter: textMode keeps its value after a close, so it says nothing about
    // whether the file is open.
    return (var && var->file.isOpen() && !var->textMode) ? var : nullptr;
}

bool cmdOpen(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile, strMode)\t\t// mode = rb, wb, aso.", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The result starts as 0, so the early exit for a receiver that is no file reports a failed
    // open without ending the script command with false.
    call->setResult(0);
    CScriptVarFile* var = fileOf(receiver);
    if (!var)
        return true;
    const char* path = scriptParamText(call->getParam(0));
    const std::string mode = scriptParamText(call->getParam(1));
    if (!isValidMode(mode.c_str())) {
        call->setError("file mode not allowed: '%s'...", mode.c_str());
        return false;
    }
    // A plus sign makes a read mode writable, so "r+b" must pass the rules for writing while "rb"
    // needs only those for reading. The modes "w" and "a" count as writing in any form.
    const bool writing = mode[0] != 'r' || mode.find('+') != std::string::npos;
    std::string resolved;
    if (!resolvePath(path, writing, resolved))
        return refusePath(call, path);
    // The second character decides: "rt" opens in text mode, "rb" and a plain "r" in binary mode.
    // The length test covers one-letter modes.
    var->textMode = mode.size() >= 2 && (mode[1] == 't' || mode[1] == 'T');
    var->lineNo = 0;
    std::string stdioMode;
    // Scripts may write a capital T for text mode, but it is handed on as 't', since some C
    // runtimes give 'T' a meaning of its own.
    for (char c : mode)
        stdioMode += (c == 'T') ? 't' : c;
    // A file that cannot be opened is an ordinary outcome: the result is 0, and the command still
    // returns true.
    call->setResult(var->file.open(stdioMode.c_str(), resolved.c_str()) ? 1 : 0);
    return true;
}

bool cmdClose(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CScriptVarFile* var = fileOf(receiver))
        var->file.close();
    // The result is 1 whether or not there was a file to close, so closing twice does no harm to a
    // script.
    call->setResult(1);
    return true;
}

// The binary reads: read takes one value from the file into the variable the parameter names.
template <typename Read>
bool readBinary(const char* help, const char* type, CScriptVar* receiver, CScript* script, CScriptLine* call,
                int16_t op, Read read)
{
    const int state = scriptCommandPrologue(help, {type}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    CScriptVarFile* var = binaryFile(receiver);
    // The parameter must lead to a variable, since the value is written back into it; without one,
    // or without an open binary file, the result stays 0 and nothing is read.
    CScriptVar* target = scriptParamVar(call->getParam(0));
    if (!var || !target)
        return true;
    read(var->file, *target);
    // A result of 1 means that file and target were usable and the read was tried. Whether data
    // really arrived is for eof and error to tell.
    call->setResult(1);
    return true;
}

bool cmdReadInt(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return readBinary("(iVal)", "int&", receiver, script, call, op, [](_file& file, CScriptVar& target) {
        // Starting from 0 gives the target a defined value even when readLong stores nothing.
        int32_t value = 0;
        file.readLong(value);
        target.setValue(value);
    });
}

bool cmdReadFloat(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return readBinary("(fVal)", "float&", receiver, script, call, op, [](_file& file, CScriptVar& target) {
        float value = 0.0f;
        file.readFloat(value);
        target.setFloatValue(value);
    });
}

bool cmdReadString(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(str)", {"string&"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    CScriptVarFile* var = fileOf(receiver);
    auto* target = dynamic_cast<CScriptVarString*>(scriptParamVar(call->getParam(0)));
    // fileOf does not look at the open state, so it is tested here. Text and binary files both
    // pass, unlike in the number reads.
    if (!var || !var->file.isOpen() || !target)
        return true;
    // Both reads end what they leave in the buffer with a zero (an empty text when nothing could be
    // read), so the buffer is not cleared first.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(kMaxReadBytes) + 1);
    // The buffer is left uninitialised apart from this byte, which makes it an empty text until a
    // read fills it. Its one byte beyond kMaxReadBytes is room for the closing zero after a full
    // read of 16384 bytes.
    buffer[0] = '\0';
    if (var->textMode) {
        const int32_t length = var->file.readLine(kMaxReadBytes, buffer.get());
        size_t n = strlen(buffer.get());
        // All trailing line-end characters go, in any mixture: "abc\r\n" shrinks from 5 to 3
        // characters.
        while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r'))
            buffer[--n] = '\0';
        target->setText(buffer.get(), n);
        // The count goes by what readLine returned, not by the trimmed n, so an empty line, whose
        // n drops to 0, still counts.
        if (length > 0)
            ++var->lineNo;
    } else {
        // In binary mode the text is passed on untrimmed, and lineNo is left alone.
        var->file.readText(buffer.get(), kMaxReadBytes);
        target->setText(buffer.get());
    }
    call->setResult(1);
    return true;
}

// The writes: write puts the parameter into the receiver's open file (binaryOnly: opened in
// binary mode).
template <typename Write>
bool writeToFile(const char* help, bool binaryOnly, CScriptVar* receiver, CScript* script, CScriptLine* call,
                 int16_t op, Write write)
{
    const int state = scriptCommandPrologue(help, {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    // binaryFile already demands an open file; the isOpen test after it is needed for the string
    // write, which comes through fileOf.
    CScriptVarFile* var = binaryOnly ? binaryFile(receiver) : fileOf(receiver);
    if (!var || !var->file.isOpen())
        return true;
    // The parameter is evaluated inside write, so its expression does not run at all when there is
    // no usable file.
    write(*var, call->getParam(0));
    call->setResult(1);
    return true;
}

bool cmdWriteInt(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return writeToFile("(iVal)", true, receiver, script, call, op,
                       [](CScriptVarFile& var, CScriptParam* value) { var.file.writeLong(value->getValue()); });
}

bool cmdWriteFloat(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return writeToFile("(fVal)", true, receiver, script, call, op,
                       [](CScriptVarFile& var, CScriptParam* value) { var.file.writeFloat(value->getFloatValue()); });
}

bool cmdWriteString(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    return writeToFile("(str)", false, receiver, script, call, op, [](CScriptVarFile& var, CScriptParam* value) {
        const char* text = scriptParamText(value);
        if (var.textMode) {
            // lineNo rises by one for each call, not for each line break in the text: writing
            // "a\nb" counts once.
            var.file.print(text);
            ++var.lineNo;
        } else {
            var.file.writeText(text);
        }
    });
}

bool cmdError(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarFile* var = fileOf(receiver);
    // A receiver without an open file counts as an error, so a script can ask this straight after
    // open without looking at its result.
    call->setResult((!var || !var->file.isOpen() || var->file.hasError()) ? 1 : 0);
    return true;
}

bool cmdClearError(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CScriptVarFile* var = fileOf(receiver))
        var->file.clearError();
    call->setResult(0);
    return true;
}

bool cmdEof(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarFile* var = fileOf(receiver);
    // A file that is not open counts as being at its end, so a loop that reads until eof stops
    // even when the open failed.
    call->setResult((!var || !var->file.isOpen() || var->file.isEof()) ? 1 : 0);
    return true;
}

bool cmdGetLineNo(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarFile* var = fileOf(receiver);
    // Gives the lines read plus the strings written since the last open, and 0 in binary mode.
    // Closing the file does not reset the count.
    call->setResult(var && var->textMode ? var->lineNo : 0);
    return true;
}

// The file-system functions: the path parameter resolved for reading or writing.
template <typename Fn>
bool runOnPath(const char* help, bool writing, CScript* script, CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* path = scriptParamText(call->getParam(0));
    std::string resolved;
    if (!resolvePath(path, writing, resolved))
        return refusePath(call, path);
    // fn sets the call's result itself; the path it gets is valid only during this call.
    fn(resolved.c_str(), call);
    return true;
}

bool cmdExists(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPath("(strFileName)", false, script, call, op, [](const char* path, CScriptLine* c) {
        _file file;
        // Existence is tested by opening for reading, so a file that is there but cannot be opened
        // gives 0 as well.
        c->setResult(file.open("rb", path) ? 1 : 0);
    });
}

bool cmdIsOverwriteable(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPath("(strFileName)", true, script, call, op, [](const char* path, CScriptLine* c) {
        _file file;
        // The mode "r+b" asks for write access without creating or emptying the file, so the test
        // leaves its contents alone. A missing file gives 0, where a "w" mode would have created
        // it.
        c->setResult(file.open("r+b", path) ? 1 : 0);
    });
}

bool cmdClearReadonly(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The path has to pass the rules for writing because the file's attributes are changed. No
    // result is set here.
    return runOnPath("(strFileName)", true, script, call, op,
                     [](const char* path, CScriptLine*) { clearReadOnly(path); });
}

bool cmdDelete(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPath("(strFileName)", true, script, call, op,
                     [](const char* path, CScriptLine* c) { c->setResult(deleteFile(path) ? 1 : 0); });
}

bool cmdMakeDir(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return runOnPath("(strDir)", true, script, call, op,
                     [](const char* path, CScriptLine* c) { c->setResult(createDirectory(path) ? 1 : 0); });
}

// Travels through findFiles as an untyped pointer, so that addFound can fill the array and turn
// resolved paths back into the form the script used.
struct FindContext {
    CScriptVarArray* array;
    std::string resolvedFolder;
    std::string givenFolder;
};

void addFound(const char* path, void* user)
{
    auto* context = static_cast<FindContext*>(user);
    std::string found = path;
    // Swaps the resolved folder at the front for the one the script gave. With "/game/data"
    // resolved from "data", the find "/game/data/a.txt" is stored as "data/a.txt". A path that
    // does not begin with the resolved folder is kept whole.
    if (found.compare(0, context->resolvedFolder.size(), context->resolvedFolder) == 0)
        found = context->givenFolder + found.substr(context->resolvedFolder.size());
    CScriptVar* element = context->array->addArrayElement();
    // The cast gives null both for a missing element and for one that is no string, and then no
    // text is stored.
    if (auto* text = dynamic_cast<CScriptVarString*>(element))
        text->setText(found.c_str());
}

bool cmdFind(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(&strFiles[],strDirectory,strWildCard,sFNDAttribs)",
                                            {"array.string,*,*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVar* var = scriptParamVar(call->getParam(0));
    auto* array = var && var->isArray() ? static_cast<CScriptVarArray*>(var) : nullptr;
    if (!array)
        return false;
    const char* folder = scriptParamText(call->getParam(1));
    const char* wildcard = scriptParamText(call->getParam(2));
    if (strchr(wildcard, '/') || strchr(wildcard, '\\') || strstr(wildcard, ".."))
        return refusePath(call, wildcard);
    FindContext context{array, {}, folder};
    // An empty folder is resolved as ".", while the context keeps the empty text the script gave.
    if (!CScriptVarFile::resolveForRead(*folder ? folder : ".", context.resolvedFolder))
        return refusePath(call, folder);
    // Clearing waits until the path is accepted, so a refused search leaves the script's array
    // unchanged.
    array->clear();
    findFiles(context.resolvedFolder.c_str(), wildcard, addFound, &context, call->getParam(3)->getValue());
    call->setResult(array->size());
    return true;
}

}  // namespace

bool CScriptVarFile::registerCommands(CScriptCommandSet* commands)
{
    struct Command {
        const char* name;
        ScriptCommandCallback callback;
    };
    static const Command methods[] = {{"open", cmdOpen},           {"close", cmdClose},
                                      {"readInt", cmdReadInt},     {"readFloat", cmdReadFloat},
                                      {"readString", cmdReadString}, {"writeInt", cmdWriteInt},
                                      {"writeFloat", cmdWriteFloat}, {"writeString", cmdWriteString},
                                      {"error", cmdError},         {"clearError", cmdClearError},
                                      {"eof", cmdEof},             {"getLineNo", cmdGetLineNo}};
    // These are added to the command set by their full names and not tied to a file variable,
    // which is why their callbacks leave the receiver unnamed.
    static const Command functions[] = {{"file::exists", cmdExists},
                                        {"file::isOverwriteable", cmdIsOverwriteable},
                                        {"file::clearReadonly", cmdClearReadonly},
                                        {"file::delete", cmdDelete},
                                        {"filesys::makeDir", cmdMakeDir},
                                        {"filesys::find", cmdFind}};
    // The prototype is a local that ends with this function, so it serves the registration only.
    CScriptVarFile prototype;
    bool ok = true;
    for (const Command& method : methods)
        ok = scriptAddMethod(method.name, &prototype, commands, method.callback, false) && ok;
    // Each add runs before ok is looked at, so one failure does not keep the other commands from
    // being registered, yet the answer is still false.
    for (const Command& function : functions)
        ok = commands->add(function.name, function.callback, false) && ok;
    return ok;
}

}  // namespace zq
