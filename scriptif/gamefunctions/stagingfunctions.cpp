// The staging script functions: camera, cinema bars, dialog windows, streams and sounds, the game
// log, the map progress, the game dialog and the chat lines.
#include "scriptif/gamefunctions/stagingfunctions.h"

#include "commands/gameshell.h"
#include "commands/stagingshell.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/chatline.h"
#include "commands/session/sessions.h"
#include "gfx/fonts/standardfonts.h"
#include "gui/text/hudscreen.h"
#include "gui/textwindows/dialogwindows.h"
#include "hud/chatlinewindow.h"
#include "hud/gametc.h"
#include "hud/hudlogs.h"
#include "scriptif/objectclasses/objectarraysupport.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>

namespace zq {

namespace {

// The log numbers of the content-log messages.
constexpr int16_t kGameLogNumber = 0;
// These numbers travel in the content-log messages and tell the receiver which log is meant, so
// host and clients must agree on them.
constexpr int16_t kGameDialogNumber = 1;
constexpr int16_t kMapProgressNumber = 2;
// A game-log row can go to this log as well; see cmdGameLogAddRow.
constexpr int16_t kMenuGameLogNumber = 5;
// The instant form of the cinema-bars message adds this to the argument.
constexpr int16_t kInstantCineScope = 100;

// Reads the argument without checking that it exists. Callers run scriptCommandPrologue first, and
// for an optional argument also test getParamCount.
int32_t intArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getValue();
}

// Keeps the fraction that intArg would lose; used for the camera centre and the stream volume.
float floatArg(CScriptLine* call, int32_t index)
{
    return call->getParam(index)->getFloatValue();
}

// Turns a null text into "", so callers can measure and pass on the result without a test of their
// own; tellRow takes the length of it.
const char* textArg(CScriptLine* call, int32_t index)
{
    const char* text = scriptParamText(call->getParam(index));
    return text ? text : "";
}

// A host records the message in its scheduled package; false when the layer refuses it.
template <uint16_t Op>
bool tellPeers(const NetMsg<Op>& msg)
{
    // On a machine that is not the host there is nothing to send, and that counts as success.
    // False therefore means that a host's message was refused, which is what tellRow relies on for
    // its log line.
    if (!css_isHost())
        return true;
    return netmsgWrite(netmsgLayer(), NetStream::Scheduled, msg);
}

// A content-log row for the peers: a row too long for a message stays local (logged).
void tellRow(int16_t log, const char* text)
{
    // Only sends. The caller adds the row to its own log afterwards, whatever happened here, so a
    // refused row is still shown on the host.
    if (!tellPeers(NetMsg<NETMSG_CONTENTLOG_ADDROW>{log, NetVarText{text}}))
        dbgLog("[W] content log %d: a row of %d bytes is too long to send; added here only\n", int(log),
               int(std::char_traits<char>::length(text)));
}

// ---- camera and cinema bars ----

bool cmdCameraSetSpeed(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sSpeed [400 = normal])", {"*"}, script, call, op);
    // The same gate opens the callbacks of this table: zero returns true and a negative state
    // returns false, both before any effect; only a positive state runs the function.
    if (state <= 0)
        return state == 0;
    // Sets the speed on this machine and sends no message from here, unlike camera::moveTo. The
    // result is 1, where camera::moveTo gives 0.
    stagingShell().setCameraSpeed(float(intArg(call, 0)));
    call->setResult(1);
    return true;
}

// The move starts at the centre of the view and ends a lock.
bool cmdCameraMoveTo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(x,y)", {"value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t x = intArg(call, 0);
    const int32_t y = intArg(call, 1);
    gameShell().startCameraMove(x, y);
    // The peers get the same target as the local call. The return value is ignored, so the local
    // move stands even if the message is refused.
    tellPeers(NetMsg<NETMSG_CAMERAMOVETO>{x, y});
    call->setResult(0);
    return true;
}

// Answers from this machine's camera, so a script can poll it after camera::moveTo until it gives
// 0.
bool cmdCameraIsMoving(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(stagingShell().isCameraMoving() ? 1 : 0);
    return true;
}

// Takes an object number, not an object argument, and hands it to the shell as given. No message
// is sent from here.
bool cmdCameraLockTo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sOpsId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stagingShell().lockCamera(intArg(call, 0));
    call->setResult(1);
    return true;
}

// The position is passed as floats, while camera::moveTo works in whole numbers.
bool cmdCameraSetCenter(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(fX,fY)", {"*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stagingShell().setCameraCentre(floatArg(call, 0), floatArg(call, 1));
    call->setResult(1);
    return true;
}

// Like the camera lock, this passes the number straight to the shell and sends nothing to the
// peers itself.
bool cmdCameraSetHilight(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sOpsId)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    stagingShell().setCameraHighlight(intArg(call, 0));
    call->setResult(1);
    return true;
}

bool cmdSetCinescope(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bActive(1 = normal, 2 = normal with mouse visible))", {"value"},
                                            script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t mode = intArg(call, 0);
    // Here the mode counts only as on or off, with false for the form that is not instant. The
    // message carries the number itself, so for mode 2 this machine sets the bars on and the peers
    // receive 2.
    gameShell().setCineScope(mode != 0, false);
    tellPeers(NetMsg<NETMSG_SETCINESCOPE>{int16_t(mode)});
    call->setResult(0);
    return true;
}

bool cmdSetInstantCinescope(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bActive)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t mode = intArg(call, 0);
    gameShell().setCineScope(mode != 0, true);
    // The offset keeps the two forms apart in one message type: instant on with 1 is sent as 101
    // and instant off as 100, while the normal form sends 1 and 0. The local call gets the plain
    // mode and the instant flag instead.
    tellPeers(NetMsg<NETMSG_SETCINESCOPE>{int16_t(mode + kInstantCineScope)});
    call->setResult(0);
    return true;
}

// ---- dialog windows ----

bool isDialogSlot(int32_t slot)
{
    return slot >= 0 && slot < CDialogWindows::kSlots;
}

// Opens a window on this machine; like the other dialog functions, it sends no message to the
// peers from here.
bool cmdDialogOpen(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sWindowId, sIconId)", {"value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t slot = intArg(call, 0);
    // Set before the slot test, so that a slot out of range also leaves a result of 0; the script
    // cannot tell that case from success.
    call->setResult(0);
    if (!isDialogSlot(slot))
        return true;
    CDialogWindows& windows = GameDialogWindows();
    windows.open(slot);
    CDialogWindow* window = windows.window(slot);
    // Slots 4 and 5 get their width from the screen at each opening: on a screen 1024 wide they
    // become 924 and 824. The other slots keep the width they have. The window is fetched after
    // open and may be null, hence the tests.
    if (window && slot == 4)
        window->setWidth(g_hudScreen.width() - 100);
    else if (window && slot == 5)
        window->setWidth(g_hudScreen.width() - 200);
    return true;
}

bool cmdDialogClose(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sWindowId)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    GameDialogWindows().close(intArg(call, 0));
    call->setResult(0);
    return true;
}

// A null text arrives as "", through textArg.
bool cmdDialogWrite(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sWindowId, pszText)", {"value,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    GameDialogWindows().write(intArg(call, 0), textArg(call, 1));
    call->setResult(0);
    return true;
}

bool cmdDialogClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sWindowId)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    GameDialogWindows().clear(intArg(call, 0));
    call->setResult(0);
    return true;
}

// ---- sound ----

// (object, sBufferNr): the sound loops at the object and the peers hear it; -1 without an object.
bool cmdSndPlayGlobal(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(object, sBufferNr)", {"object, value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const _OBJECT* object = argumentObject(call, 0);
    if (!object) {
        call->setResult(-1);
        return true;
    }
    // The object is handed over as its number and its unique id, not as a pointer, so the sound
    // engine gets no pointer to the object from here.
    g_soundEngine.playSoundLooped(int16_t(intArg(call, 1)), SoundObjectRef{object->sObjNr, object->lUniqueId});
    call->setResult(0);
    return true;
}

bool cmdSndSetMaxPan(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(float fMaxPan)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(0);
    return true;
}

bool cmdSndStartStream(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // Two forms are accepted: the buffer alone, or the buffer with a volume.
    const int state = scriptCommandPrologue("(sBufferNr[,fStartVol = 1.0])", {"value", "*,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int16_t buffer = int16_t(intArg(call, 0));
    // The count is tested first because the second parameter is not there in the short form; the
    // volume is then 1.0.
    const float volume = call->getParamCount() > 1 ? floatArg(call, 1) : 1.0f;
    g_soundEngine.startStream(buffer, volume);
    // Sends the volume actually used, so the peers need not know the default. The buffer number
    // changes to the message's unsigned type here.
    tellPeers(NetMsg<NETMSG_SNDSTART>{uint16_t(buffer), volume});
    call->setResult(0);
    return true;
}

// Asks this machine's sound engine and gives 1 or 0; the peers are not consulted.
bool cmdSndIsPlaying(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sBufferNr)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(g_soundEngine.isPlaying(int16_t(intArg(call, 0))) ? 1 : 0);
    return true;
}

// One body for both fades. As a template parameter the direction is no extra argument, so each
// instance keeps the callback signature that the function table needs.
template <bool In>
bool cmdSndFade(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sBufferNr, lMs)", {"value,value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int16_t buffer = int16_t(intArg(call, 0));
    const int32_t ms = intArg(call, 1);
    // Each direction has its own message type. The fade starts here first and the host then passes
    // on the same buffer and duration.
    if (In) {
        g_soundEngine.fadeIn(buffer, ms);
        tellPeers(NetMsg<NETMSG_SNDFADEIN>{uint16_t(buffer), ms});
    } else {
        g_soundEngine.fadeOut(buffer, ms);
        tellPeers(NetMsg<NETMSG_SNDFADEOUT>{uint16_t(buffer), ms});
    }
    call->setResult(0);
    return true;
}

// Pausing and resuming are one-millisecond fades, heard here only.
template <bool Resume>
bool cmdSndPauseStream(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sBufferNr)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int16_t buffer = int16_t(intArg(call, 0));
    // Resuming is the fade in, pausing the fade out. Unlike cmdSndFade, neither branch calls
    // tellPeers.
    if (Resume)
        g_soundEngine.fadeIn(buffer, 1);
    else
        g_soundEngine.fadeOut(buffer, 1);
    call->setResult(0);
    return true;
}

// Plays by buffer number alone, without an object and without a message from here; snd::playGlobal
// is the form tied to an object.
bool cmdSndPlayLocal(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sBufferNr)", {"value"}, script, call, op);
    if (state <= 0)
        return state == 0;
    g_soundEngine.play(int16_t(intArg(call, 0)));
    call->setResult(0);
    return true;
}

// ---- game log, map progress, game dialog ----

bool cmdGameLogAddRow(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(string[,bAlsoAddToMenuLog = true])", {"string", "string,*"}, script,
                                            call, op);
    if (state <= 0)
        return state == 0;
    const char* text = textArg(call, 0);
    // True when the argument is left out. The count has to be tested first: with one argument the
    // right side is skipped, so the missing second one is not read.
    const bool alsoMenu = call->getParamCount() < 2 || intArg(call, 1) != 0;
    // On a host one call can send two messages, the row for log 0 and the same row for log 5.
    // Locally a single call with the flag does it, so the flag must be the same on both paths.
    tellRow(kGameLogNumber, text);
    if (alsoMenu)
        tellRow(kMenuGameLogNumber, text);
    GameLogAddRow(text, alsoMenu);
    call->setResult(1);
    return true;
}

// The peers are told by log number, while the local call takes the log object itself; both have to
// mean the game log.
bool cmdGameLogDismiss(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    tellPeers(NetMsg<NETMSG_CONTENTLOG_DISMISS>{kGameLogNumber});
    GameLogDismiss(g_gameLog);
    call->setResult(1);
    return true;
}

bool cmdGameLogFreeze(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(bFreeze)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int32_t frozen = intArg(call, 0);
    // The message carries the script's number, the local flag only whether it is zero: 2 is sent
    // as 2 and freezes the log here just as 1 does.
    tellPeers(NetMsg<NETMSG_CONTENTLOG_FREEZE>{kGameLogNumber, int16_t(frozen)});
    g_gameLog.bFrozen = frozen != 0;
    call->setResult(1);
    return true;
}

bool cmdMapProgressAddRow(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(string)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* text = textArg(call, 0);
    tellRow(kMapProgressNumber, text);
    // Set again with every row, from fixed numbers that do not depend on the screen size, unlike
    // the rectangle of the game dialog.
    g_mapProgress.setRect(150, 110, 150, 500);
    g_mapProgress.addRow(text);
    call->setResult(1);
    return true;
}

// Empties the log on the peers and here; the rectangle set by the last added row is not touched by
// this function.
bool cmdMapProgressClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    tellPeers(NetMsg<NETMSG_CONTENTLOG_CLEAR>{kMapProgressNumber});
    g_mapProgress.clear();
    call->setResult(1);
    return true;
}

bool cmdGameDialogSetIcon(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(sIcon)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const int16_t icon = int16_t(intArg(call, 0));
    // Sent even when the icon is already the right one here, so a peer showing another icon is
    // brought into line. Only the local change is skipped when nothing differs.
    tellPeers(NetMsg<NETMSG_DIALOG_SETICON>{icon});
    if (icon != g_gameDialog.sIcon)
        g_gameDialog.setIcon(icon);
    call->setResult(1);
    return true;
}

// The message has no fields: it needs no log number because its type alone names the game dialog.
bool cmdGameDialogEnd(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    tellPeers(NetMsg<NETMSG_DIALOG_END>{});
    GameDialogEnd(g_gameDialog);
    call->setResult(1);
    return true;
}

// Tests the rows of this machine's dialog, so a script can wait for it to run empty.
bool cmdGameDialogIsEmpty(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    call->setResult(g_gameDialog.rowCount() == 0 ? 1 : 0);
    return true;
}

bool cmdGameDialogAddRow(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(string)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const char* text = textArg(call, 0);
    tellRow(kGameDialogNumber, text);
    // Worked out anew for each row, so the dialog follows the current screen size. At 1024 by 768
    // the call gets 10, 673, 1004 and 500.
    g_gameDialog.setRect(10, g_hudScreen.height() - 95, g_hudScreen.width() - 20, 500);
    g_gameDialog.addRow(text);
    call->setResult(1);
    return true;
}

// ---- chat ----

bool cmdChatAddMsg(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(string)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    chatPrint(int16_t(-1), textArg(call, 0));
    call->setResult(1);
    return true;
}

bool cmdChatClear(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // An open input line is destroyed and created afresh, which drops what was being typed but
    // leaves the player with a line. If none is open, none is created.
    if (chatInputLine()) {
        destroyChatInputLine();
        createChatInputLine();
    }
    // The shown chat lines are cleared in either case, whether or not an input line was open.
    g_gameTC.clear();
    call->setResult(1);
    return true;
}

bool cmdChatSetScrollTimerDelay(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(lMs)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Written straight into the chat window's field, in milliseconds and as given; lines already
    // shown are not touched here.
    g_gameTC.lLinePeriodMs = intArg(call, 0);
    call->setResult(1);
    return true;
}

// Pairs each script name with its callback. The names are what scripts call, so renaming one
// breaks the scripts that use it. The template instances are chosen here: false is the fade out
// and the pause, true the fade in and the resume, and swapping them would reverse the effect.
constexpr ScriptFunctionEntry kFunctions[] = {
    {"camera::setSpeed", cmdCameraSetSpeed},
    {"camera::moveTo", cmdCameraMoveTo},
    {"camera::isMoving", cmdCameraIsMoving},
    {"camera::lockTo", cmdCameraLockTo},
    {"camera::setCenter", cmdCameraSetCenter},
    {"camera::setHilight", cmdCameraSetHilight},
    {"game::setCinescope", cmdSetCinescope},
    {"game::setInstantCinescope", cmdSetInstantCinescope},
    {"dialog::open", cmdDialogOpen},
    {"dialog::close", cmdDialogClose},
    {"dialog::write", cmdDialogWrite},
    {"dialog::clear", cmdDialogClear},
    {"snd::playGlobal", cmdSndPlayGlobal},
    {"snd::setMaxPan", cmdSndSetMaxPan},
    {"snd::startStream", cmdSndStartStream},
    {"snd::isPlaying", cmdSndIsPlaying},
    {"snd::fadeout", cmdSndFade<false>},
    {"snd::fadein", cmdSndFade<true>},
    {"snd::pauseStream", cmdSndPauseStream<false>},
    {"snd::resumeStream", cmdSndPauseStream<true>},
    {"snd::playLocal", cmdSndPlayLocal},
    {"gamelog::addRow", cmdGameLogAddRow},
    {"gamelog::dismiss", cmdGameLogDismiss},
    {"gamelog::freeze", cmdGameLogFreeze},
    {"mapprogress::addRow", cmdMapProgressAddRow},
    {"mapprogress::clear", cmdMapProgressClear},
    {"gamedialog::setIcon", cmdGameDialogSetIcon},
    {"gamedialog::end", cmdGameDialogEnd},
    {"gamedialog::isEmpty", cmdGameDialogIsEmpty},
    {"gamedialog::addRow", cmdGameDialogAddRow},
    {"chat::addMsg", cmdChatAddMsg},
    {"chat::clear", cmdChatClear},
    {"chat::setScrollTimerDelay", cmdChatSetScrollTimerDelay},
};

}  // namespace

// The way in from outside: everything above is local to the file, so a callback without a row in
// the table cannot be reached by a script through this function.
ScriptCommandCallback StagingFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
