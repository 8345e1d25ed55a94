#pragma once
// An object's animation channels: channels 0, 1 and 2 show its sprites, channel 3 is a fourth
// counter; the record keeps a fifth counter between channels 2 and 3 that only the routines
// naming it reach. Starting and stopping a channel is mirrored to the clients.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kSpriteChannels = 3;
inline constexpr int32_t kAnimChannelCount = 4;

// The counter of channel 0..3; null for any other number.
_ANIMCNT* animChannel(_OBJECT& object, int32_t channel);
// The fifth counter.
inline _ANIMCNT& fifthAnimCounter(_OBJECT& object) { return object.animChannels[3]; }

// The frame word and the previous frame word of sprite channel 0..2.
inline int16_t& channelFrame(_OBJECT& object, int32_t channel) { return object.sAnimFrames[channel]; }
inline int16_t& channelPrevFrame(_OBJECT& object, int32_t channel) { return object.sAnimFrames[kSpriteChannels + channel]; }

// Starts an animation on the channel: nothing when it already runs with these values; with `send`
// the host tells the clients (NETMSG_DO_ANIMSTART).
void do_obj_doAnimStart(_OBJECT* object, int16_t mode, int16_t channel, int16_t first, int16_t last,
                        int16_t frameTime, bool send);
// Stops the channel on the frame; the host tells the clients (NETMSG_DO_ANIMINIT).
void do_obj_doAnimInit(_OBJECT* object, int16_t channel, int16_t frame);

}  // namespace zq
