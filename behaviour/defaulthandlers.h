#pragma once
// The default Process and Draw handlers bound by object class when a type names none. Each
// class's update fills in its own processing; so far units and buildings only run their death
// delay. The drawing handlers return at once on a dedicated server and off screen.

#include "objects/object.h"

namespace zq {

void ProcessDefault(_OBJECT* object);        // classes 1, 4 and 5
void ProcessDefaultClass2(_OBJECT* object);  // shots
void ProcessDefaultClass3(_OBJECT* object);  // units
void ProcessDefaultClass6(_OBJECT* object);  // effects
void DrawDefault(_OBJECT* object);
void DrawDefaultClass2(_OBJECT* object);
void DrawDefaultClass3(_OBJECT* object);
void DrawDefaultClass6(_OBJECT* object);
// The end of a destroyed object's life (classes 4 and 5 enter their destroyed state); does
// nothing until the class updates land.
void destroyYourself(_OBJECT* object);

}  // namespace zq
