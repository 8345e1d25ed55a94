#pragma once
// The listeners that start-up registers on the message bus: progress and log texts, the
// game-control commands, event sounds, the two-stage voice filter, the key commands and the two
// service notices of the network-packet channel.
//
// Service notices (channel 100) arrive as the UDP layer posts them: a 10-byte prefix with the
// sender, then the datagram: service id, 16-bit code, 4 more bytes unless the code's top four
// bits are all set, then the notice. Short notices are dropped with a log line; the notice 0xF104
// counts only from a master server of the settings, and its text, cut at 256 characters, can
// open no markup.

#include <cstdint>

namespace zq {

class _datastream;

enum BusChannel : int16_t {
    kChannelGameControl = 0,
    kChannelProgress = 10,
    kChannelLog = 20,
    kChannelLog2 = 21,
    kChannelEventSound = 30,
    kChannelVoice = 40,
    kChannelUnitVoice = 41,
    kChannelKeyCommand = 50,
    kChannelNetworkPacket = 100
};

// The service keys of the two notices.
inline constexpr uint8_t kServiceNoticeKey = 1;
inline constexpr uint8_t kMasterNoticeKey = 240;
inline constexpr uint16_t kNoticeSound = 0xE800;
inline constexpr uint16_t kNoticeText = 0xF104;
inline constexpr int32_t kNoticeTextLimit = 256;
// The markup that goes before a master-server notice in the chat text.
inline constexpr const char* kNoticeMarkup = "[f:1][c:FF0000FF]([/c][c:FF8800FF]![/c][c:FF0000FF])[/c][/f] %s;;";
// The voice kinds that always pass, the interval's item-database cell and the unit-voice pause.
inline constexpr int16_t kVoiceIntervalRow = 524;
inline constexpr int16_t kVoiceIntervalColumn = 569;
inline constexpr uint32_t kUnitVoicePauseMs = 30000;
inline constexpr int32_t kVoiceKindCount = 8;

// Registers every listener, in the start-up's order.
void RegisterBusListeners();

int32_t OnProgressText(int32_t type, _datastream& payload, void* userData);
int32_t OnLogText(int32_t type, _datastream& payload, void* userData);
int32_t OnEventSound(int32_t type, _datastream& payload, void* userData);
int32_t OnVoiceMessage(int32_t type, _datastream& payload, void* userData);
int32_t OnUnitVoice(int32_t type, _datastream& payload, void* userData);
int32_t OnServiceNotice1(int32_t type, _datastream& payload, void* userData);
int32_t OnServiceNotice240(int32_t type, _datastream& payload, void* userData);

// The sound of an event code; 0 for none.
int32_t EventSoundOf(int32_t code);

// Back to the state of start-up: every voice stopwatch at 0 (tests).
void ResetVoiceStopwatches();

}  // namespace zq
