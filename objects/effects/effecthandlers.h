#pragma once
// The handlers of effect objects: timed rectangles and outlines, lines, outlines and circles on a
// ticker, floating texts, sparks, mesh particles, textured squares and attached particles. Each
// draw handler ages its effect by the frame's milliseconds, draws it (nothing on a dedicated
// server, nothing for a missing graphic) and sets its removal flag when it has run out.

#include "commands/gameshell.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class CGfxEngineBrimel;

// What one drawing of an effect works with: the engine, the view, the frame's milliseconds and
// whether this is a dedicated server.
struct EffectFrame {
    CGfxEngineBrimel& gfx;
    GameView view;
    int32_t ms = 0;
    bool dedicated = false;
};
// The program's engine (or the one installed), the shell's view, the game clock's elapsed time and
// the shell's role.
EffectFrame currentEffectFrame();
// Draws the effects on another engine (null: the program's); tests use a null device.
void setEffectEngine(CGfxEngineBrimel* engine);

// The routines by effect kind, on a given frame.
void runTimedRectEffect(_OBJECT& e, const EffectFrame& frame, bool filled);
enum class TickerShape { Line, Frame, Circle };
void runTickerEffect(_OBJECT& e, const EffectFrame& frame, TickerShape shape);
void runTextEffect(_OBJECT& e, const EffectFrame& frame);
void runSparkEffect(_OBJECT& e, const EffectFrame& frame);
void runMeshParticle(_OBJECT& e, const EffectFrame& frame);
void runQuadParticle(_OBJECT& e, const EffectFrame& frame);
void runAttachedParticle(_OBJECT& e, const EffectFrame& frame);
void stepAttachedParticle(_OBJECT& e, int32_t ms);
// A follower just attached to its parent: one of mode 10 goes to the parent's command group's
// point; one turned by a direction whose part the parent has (a turret or weapon position) keeps
// that position's offset for the direction of now, which the step moves it by as the parent turns.
void placeAttachedParticle(_OBJECT& e, const _OBJECT& parent);

// The handlers (bound by the effect layer and named in the save games' handler table).
void drawRectEffect(_OBJECT* e);
void drawFrameEffect(_OBJECT* e);
void drawFrameEffectTimed(_OBJECT* e);
void drawLineEffect(_OBJECT* e);
void drawCircleEffect(_OBJECT* e);
void drawTextEffect(_OBJECT* e);
void drawSparkEffect(_OBJECT* e);
void drawMeshParticle(_OBJECT* e);
void drawQuadParticle(_OBJECT* e);
void processAttachedParticle(_OBJECT* e);
void drawAttachedParticle(_OBJECT* e);

// Graphics of effects: the record's handles 184..199 (sprite list, graphics, mesh list) name
// resources by name; resolveEffectGfx sets them from the effect's code (for attached particles
// the row's columns 170 and 184), as at creation and after loading.
void resolveEffectGfx(_OBJECT& e);
uint32_t effectGfxHandle(const char* name);
// The number of frames of the effect's mesh list (1 without one).
int32_t effectMeshFrames(const _OBJECT& e);
// Places the effect by its shape: the draw offsets (the record's anchor words, added to its
// position where it is drawn) from the first part of its mesh list: the part's centre (x, y, z)
// projected to the view as (x, y + z x 2 / 1.176), first word x / 10, second -(y / 2) / 10,
// truncated; both 0 without a mesh or with an empty one.
void fxPlaceByShape(_OBJECT& e);
class CResString;
CResString* effectGfx(uint32_t handle);

}  // namespace zq
