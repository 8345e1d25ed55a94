// The sprite animation record of an object and its draw layer.
#include "objects/drawing/objectanimation.h"

#include "gfx/engine/gfxengine.h"
#include "objects/messages/groupmessages.h"

namespace zq {

namespace {

// The ends of the range: below the first frame and beyond the last one.
void wrapBelowFirst(_ANIMCNT& a)
{
    // An exact match is enough because the record is expected to move one frame at a time.
    if (a.sAnimCnt != a.sFirst - 1)
        return;
    if (a.sMode == kSpriteAnimLoop) {
        a.sAnimCnt = a.sLast;
    } else if (a.sMode == kSpriteAnimPingPong) {
        // Turns round without showing the end frame twice: with range 0 to 3, frame -1 becomes 1.
        a.sStep = 1;
        a.sAnimCnt = int16_t(a.sFirst + 1);
    } else {
        // Reached by the one-way mode and by there-and-back on its return; both rest on the first
        // frame.
        a.sAnimCnt = a.sFirst;
        a.sMode = kSpriteAnimFinished;
    }
}

void wrapBeyondLast(_ANIMCNT& a)
{
    if (a.sAnimCnt != a.sLast + 1)
        return;
    if (a.sMode == kSpriteAnimLoop) {
        a.sAnimCnt = a.sFirst;
    } else if (a.sMode == kSpriteAnimPingPong || a.sMode == kSpriteAnimThereAndBack) {
        // With range 0 to 3, frame 4 becomes 2 and the step turns backwards. There-and-back then
        // ends in wrapBelowFirst.
        a.sAnimCnt = int16_t(a.sLast - 1);
        a.sStep = -1;
    } else {
        a.sAnimCnt = a.sLast;
        a.sMode = kSpriteAnimFinished;
    }
}

}  // namespace

void setObjectAnimation(_OBJECT& object, int16_t frame, int16_t mode, int16_t first, int16_t last,
                        int16_t period, int16_t step)
{
    // The accumulated lTime is left alone, so the new animation's first frame can be shorter than
    // a full period.
    _ANIMCNT& a = object.mainAnim;
    a.sAnimCnt = frame;
    a.sMode = mode;
    a.sFirst = first;
    a.sLast = last;
    a.sFrameTime = period;
    a.sStep = step;
    writeHostObjectMessage(object, NetMsg<NETMSG_STARTOBJECTANIMATION>{uint16_t(frame), uint16_t(mode),
                                                                       uint16_t(first), uint16_t(last),
                                                                       period, step});
}

void stepObjectAnimation(_OBJECT& object, int32_t elapsed)
{
    _ANIMCNT& a = object.mainAnim;
    if (a.sMode == kSpriteAnimFrozen || a.sMode == kSpriteAnimFinished || a.sFrameTime <= 0)
        return;
    a.lTime += elapsed;
    if (a.lTime < a.sFrameTime)
        return;
    // Keeps the remainder so the pace does not drift: with period 100, a time of 250 advances one
    // frame and leaves 50.
    a.lTime %= a.sFrameTime;
    a.sAnimCnt = int16_t(a.sAnimCnt + a.sStep);
    wrapBelowFirst(a);
    wrapBeyondLast(a);
}

int32_t objectDrawLayer(const _OBJECT& object)
{
    // The fraction of fSubY stays in the sum until the end: 100 + 20.6 + 0 + 5 gives 125.
    return int32_t(float(object.sAnchorY) + object.fSubY + float(object.sDrawBias) + float(object.sHeight));
}

void setObjectDrawLayer(const _OBJECT& object, CGfxEngine& gfx)
{
    gfx.setLayer(int16_t(objectDrawLayer(object)));
}

}  // namespace zq
