#pragma once
// The map in the in-game frame: the ground texture grid brought up to the view before the frame is
// recorded, the ground and the objects recorded with their draw rectangles (so the upper tiles in
// front of them are drawn again on replay), the local party's fog, and the replay with the
// overdraw queue.

namespace zq {

class CGfxEngineBrimel;
class CObjectWorld;

// Points the engine at the running level's ground, ages the caches and, past the level's init
// phase, composes the ground cells the view needs. Runs before the frame is recorded.
void PrepareMapDrawing(CGfxEngineBrimel& gfx);
// The ground grid at the view, unless the developer hide mask hides it.
void DrawMapGround(CGfxEngineBrimel& gfx);
// The drawn objects with their rectangles registered for the overdraw, then the last layer step.
void DrawMapObjects(CGfxEngineBrimel& gfx, CObjectWorld& world);
// The local party's fog display over the view.
void DrawMapFog(CGfxEngineBrimel& gfx);
// After the pipe ends: builds the overdraw queue, replays the frame and draws what is left.
void ReplayMapFrame(CGfxEngineBrimel& gfx);

}  // namespace zq
