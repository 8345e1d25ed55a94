// The message-bus listeners of the shell.
#include "app/control/buslisteners.h"

#include "app/control/gamecontrol.h"
#include "app/frame/mainloop.h"
#include "app/input/keycommands.h"
#include "app/menu/menuframe.h"
#include "app/settings/settings.h"
#include "behaviour/party/partyrecords.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "net/chatclients.h"
#include "net/inet.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"

#include <array>
#include <climits>
#include <cstdio>
#include <string>

namespace zq {

namespace {

// Offsets in a posted service packet: the sender, then the datagram after its service id.
constexpr int32_t kSenderOffset = 4;
// Ten bytes of prefix and the one-byte service id come before the code, so it starts at offset 11.
constexpr int32_t kCodeOffset = 11;
constexpr int32_t kPackageNumberSize = 4;
// A code with all four of these bits set has no package number after it: 0xF104 masks to 0xF000
// and its text follows at once, while 0xE800 masks to 0xE000 and has four more bytes to skip.
constexpr uint16_t kUnnumberedBits = 0xF000;
constexpr int32_t kTextSize = 2048;

// When each voice kind last passed (0: never).
std::array<int32_t, kVoiceKindCount> g_voiceStopwatch{};
// Kept apart from the times because 0 can also be a clock reading; this flag decides whether a
// kind has a time to measure from.
std::array<bool, kVoiceKindCount> g_voiceStarted{};

// A text payload; a cut or damaged text reads as far as it goes.
void readText(_datastream& payload, char (&text)[kTextSize])
{
    payload.readText(text);
}

// The notice's code, with the cursor after the header; false when the datagram is too short.
bool readNoticeCode(_datastream& payload, uint16_t& code)
{
    if (!payload.seek(kCodeOffset) || payload.getRemaining() < 2)
        return false;
    code = payload.readUShort();
    if ((code & kUnnumberedBits) == kUnnumberedBits)
        return true;
    // The position may equal the size: a numbered notice of 17 bytes (11 + 2 + 4) passes with
    // nothing after its header.
    return payload.skip(kPackageNumberSize) && payload.getPosition() <= payload.getSize();
}

// Moves the payload's cursor back into the prefix, so a caller must have read everything it needs
// from the datagram before. An empty master server list matches no sender.
bool fromMasterServer(_datastream& payload)
{
    payload.seek(kSenderOffset);
    // Braces make the two reads run left to right, the four address bytes before the two port
    // bytes.
    const PeerAddress sender{payload.readULong(), payload.readUShort()};
    for (const PeerAddress& master : _inet::parseAddressList(g_masterServer)) {
        if (master == sender)
            return true;
    }
    return false;
}

// The notice text as plain text: cut, and without what would open markup or split the chat log's
// name and text pairs.
std::string plainNotice(const char* text)
{
    std::string plain(text);
    if (plain.size() > size_t(kNoticeTextLimit))
        plain.resize(size_t(kNoticeTextLimit));
    // Each replacement is one character for one, so the text stays within the limit set above.
    for (char& c : plain) {
        if (c == '[')
            c = '(';
        else if (c == ';')
            c = ',';
    }
    return plain;
}

int32_t voiceInterval()
{
    return g_itemDb.getLong(kVoiceIntervalRow, kVoiceIntervalColumn, 0);
}

// The game state is looked up again for the second frame, as the first may have changed it. In the
// game without a frame handler nothing is drawn.
void drawTwoFrames()
{
    const FrameHandlers& frames = CurrentFrameHandlers();
    for (int frame = 0; frame < 2; ++frame) {
        if (g_gameState == kGameStateInGame) {
            if (frames.gameFrame)
                frames.gameFrame();
        } else {
            MenuFrame(false);
        }
    }
}

}  // namespace

int32_t EventSoundOf(int32_t code)
{
    switch (code) {
    case 1:
    case 4: return 1273;
    case 2: return 1272;
    case 10:
    case 11: return 1274;
    // OnServiceNotice1 posts this code when the sound notice arrives.
    case 100: return 911;
    default: return 0;
    }
}

void ResetVoiceStopwatches()
{
    g_voiceStopwatch.fill(0);
    g_voiceStarted.fill(false);
}

int32_t OnProgressText(int32_t, _datastream& payload, void*)
{
    char text[kTextSize];
    readText(payload, text);
    // The text goes in as an argument and not as the format, so percent signs in it are printed as
    // they are.
    dbgLog("%s", text);
    drawTwoFrames();
    return 0;
}

int32_t OnLogText(int32_t, _datastream& payload, void*)
{
    char text[kTextSize];
    readText(payload, text);
    dbgLog("%s", text);
    return 0;
}

int32_t OnEventSound(int32_t, _datastream& payload, void*)
{
    const int16_t code = payload.readShort();
    if (payload.hasFailed())
        return 0;
    if (const int32_t sound = EventSoundOf(code))
        g_soundCalls.play(sound);
    return 0;
}

// First stage of the voice filter: messages for a local party with warnings on go on to the
// unit-voice channel, where OnUnitVoice applies its own pause. Kinds 6 and 7 skip the stopwatch
// here but not that pause.
int32_t OnVoiceMessage(int32_t, _datastream& payload, void*)
{
    const int32_t kind = payload.readLong();
    const int32_t party = payload.readLong();
    if (payload.hasFailed() || !isLocalParty(party) || !do_party_isWarningsOn())
        return 0;
    // The reads above moved the cursor, and the next listener reads the same payload from its
    // start.
    payload.rewind();
    if (kind == 6 || kind == 7) {
        _message::getInstance().post(kChannelUnitVoice, payload);
        return 0;
    }
    // Must come before the kind is used as an index into the stopwatch arrays.
    if (kind < 0 || kind >= kVoiceKindCount)
        return 0;
    // The first message of a kind always passes.
    const int32_t now = GetTimeMs();
    const int32_t elapsed = g_voiceStarted[size_t(kind)] ? now - g_voiceStopwatch[size_t(kind)] : INT32_MAX;
    // A dropped message leaves the stopwatch alone. With an interval of 5000, after a pass at
    // 10000 a message at 14000 is dropped and one at 15000 passes. An interval of 0 lets all
    // through.
    if (elapsed < voiceInterval())
        return 0;
    g_voiceStarted[size_t(kind)] = true;
    g_voiceStopwatch[size_t(kind)] = now;
    _message::getInstance().post(kChannelUnitVoice, payload);
    return 0;
}

int32_t OnUnitVoice(int32_t, _datastream& payload, void*)
{
    const int32_t kind = payload.readLong();
    const int32_t unit = payload.readLong();
    if (payload.hasFailed())
        return 0;
    CSoundEngineCalls& sound = g_soundCalls;
    if (sound.unitVoicesMuted || sound.unitVoiceElapsedMs() < kUnitVoicePauseMs)
        return 0;
    sound.playUnitVoice(kind, sound.unitVoiceType(unit));
    return 0;
}

int32_t OnServiceNotice1(int32_t, _datastream& payload, void*)
{
    uint16_t code = 0;
    if (!readNoticeCode(payload, code)) {
        dbgLog("[W] service notice: %d bytes are too short, dropped\n", int(payload.getSize()));
        return 0;
    }
    if (code == kNoticeSound)
        _message::getInstance().postValues(kChannelEventSound, 100, 0);
    return 0;
}

int32_t OnServiceNotice240(int32_t, _datastream& payload, void*)
{
    uint16_t code = 0;
    if (!readNoticeCode(payload, code)) {
        dbgLog("[W] master notice: %d bytes are too short, dropped\n", int(payload.getSize()));
        return 0;
    }
    if (code != kNoticeText)
        return 0;
    char text[kTextSize] = {};
    if (!payload.readText(text)) {
        dbgLog("[W] master notice: the text does not fit the datagram, dropped\n");
        return 0;
    }
    CUSHChatClient* chat = g_chatClients[0];
    if (!chat)
        return 0;
    // Checked only after the text is read, since the check moves the cursor.
    if (!fromMasterServer(payload)) {
        dbgLog("[W] master notice: not from a master server, dropped\n");
        return 0;
    }
    char line[kTextSize + 128];
    std::snprintf(line, sizeof line, kNoticeMarkup, plainNotice(text).c_str());
    chat->text += line;
    return 0;
}

void RegisterBusListeners()
{
    _message& bus = _message::getInstance();
    bus.addListener(kChannelProgress, OnProgressText);
    bus.addListener(kChannelGameControl, OnGameControlCommand);
    bus.addListener(kChannelLog, OnLogText);
    bus.addListener(kChannelLog2, OnLogText);
    bus.addListener(kChannelEventSound, OnEventSound);
    bus.addListener(kChannelVoice, OnVoiceMessage);
    bus.addListener(kChannelUnitVoice, OnUnitVoice);
    bus.addListener(kChannelKeyCommand, OnKeyCommand);
    bus.addKeyListener(OnServiceNotice1, nullptr, kServiceNoticeKey);
    bus.addKeyListener(OnServiceNotice240, nullptr, kMasterNoticeKey);
    // The channel list is written out by hand in the order of the calls above, so a change there
    // needs one here.
    dbgLog("[start] message-bus listeners: channels 10 0 20 21 30 40 41 50; channel 100 keys 1 and 240\n");
}

}  // namespace zq
