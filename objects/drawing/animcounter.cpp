// Animation frame counters.
#include "objects/drawing/animcounter.h"

#include <algorithm>
#include <cstdlib>

namespace zq {

// Prepares a counter to play a range of frames, backwards when last lies below first. The stepping
// function then turns elapsed time into whole frames and hands any overshoot to the lower or upper
// end handler, where the mode decides between restart, reversal and stop.
void setAnimationRange(_ANIMCNT& counter, int16_t first, int16_t last, int16_t frameTime, int16_t mode)
{
    // Only a first start sets the previous frame; a restart keeps the one shown before.
    if (counter.sMode == kAnimNeverStarted)
        counter.sPrevFrame = first;
    counter.sAnimCnt = first;
    counter.sStep = last < first ? int16_t(-1) : int16_t(1);
    counter.sFirst = first;
    counter.sLast = last;
    counter.sFrameTime = frameTime;
    counter.sMode = mode;
    counter.lTime = 0;
}

namespace {

// The frame passed below the lower end of the range; true when the counter stopped.
bool belowRange(_ANIMCNT& counter, int16_t lo)
{
    switch (counter.sMode) {
    case kAnimLoop:
        // Restarts at the first frame whatever the overshoot; a backwards range passes this end,
        // so that is its high frame.
        counter.sAnimCnt = counter.sFirst;
        return false;
    case kAnimPingPong:
        counter.sStep = 1;
        // Turns on the neighbouring frame so the end frame is not shown twice.
        counter.sAnimCnt = int16_t(lo + 1);
        return false;
    default:
        counter.sAnimCnt = lo;
        // The forward-and-back-once modes also finish here, after their way back.
        counter.sMode = kAnimFinished;
        return true;
    }
}

// The frame passed above the upper end of the range; true when the counter stopped.
bool aboveRange(_ANIMCNT& counter, int16_t hi)
{
    switch (counter.sMode) {
    case kAnimLoop:
        counter.sAnimCnt = counter.sFirst;
        return false;
    case kAnimForwardBackOnceSlow:
        // Doubles the frame time for the way back.
        counter.sFrameTime = int16_t(counter.sFrameTime * 2);
        [[fallthrough]];
    case kAnimPingPong:
    case kAnimForwardBackOnce:
        counter.sAnimCnt = int16_t(hi - 1);
        counter.sStep = -1;
        return false;
    default:
        counter.sAnimCnt = hi;
        counter.sMode = kAnimFinished;
        return true;
    }
}

}  // namespace

bool stepAnimationCounter(_ANIMCNT& counter, int32_t elapsedMs)
{
    if (counter.sMode == kAnimNeverStarted)
        return false;
    // Taken before the stop check, so a stopped counter soon has equal previous and current
    // frames.
    counter.sPrevFrame = counter.sAnimCnt;
    if (isAnimationStopped(counter))
        return true;
    // Without a frame time each call advances one frame, whatever time has passed.
    int32_t frames = 1;
    if (counter.sFrameTime > 0) {
        counter.lTime += elapsedMs;
        if (counter.lTime < counter.sFrameTime)
            return false;
        // With 100 ms a frame, 30 ms kept and 250 ms elapsed, 280 gives 2 frames and keeps 80.
        frames = counter.lTime / counter.sFrameTime;
        counter.lTime %= counter.sFrameTime;
    }
    counter.sAnimCnt = int16_t(counter.sAnimCnt + counter.sStep * frames);
    const int16_t lo = std::min(counter.sFirst, counter.sLast);
    const int16_t hi = std::max(counter.sFirst, counter.sLast);
    if (counter.sAnimCnt < lo)
        return belowRange(counter, lo);
    if (counter.sAnimCnt > hi)
        return aboveRange(counter, hi);
    return false;
}

bool isAnimationStopped(const _ANIMCNT& counter)
{
    return counter.sMode == kAnimStopped || counter.sMode == kAnimFinished;
}

bool isAnimationStarted(const _ANIMCNT& counter)
{
    return counter.sMode != kAnimNeverStarted;
}

bool isAnimationRunning(const _ANIMCNT& counter)
{
    return isAnimationStarted(counter) && !isAnimationStopped(counter);
}

void stopAnimationAt(_ANIMCNT& counter, int16_t frame)
{
    counter.sMode = kAnimFinished;
    counter.sAnimCnt = frame;
    counter.sPrevFrame = frame;
}

void stopAnimationAtIfStarted(_ANIMCNT& counter, int16_t frame)
{
    if (isAnimationStarted(counter))
        stopAnimationAt(counter, frame);
}

int32_t animationFramesDue(const _ANIMCNT& counter, int32_t spanMs)
{
    if (counter.sFrameTime <= 0)
        return 1;
    // Counts the kept remainder but does not consume it.
    return (counter.lTime + spanMs) / counter.sFrameTime;
}

int32_t animationLengthMs(const _ANIMCNT& counter)
{
    if (!isAnimationStarted(counter))
        return 0;
    // One pass with both ends included: frames 2 to 5 at 100 ms last 400 ms, in either direction.
    return counter.sFrameTime * (std::abs(counter.sFirst - counter.sLast) + 1);
}

}  // namespace zq
