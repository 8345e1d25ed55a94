// Starting and stopping an object's animation channels.
#include "behaviour/animation/animchannels.h"

#include "objects/drawing/animcounter.h"
#include "objects/messages/groupmessages.h"

namespace zq {

namespace {

// The record index of channel 0..3: the fifth counter sits between channels 2 and 3.
constexpr int32_t kChannelSlot[kAnimChannelCount] = {0, 1, 2, 4};

// Compares the four values a start would set but not the counter's position, so repeating a start
// with the same values does not throw the animation back to its first frame.
bool runsWith(const _ANIMCNT& counter, int16_t mode, int16_t first, int16_t last, int16_t frameTime)
{
    return counter.sFirst == first && counter.sLast == last && counter.sFrameTime == frameTime &&
           counter.sMode == mode;
}

}  // namespace

_ANIMCNT* animChannel(_OBJECT& object, int32_t channel)
{
    // Channel numbers can come straight from the item database, so they are checked before they
    // index the slot table.
    if (channel < 0 || channel >= kAnimChannelCount)
        return nullptr;
    return &object.animChannels[kChannelSlot[channel]];
}

void do_obj_doAnimStart(_OBJECT* object, int16_t mode, int16_t channel, int16_t first, int16_t last,
                        int16_t frameTime, bool send)
{
    _ANIMCNT* counter = object ? animChannel(*object, channel) : nullptr;
    if (!counter || runsWith(*counter, mode, first, last, frameTime))
        return;
    // Reached only after the check above, so a start that changes nothing sends no message.
    if (send)
        writeHostObjectMessage(*object, NetMsg<NETMSG_DO_ANIMSTART>{uint16_t(channel), uint16_t(first),
                                                                    uint16_t(last), uint16_t(frameTime), mode});
    // A counter that never started gets a defined position and a finished mode before the new
    // range is applied to it.
    if (counter->sMode == kAnimNeverStarted) {
        counter->sMode = kAnimFinished;
        counter->sAnimCnt = first;
        counter->sPrevFrame = first;
    }
    setAnimationRange(*counter, first, last, frameTime, mode);
}

// Unlike a start, this has neither a check for an unchanged channel nor a send switch: each call
// with a valid channel writes the message.
void do_obj_doAnimInit(_OBJECT* object, int16_t channel, int16_t frame)
{
    _ANIMCNT* counter = object ? animChannel(*object, channel) : nullptr;
    if (!counter)
        return;
    stopAnimationAt(*counter, frame);
    writeHostObjectMessage(*object, NetMsg<NETMSG_DO_ANIMINIT>{channel, frame});
}

}  // namespace zq
