#pragma once
// Push circles: objects and formation blocks approximated by circles, and the push that moves a
// squad's circles out of the static circles around its destination.

#include "objects/records/object.h"

#include <cstdint>
#include <source_location>
#include <string>

namespace zq {

struct _PUSHCIRCLE {
    float x = 0.0f;
    float y = 0.0f;
    float r = 0.0f;
};

class CPushCircleFuncs {
public:
    static constexpr int32_t kSquadCapacity = 256;
    static constexpr int32_t kStaticCapacity = 1024;
    static constexpr int32_t kPushSteps = 50;
    static constexpr float kPushStep = 40.0f;
    static constexpr int32_t kRememberedFixed = 256;
    static constexpr int32_t kPlacementReach = 512;
    static constexpr int16_t kCircleListType = 903;

    CPushCircleFuncs() = default;
    virtual ~CPushCircleFuncs() = default;

    // The circles of the object (its squad's block, the list of a push-circle object, or three
    // circles of its push radius) at (x, y); the number written, 0 when they do not fit.
    int32_t getSquadCircles(_OBJECT& object, _PUSHCIRCLE* out, int32_t heading, int32_t capacity, float x, float y,
                            float scale);
    // The circles of the objects in the box (x0, y0, x1, y1) except those keyed ownKey, scaled for
    // hostile parties; with skipClass3, objects of class 3 contribute nothing.
    int32_t getStaticCircles(const int32_t box[4], _PUSHCIRCLE* out, int32_t ownKey, int32_t party, bool skipClass3);
    // Moves the moving circles out of the fixed ones; answers the displacement of the first one.
    void pushCircleSet(_PUSHCIRCLE* moving, int32_t movingCount, const _PUSHCIRCLE* fixed, int32_t fixedCount);
    // The offset by which the object's formation must move at (x, y) with the heading; kept as the
    // last push offset.
    void placeWithPushCircles(int32_t x, int32_t y, _OBJECT& object, int32_t heading);

    int16_t lastPushX() const { return m_lastX; }
    int16_t lastPushY() const { return m_lastY; }
    float crowding() const { return m_crowding; }
    // The text of the last capacity error (empty when none).
    const std::string& lastError() const { return m_lastError; }
    // A quiet instance keeps its capacity errors in lastError() and raises no error box: the
    // developer look at the circles asks every frame and must not stop the game.
    void setQuiet(bool quiet) { m_quiet = quiet; }

private:
    void report(const char* what, const char* function, const std::source_location& where, const _OBJECT* object,
                float x, float y, bool withPosition);
    // The own circle list of a push-circle object.
    int32_t circleList(const _OBJECT& object, _PUSHCIRCLE* out, int32_t capacity, float x, float y);
    int32_t formationBlock(_OBJECT& object, _PUSHCIRCLE* out, int32_t heading, int32_t capacity, float x, float y,
                           float scale, bool& isBlock);

    int16_t m_lastX = 0;
    int16_t m_lastY = 0;
    float m_crowding = 0.0f;
    std::string m_lastError;
    bool m_quiet = false;
};

// The game's push-circle state (the last offset the movement orders read).
CPushCircleFuncs& pushCircleFuncs();

}  // namespace zq
