// The attachment points of part-table channels, and the channels of the drive and aim directions.
#include "behaviour/drawing/attachpoint.h"

#include "behaviour/drawing/parttable.h"
#include "zqgen_lib/geometry/direction32.h"

#include <algorithm>

namespace zq {

namespace {

// The channel of the first part the direction kind turns, else -1.
int32_t firstChannelOf(const _OBJECT* object, int32_t directionKind)
{
    // A null object gives the same -1 as a table without a match, so callers need no null check of
    // their own.
    if (!object)
        return -1;
    const CIDbCell* table = objectPartTable(*object);
    const int32_t parts = partCount(table);
    // The table is searched in order and the first match wins, so with two parts of the same kind
    // the earlier entry decides the channel.
    for (int32_t i = 0; i < parts; ++i) {
        const PartEntry part = partAt(table, i);
        if (part.directionKind == directionKind)
            return part.channel;
    }
    return -1;
}

}  // namespace

AttachPoint do_obj_getAttachPoint(int32_t channel, int32_t direction, const _OBJECT* object)
{
    if (!object || channel < 0 || channel > 2)
        return {};
    const float* offsets = object->fChannelOffsets[channel];
    const float bx = offsets[0];
    const float by = offsets[1];
    // Eight of 32 steps are a quarter turn: the first offset runs across the direction and the
    // second along it. Direction 28 gives 36, which counts as 4.
    const int32_t across = direction + 8;
    // Both y terms are halved, which flattens the turned offset vertically; the third offset is
    // the height and does not turn.
    return {bx * CDirection32::dirX32(across) + by * CDirection32::dirX32(direction),
            by * CDirection32::dirY32(direction) * 0.5f + bx * CDirection32::dirY32(across) * 0.5f, offsets[2]};
}

int32_t do_obj_getDriveAttachChannel(const _OBJECT* object)
{
    // The -1 for "no such part" becomes channel 0 here; do_obj_findAttachChannel keeps it for
    // callers that must tell the two apart.
    return std::max(firstChannelOf(object, kDirectionDrive), 0);
}

int32_t do_obj_getAimAttachChannel(const _OBJECT* object)
{
    return std::max(firstChannelOf(object, kDirectionAim), 0);
}

int32_t do_obj_findAttachChannel(const _OBJECT* object, int32_t directionKind)
{
    return firstChannelOf(object, directionKind);
}

}  // namespace zq
