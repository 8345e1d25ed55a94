#pragma once
// Where a unit's parts and emitters sit: the attachment point of a part-table channel turned to one
// of the 32 directions, and the channels the drive and aim directions are attached to.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

struct AttachPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The offsets of the channel (0..2; any other channel: none) turned to direction 0..31 (taken
// modulo 32).
AttachPoint do_obj_getAttachPoint(int32_t channel, int32_t direction, const _OBJECT* object);
// The channel of the first part-table entry drawn by the drive (aim) direction, else 0.
int32_t do_obj_getDriveAttachChannel(const _OBJECT* object);
int32_t do_obj_getAimAttachChannel(const _OBJECT* object);
// The channel of the first part-table entry of the direction kind (0 drive, 1 aim); -1 when the
// object's part table has no part turned by that direction (no turret or weapon position).
int32_t do_obj_findAttachChannel(const _OBJECT* object, int32_t directionKind);

}  // namespace zq
