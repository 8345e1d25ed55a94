// The script class "displaymodes": the display-mode enumeration as the options menu reads it, and
// the display-mode command that applies a new video setting.
#include "scriptif/classes/scriptvardisplaymodes.h"

#include "gfx/display/displaymodeenumerator.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gui/manager/guimanager.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <strings.h>

namespace zq {

namespace {

// The channel on which cmdApplyNewVideoSettings posts its command; the receiver of that message
// has to listen on the same number.
constexpr int16_t kGameControlChannel = 0;
// Engine attribute 2: the display runs windowed.
constexpr uint32_t kEngineAttrWindowed = 2;

// Fetched anew for each command and member read, so nothing here holds a pointer between calls.
// The result can be null, and callers test it.
const DisplayModeEnumerator* enumerator()
{
    return DisplayModeEnumerator::instance();
}

// There is no check of the parameter count here, so an index must be covered by the type pattern
// the command hands to runOnModes.
int32_t intParam(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Runs fn(enumeration, call) after the prologue; false when there is no enumeration.
template <typename Fn>
bool runOnModes(const char* help, const char* types, CScript* script, CScriptLine* call, int16_t op, Fn fn)
{
    // A state of 0 means the prologue has already dealt with the call and the command succeeds
    // without running fn; a negative state makes it fail. With a positive state fn runs, and its
    // return value becomes the command's own.
    const int state = scriptCommandPrologue(help, {types}, script, call, op);
    if (state <= 0)
        return state == 0;
    const DisplayModeEnumerator* modes = enumerator();
    if (!modes)
        return false;
    return fn(*modes, call);
}

// Reads nothing from the call; the count comes from the enumeration as a whole.
bool cmdGetFormatCount(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(adapterId)", "*", s, c, op, [](const DisplayModeEnumerator& modes, CScriptLine* line) {
        line->setResult(modes.getFormatCount());
        return true;
    });
}

bool cmdGetFormatDesc(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    // Static, so that the text handed over as the result still exists after the command returns.
    // The lambda can use it without capturing it for the same reason.
    static CScriptResultText text;
    return runOnModes("(formatId)", "*", s, c, op, [](const DisplayModeEnumerator&, CScriptLine* line) {
        // These are the script's format numbers, not the enumeration's list numbers, so
        // listOfFormat is not applied here. Any other number fails the call, while the mode
        // queries below answer an unknown format with 0 or no text.
        switch (intParam(line, 0)) {
        case 0: line->setResult(text.set("High color (16 bits)")); return true;
        case 1: line->setResult(text.set("True color (32 bits)")); return true;
        default: return false;
        }
    });
}

bool cmdGetVideoModeCount(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(formatId)", "*", s, c, op, [](const DisplayModeEnumerator& modes, CScriptLine* line) {
        // Each query that takes a format goes through listOfFormat first, because scripts and the
        // enumeration number the two formats in opposite order. Format 1 asks for list 0, and
        // format 5 gives -1 and so a count of 0.
        const int32_t list = CScriptVarDisplayModes::listOfFormat(intParam(line, 0));
        line->setResult(list < 0 ? 0 : modes.getVideoModeCount(list));
        return true;
    });
}

bool cmdGetVideoModeDesc(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    static CScriptResultText text;
    return runOnModes("(formatId,modeId)", "*,*", s, c, op, [](const DisplayModeEnumerator& modes, CScriptLine* line) {
        const char* description = nullptr;
        const int32_t list = CScriptVarDisplayModes::listOfFormat(intParam(line, 0));
        // The sizes are not wanted, so null is passed for them and only the description is asked
        // for. An unknown format, an unknown mode and a missing description all end as "none", and
        // the call still succeeds.
        if (list >= 0 && modes.getVideoMode(list, intParam(line, 1), nullptr, nullptr, nullptr, &description) &&
            description)
            line->setResult(text.set(description));
        else
            line->setResult(text.setNone());
        return true;
    });
}

// Parameters 0 and 1 select the format and the mode; parameters 2 to 4 are variables that receive
// the values. The result tells the script whether they were filled.
bool cmdGetVideoMode(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(width,height,freqId)", "*,*,int&,int&,int&", s, c, op,
                      [](const DisplayModeEnumerator& modes, CScriptLine* line) {
                          int32_t width = 0;
                          int32_t height = 0;
                          int32_t third = 0;
                          const int32_t list = CScriptVarDisplayModes::listOfFormat(intParam(line, 0));
                          // Leaves before any output is written, so after a result of 0 the
                          // script's variables still hold their old values.
                          if (list < 0 || !modes.getVideoMode(list, intParam(line, 1), &width, &height, &third, nullptr)) {
                              line->setResult(0);
                              return true;
                          }
                          const int32_t values[3] = {width, height, third};
                          // Outputs start at parameter 2, so width goes to parameter 2, height to
                          // 3 and the third value to 4. A parameter that yields no variable is
                          // passed over and the others are still written.
                          for (int32_t i = 0; i < 3; ++i) {
                              if (CScriptVar* var = scriptParamVar(line->getParam(2 + i)))
                                  var->setValue(values[i]);
                          }
                          line->setResult(1);
                          return true;
                      });
}

bool cmdGetVideoModeFreqCount(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(formatId,modeId)", "*,*", s, c, op, [](const DisplayModeEnumerator& modes, CScriptLine* line) {
        const int32_t list = CScriptVarDisplayModes::listOfFormat(intParam(line, 0));
        // The list is tested first because -1 must not reach the enumeration as a list number.
        line->setResult(list < 0 ? 0 : modes.getVideoModeFreqCount(list, intParam(line, 1)));
        return true;
    });
}

bool cmdGetVideoModeFreq(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(formatId,modeId,freqId)", "*,*,*", s, c, op,
                      [](const DisplayModeEnumerator& modes, CScriptLine* line) {
                          const int32_t list = CScriptVarDisplayModes::listOfFormat(intParam(line, 0));
                          // The third argument is an index among the rates of the mode, and the
                          // result is the rate found there. An unknown format reads 0.
                          line->setResult(list < 0 ? 0 : modes.getVideoModeFreq(list, intParam(line, 1), intParam(line, 2)));
                          return true;
                      });
}

// Turns the script's indices into a size and a rate, posts them as a message if asked to, then has
// the GUI reload its images for the new size. The result is 0 when the format or mode is unknown,
// and then nothing is posted or reloaded.
bool cmdApplyNewVideoSettings(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(formatId,modeId,freqId,enableVSync,skipFrameCount,bSendToGfxEngine)", "*,*,*,*,*,*", s, c, op,
                      [](const DisplayModeEnumerator& modes, CScriptLine* line) {
                          const int32_t format = intParam(line, 0);
                          const int32_t mode = intParam(line, 1);
                          const int32_t list = CScriptVarDisplayModes::listOfFormat(format);
                          int32_t width = 0;
                          int32_t height = 0;
                          if (list < 0 || !modes.getVideoMode(list, mode, &width, &height, nullptr, nullptr)) {
                              line->setResult(0);
                              return true;
                          }
                          const int32_t rate = modes.getVideoModeFreq(list, mode, intParam(line, 2));
                          // With a last argument of 0 no message is posted, but the images below
                          // are still reloaded for the chosen size.
                          if (intParam(line, 5) != 0) {
                              _datastream payload(40);
                              // The order of the fields is the message format: command, 0, full
                              // screen flag, width, height, skip-frame flag, rate, vsync flag,
                              // colour depth. For format 1 at 1024 by 768 in a windowed display
                              // this writes 30, 0, 0, 1024, 768 and ends with 32. The casts keep
                              // each field a 32-bit integer.
                              payload << CScriptVarDisplayModes::kDisplayModeCommand << int32_t(0)
                                      << int32_t(g_gfxEngine.testAttr(kEngineAttrWindowed) ? 0 : 1) << width << height
                                      << int32_t(intParam(line, 4) != 0 ? 1 : 0) << rate
                                      << int32_t(intParam(line, 3) != 0 ? 1 : 0) << int32_t(format == 0 ? 16 : 32);
                              _message::getInstance().post(kGameControlChannel, payload);
                          }
                          if (g_guiManager)
                              g_guiManager->reloadResolutionDependentImages(width, height);
                          line->setResult(1);
                          return true;
                      });
}

bool cmdIsVideoModeValid(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    // Takes a size instead of a format and mode index, so no list has to be looked up.
    return runOnModes("(width,height,freqId)", "*,*,*", s, c, op, [](const DisplayModeEnumerator& modes, CScriptLine* line) {
        line->setResult(modes.isVideoModeValid(intParam(line, 0), intParam(line, 1), intParam(line, 2)) ? 1 : 0);
        return true;
    });
}

// The reverse of the index queries: parameters 1 to 3 are the values searched for, and the mode
// and rate indices found go to the variables in parameters 4 and 5.
bool cmdGetVideoModeIndices(CScriptVar*, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnModes("(formatId,modeId,freqId)", "*,*,*,*,int&,int&", s, c, op,
                      [](const DisplayModeEnumerator& modes, CScriptLine* line) {
                          int32_t mode = 0;
                          int32_t rate = 0;
                          const int32_t list = CScriptVarDisplayModes::listOfFormat(intParam(line, 0));
                          // On failure both variables keep their old values, so a script has to
                          // look at the result before using them.
                          if (list < 0 || !modes.getVideoModeIndices(list, intParam(line, 1), intParam(line, 2),
                                                                     intParam(line, 3), &mode, &rate)) {
                              line->setResult(0);
                              return true;
                          }
                          if (CScriptVar* var = scriptParamVar(line->getParam(4)))
                              var->setValue(mode);
                          if (CScriptVar* var = scriptParamVar(line->getParam(5)))
                              var->setValue(rate);
                          line->setResult(1);
                          return true;
                      });
}

}  // namespace

int32_t CScriptVarDisplayModes::listOfFormat(int32_t format)
{
    // The enumeration's list 0 holds the 32-bit modes, list 1 the 16-bit ones.
    switch (format) {
    case 0: return 1;
    case 1: return 0;
    default: return -1;
    }
}

int32_t CScriptVarDisplayModes::getMemberValue(int32_t member)
{
    const DisplayModeEnumerator* modes = enumerator();
    // Without an enumeration both counts read 0, whereas the methods fail in that case.
    if (!modes)
        return 0;
    switch (member) {
    case M_ADAPTERS: return static_cast<int32_t>(modes->adapters().size());
    case M_FORMATS: return modes->getFormatCount();
    default: return 0;
    }
}

void CScriptVarDisplayModes::membersInit(CScriptClassRow* row)
{
    // The names stand in the order of M_ADAPTERS and M_FORMATS, the indexes getMemberValue
    // switches on.
    static const char* const names[M_COUNT] = {"adapters", "formats"};
    row->ensureMembers().fill(M_COUNT, nullptr, names);
}

ScriptCommandCallback CScriptVarDisplayModes::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"getFormatCount", cmdGetFormatCount},
                                                  {"getFormatDesc", cmdGetFormatDesc},
                                                  {"getVideoModeCount", cmdGetVideoModeCount},
                                                  {"getVideoModeDesc", cmdGetVideoModeDesc},
                                                  {"getVideoMode", cmdGetVideoMode},
                                                  {"getVideoModeFreqCount", cmdGetVideoModeFreqCount},
                                                  {"getVideoModeFreq", cmdGetVideoModeFreq},
                                                  {"applyNewVideoSettings", cmdApplyNewVideoSettings},
                                                  {"isVideoModeValid", cmdIsVideoModeValid},
                                                  {"getVideoModeIndices", cmdGetVideoModeIndices}};
    constexpr char kPrefix[] = "displaymodes.";
    // sizeof counts the closing zero, so 14 - 1 = 13 characters are compared, the dot included.
    // "DisplayModes.getformatcount" passes and leaves "getformatcount" for the table.
    if (strncasecmp(name, kPrefix, sizeof kPrefix - 1) != 0)
        return nullptr;
    for (const ScriptFunctionEntry& method : methods) {
        // The whole rest of the name is compared, so "getVideoMode" cannot match
        // "getVideoModeFreq" and the order of the table does not matter.
        if (strcasecmp(method.name, name + sizeof kPrefix - 1) == 0)
            return method.callback;
    }
    return nullptr;
}

}  // namespace zq
