#pragma once
// The drawings of the shot types on a graphics engine with the view's origin: the drawing
// handlers DrawMGShot, DrawTestShot and DrawLittleMissile hand them the engine the objects draw into.

#include "commands/gameshell.h"
#include "objects/records/object.h"

namespace zq {

class CGfxEngineBrimel;

// The tracer mesh "G3D_TracerBullets" while the shot has flown more than 30 and less than 500
// units and is not hidden.
void drawMGShot(CGfxEngineBrimel& gfx, const GameView& view, _OBJECT* shot);
// The tracer's mesh scale: the streak covers the way the shot flies in one 40 ms tick at its
// type's speed (column 2), one to four mesh lengths of 10 pixels.
float tracerScale(const _OBJECT& shot);
// A 12 x 12 and a 6 x 6 square on the shot; with the position marks of the debug overlay (debug
// variable 515) also its ground point and the point of its target it aims at.
void drawTestShot(CGfxEngineBrimel& gfx, const GameView& view, _OBJECT* shot);
// The sprite of the missile's aim direction from the 32-sprite list "SHOT_MISSILE", in the drawing
// pass of the world's objects (pass 1) only.
void drawLittleMissile(CGfxEngineBrimel& gfx, const GameView& view, _OBJECT* shot);

}  // namespace zq
