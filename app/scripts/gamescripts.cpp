// The in-game frame's script step and the long-sequence skip.
#include "app/scripts/gamescripts.h"

#include "app/frame/gametick.h"
#include "app/level/levelstart.h"
#include "app/scripts/directscript.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "map/level/levelcalls.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptexecute.h"
#include "zqscript_lib/scriptthread.h"

#include <memory>
#include <string>

namespace zq {

bool g_restartGameScriptRequested = false;
bool g_loadGameScriptRequested = false;

namespace {

constexpr int32_t kLongSequenceSkipKind = 0;
constexpr const char* kLongSequenceSkipCode = "igs_longseq_skip();";

// Scripts compiled by CompileDirectScript show up as "<direct>", the name of their only code part.
std::string scriptName(const CScript& script)
{
    return script.codeParts.empty() ? std::string("<unnamed>") : script.codeParts.front()->fileName;
}

void runBesideScripts()
{
    // The size is read anew on each pass, so a script appended while another runs is still reached
    // in this frame. The engines are held by pointer, so growth of the list does not move the one
    // being processed.
    for (size_t i = 0; i < g_runningScripts.size(); ++i) {
        CScript& script = *g_runningScripts[i];
        const int32_t result = RunningScriptResult(script, script.process(g_frameMs));
        script.advanceRunTime(g_frameMs);
        // An error ends a script just as finishing does. Its name is shown before the erase, which
        // destroys the engine.
        if (result & kScriptResultError) {
            errorBox("%s", scriptName(script).c_str());
        } else if (!(result & kScriptResultFinished)) {
            continue;
        }
        g_runningScripts.erase(g_runningScripts.begin() + std::ptrdiff_t(i));
        // At index 0 this wraps to the largest size_t, and the loop's ++i brings it back to 0,
        // which is well defined for unsigned values.
        --i;  // the next script moved into this place
    }
}

// Called after all scripts have had their step, since clearing the list destroys engines and must
// not happen while one of them is being processed. Each flag is lowered before the work, so a
// request raised during it is not lost.
void takeRestartRequests()
{
    if (g_restartGameScriptRequested) {
        g_runningScripts.clear();
        g_restartGameScriptRequested = false;
        InitGameScript(g_currentLevelPath.c_str());
    }
    if (g_loadGameScriptRequested) {
        g_runningScripts.clear();
        g_loadGameScriptRequested = false;
        InitGameScript(g_currentLevelPath.c_str());
        sm_restartMap(0);
    }
}

}  // namespace

int32_t RunningScriptResult(CScript& script, int32_t processResult)
{
    // A result of 0 becomes 0x1000 when the sole remaining thread carries the ended flag; with two
    // threads it stays 0, even if one has ended.
    if (script.threads.count() == 1 && (script.threads.at(0)->flags & CScriptThread::TF_ENDED))
        return processResult | kScriptResultFinished;
    return processResult;
}

void RunGameScripts()
{
    CScript& game = shellScripts().game.engine();
    game.timeFactor = g_speedFactor * 0.5f;
    if (game.threads.count() > 0) {
        const int32_t ms = g_gamePaused ? kPausedScriptStepMs : g_frameMs;
        if (game.process(ms) & kScriptResultError)
            dbgLog("%s\n", game.getError());
        game.advanceRunTime(ms);
    }
    runBesideScripts();
    takeRestartRequests();
}

void RunLongSequenceSkip()
{
    CScript skip(kLongSequenceSkipKind);
    CScriptEngineSlot& game = shellScripts().game;
    // Without game threads nothing is compiled, and RunDirectScript returns at once because the
    // temporary engine has no code parts.
    if (game.engine().threads.count() > 0)
        CompileDirectScript(skip, game.engine().runningThread, kLongSequenceSkipCode);
    RunDirectScript(skip);
}

}  // namespace zq
