#pragma once
// The steps the drawing handlers of the object types are made of: the draw layer, the effects of a
// damaged object, and the object drawing entries (the plain, the large-object and the extra
// drawing). The default steps draw into the object drawing engine while it records a frame
// (outside a frame they draw nothing): the parts of the object's part table, and the status ring
// as the extra drawing. Tests install a recorder.

#include "objects/drawing/objectgfx.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

class IObjectDrawSteps {
public:
    virtual ~IObjectDrawSteps() = default;
    // Sets the draw layer for the object's next draw calls.
    virtual void layer(_OBJECT* object);
    // The smoke and sparks of a damaged object, turned to the direction.
    virtual void effects(_OBJECT* object, int16_t direction) { emitObjectEffects(object, direction); }
    // The object's parts with their passes.
    virtual void draw(_OBJECT* object);
    // The large-object drawing (types with column 96): the parts of objects other than units,
    // whose parts the plain drawing has drawn already.
    virtual void drawLarge(_OBJECT* object);
    // The extra drawing of large objects (types with column 107): the status ring.
    virtual void drawExtra(_OBJECT* object);
};

// The installed steps, else ones that do nothing.
IObjectDrawSteps& objectDrawSteps();
// Installs steps (null: back to the ones that do nothing).
void setObjectDrawSteps(IObjectDrawSteps* steps);

void do_obj_draw(_OBJECT* object);
void do_obj_drawLarge(_OBJECT* object);
void do_obj_drawExtra(_OBJECT* object);

}  // namespace zq
