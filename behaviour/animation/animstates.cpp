// Animation states: configuring, advancing and chaining an object's sprite channels.
#include "behaviour/animation/animstates.h"

#include "behaviour/animation/animchannels.h"
#include "behaviour/animation/animstatelines.h"
#include "behaviour/events/events.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/state/dme.h"
#include "objects/drawing/animcounter.h"
#include "objects/messages/groupmessages.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/time/gametime.h"

#include <cmath>

namespace zq {

namespace {

// Drives an object's sprite channels from its animation state. do_obj_setAnimState configures the
// channels from the state's lines, tells the clients and records the state. do_animstate_advance
// then steps the counters, turns each into a frame word and offsets, fires frame and end events,
// and on the host may chain to the next state. Each channel remembers its own state in
// sChannelState, so a state that names only some channels leaves the others playing their earlier
// one.
constexpr int16_t kColDyingDme = 91;
constexpr int16_t kDyingDmeColumn = 343;
constexpr int16_t kDyingDmeRow = 913;
constexpr int16_t kEndPlayOnce = 1;
constexpr int16_t kEndChain = 2;

int32_t g_traceObject = -1;

int32_t listLength(const CIDbCell* list)
{
    return list ? list->getCount() : 0;
}

// The index of the counter in a list of the length (> 0), wrapping.
int16_t wrappedIndex(int32_t counter, int32_t length)
{
    // Adding the length before the second remainder keeps a negative counter in range: -1 with
    // length 4 gives -1, then 3, then 3.
    return int16_t(((counter % length) + length) % length);
}

// The frame at the counter; `fallback` without a list.
int32_t listEntry(const CIDbCell* list, int32_t counter, int32_t fallback)
{
    const int32_t length = listLength(list);
    return length > 0 ? list->getLong(wrappedIndex(counter, length)) : fallback;
}

// The offset at the counter; 0 without a list.
float listEntryFloat(const CIDbCell* list, int32_t counter)
{
    const int32_t length = listLength(list);
    return length > 0 ? list->getFloat(wrappedIndex(counter, length)) : 0.0f;
}

bool isSpriteChannel(int32_t channel)
{
    return channel >= 0 && channel < kSpriteChannels;
}

bool channelStopped(const _ANIMCNT& counter)
{
    return counter.sMode == kAnimNeverStarted || isAnimationStopped(counter);
}

float lineLength(const _LINEMEMBER& line)
{
    // x1, x2, y1, y2
    return std::hypot(line.fValues[1] - line.fValues[0], line.fValues[3] - line.fValues[2]);
}

// Steps channels 0..2 by time or distance; marks those that ended in this frame.
void stepChannels(_OBJECT& object, bool (&ended)[kSpriteChannels])
{
    // Whole units are spent and the fraction is carried to the next frame: 0.7 left over plus 1.6
    // moved gives 2.3, so distance channels step by 2 and 0.3 stays.
    object.fAnimDistance += lineLength(object.line);
    const int32_t distance = int32_t(object.fAnimDistance);
    object.fAnimDistance -= float(distance);
    const int32_t step = getGameTimeElapsed();
    for (int32_t channel = 0; channel < kSpriteChannels; ++channel) {
        _ANIMCNT& counter = object.animChannels[channel];
        // Skipping stopped channels means a channel is marked as ended only in the frame its
        // counter stops, so its end event is not fired again in later frames.
        if (channelStopped(counter))
            continue;
        stepAnimationCounter(counter, object.cChannelTimeSource[channel] == 1 ? distance : step);
        if (!isAnimationStopped(counter))
            continue;
        ended[channel] = true;
        // The mark holds the channel number plus 1, so that 0 can mean no hold.
        if (object.sAnimHoldMark == channel + 1)
            object.sAnimHoldMark = 0;
    }
}

// Frame word and offsets of the channel from its state's line.
void computeChannel(_OBJECT& object, int32_t channel, const AnimStateLines& lines, int32_t line)
{
    const int32_t counter = object.animChannels[channel].sAnimCnt;
    float* offsets = object.fChannelOffsets[channel];
    offsets[0] = listEntryFloat(lines.list(line, kAsOffsetX), counter);
    offsets[1] = listEntryFloat(lines.list(line, kAsOffsetY), counter);
    offsets[2] = listEntryFloat(lines.list(line, kAsOffsetZ), counter);
    const CIDbCell* frames = lines.list(line, kAsFrames);
    // Without a frame list both frame words keep their values; the offsets above are already
    // updated.
    if (listLength(frames) <= 0)
        return;
    int16_t& frame = channelFrame(object, channel);
    channelPrevFrame(object, channel) = frame;
    const int16_t previous = frame;
    frame = int16_t(listEntry(frames, counter, frame));
    if (frame != previous && g_itemDb.getCount(object.sGroup, kColFrameEvents) > 0)
        do_animstate_fireFrameEvents(&object, channel, frame);
    const int32_t mode = object.cChannelDirectionMode[channel];
    // The mode is also the number of frames per direction: with mode 2 and direction 3, list frame
    // 10 becomes 10 + 2 * 3 = 16.
    if (mode == 1 || mode == 2)
        frame = int16_t(frame + mode * object.sAimDirection);
}

// The host moves an object whose chained channel ended on to the next state, or ends a dying one.
void moveOn(_OBJECT& object, uint16_t next)
{
    // A destroyed object ignores the next state. It gets the dying DME when entry 3 of its type's
    // column is not 0, and is otherwise marked as deleted at once.
    if (object.bDestroyed) {
        if (g_itemDb.getLong(object.sGroup, kColDyingDme, 3) != 0)
            do_dme_set(&object, kDyingDmeColumn, kDyingDmeRow, true, true);
        else
            object.bDeleted = 1;
        return;
    }
    if (eventService().logFor(object))
        dbgLog("[el] ... advancing to animstate %s \n", eventService().columnName(next));
    do_obj_setAnimState(&object, next, false);
}

}  // namespace

void setAnimStateTraceObject(int32_t objNr)
{
    g_traceObject = objNr;
}

void do_obj_setAnimState(_OBJECT* object, uint16_t column, bool hold)
{
    if (!object || column == 0 || column == object->sAnimState)
        return;
    do_animstate_configure(object, column, hold);
    writeHostObjectMessage(*object, NetMsg<NETMSG_ANIMSTATE_SET>{animStateColumnByte(column)});
    object->sAnimState = column;
}

void do_animstate_configure(_OBJECT* object, uint16_t column, bool hold)
{
    if (!object)
        return;
    const AnimStateLines lines(*object, column);
    for (int32_t line = 0; line < lines.count(); ++line) {
        const int32_t channel = lines.value(line, kAsChannel);
        const int16_t endMode = int16_t(lines.value(line, kAsEndMode));
        // Index of the last frame; a line without a frame list gives -1.
        const int16_t last = int16_t(listLength(lines.list(line, kAsFrames)) - 1);
        int16_t mode = endMode;
        int16_t end = last;
        // A loop gets a range far longer than its list, and wrappedIndex folds the counter back
        // when the frame is read: count 9 with 4 frames shows entry 1. End modes other than 0, 1
        // and 2 are passed on as the counter's mode.
        if (endMode == 0) {
            mode = kAnimLoop;
            end = kAnimLoopEnd;
        } else if (endMode == kEndPlayOnce || endMode == kEndChain) {
            // Both play to the last frame in the same way; they differ only in
            // do_animstate_advance, which chains for kEndChain.
            mode = 0;
        }
        // Not sent separately, because the state message lets a client configure the same channels
        // from its own database.
        do_obj_doAnimStart(object, mode, int16_t(channel), 0, end, int16_t(lines.value(line, kAsFrameTime)), false);
        if (!isSpriteChannel(channel))
            continue;
        object->sChannelState[channel] = column;
        object->cChannelTimeSource[channel] = int8_t(lines.value(line, kAsTimeSource));
        object->cChannelDirectionMode[channel] = int8_t(lines.value(line, kAsDirectionMode));
        // One word holds the mark for the whole object, so with several sprite lines the last one
        // is marked. A state set without hold clears the mark only when it takes over the marked
        // channel.
        if (hold)
            object->sAnimHoldMark = int16_t(channel + 1);
        else if (object->sAnimHoldMark == channel + 1)
            object->sAnimHoldMark = 0;
    }
    if (object->sObjNr == g_traceObject)
        dbgLog("]]]%7d: animstate to %d\n", int(getGameTime()), int(column));
}

void do_animstate_advance(_OBJECT* object, bool refresh)
{
    if (!object || (!refresh && getGameTimeElapsed() == 0))
        return;
    if (refresh)
        writeHostObjectMessage(*object, NetMsg<NETMSG_INIT_DOASFRAMES>{});
    bool ended[kSpriteChannels] = {};
    if (!refresh)
        stepChannels(*object, ended);
    uint16_t next = 0;
    bool movesOn = false;
    for (int32_t channel = 0; channel < kSpriteChannels; ++channel) {
        const uint16_t state = object->sChannelState[channel];
        if (state == 0)
            continue;
        // Looked up by the channel's own state, which can be older than sAnimState when the
        // current state has no line for this channel.
        const AnimStateLines lines(*object, state);
        const int32_t line = lines.lineFor(channel);
        if (line < 0)
            continue;
        computeChannel(*object, channel, lines, line);
        if (!ended[channel])
            continue;
        if (const int32_t event = lines.value(line, kAsEndEvent); event != 0)
            do_event_fire(object, event, false);
        // This still reads the line of the state that ended, even if the end event has just set
        // another one.
        if (lines.value(line, kAsEndMode) == kEndChain) {
            // When several channels end with a chain in the same frame, the highest channel
            // decides the next state, and the object moves on once, after the loop.
            next = uint16_t(lines.value(line, kAsNext));
            movesOn = true;
        }
    }
    // A client does not chain by itself; it receives the next state through the host's message.
    if (movesOn && objectsOnHostPath())
        moveOn(*object, next);
}

void do_animstate_fireFrameEvents(_OBJECT* object, int32_t channel, int16_t frame)
{
    if (!object)
        return;
    const CIDbCell* table = g_itemDb.getCell(object->sGroup, kColFrameEvents);
    if (!table)
        return;
    // The table holds triples of frame, channel and event, and an incomplete last triple is
    // skipped: 7 values give two. The search does not stop at a match, so one frame can fire
    // several events.
    for (int32_t i = 0; i + 2 < table->getCount(); i += 3)
        if (table->getLong(int16_t(i)) == frame && table->getLong(int16_t(i + 1)) == channel)
            do_event_fire(object, table->getLong(int16_t(i + 2)), false);
}

void applyAnimStateSet(_OBJECT* object, uint8_t columnByte)
{
    do_obj_setAnimState(object, animStateColumnFromByte(columnByte), false);
}

void applyInitAnimStateFrames(_OBJECT* object)
{
    do_animstate_advance(object, true);
}

}  // namespace zq
