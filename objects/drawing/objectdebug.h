#pragma once
// The object debug overlay: marks at the objects' places, the paths, route requests, references,
// weapon and graphics points of the selected objects and of the object under the mouse, and the
// text block of their internal state. Eight developer variables switch its parts; it only reads.

#include "objects/records/object.h"

#include <cstdint>
#include <string>

namespace zq {

class CGfxEngine;

// What the header of the text block needs of the session: a client shows the host's object
// number and the number it recorded for it.
struct ObjectDebugRole {
    bool client = false;
    int16_t clientObjNr = -1;  // the client's number for the object's host number
};
// The role of this machine for the object (the session and the host-to-client object map).
ObjectDebugRole currentObjectDebugRole(const _OBJECT& object);

// The text block of an object: lines separated by ';' with the text box's style codes.
std::string objectDebugBlock(const _OBJECT& object, const ObjectDebugRole& role);

// Whether any switch of the overlay is on (the 515 mode or one of the other seven).
bool objectDebugActive();

// The overlay for the current frame, in screen coordinates of the game's view: nothing is picked
// or drawn while every switch is off. The first form draws on the program's engine.
void objectDebugText();
void objectDebugText(CGfxEngine& gfx);

// The route server's requests of the object: from each origin (or the server's start point) a line
// to each destination with its running number.
void drawRouteRequests(CGfxEngine& gfx, const _OBJECT& object);

}  // namespace zq
