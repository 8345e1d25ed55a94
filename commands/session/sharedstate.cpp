// The shared state that host and clients compare (see sharedstate.h).
#include "commands/session/sharedstate.h"

#include "commands/replication/objectreplication.h"
#include "commands/session/sessioncheck.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zq {

namespace {

// The class getTypeClass gives for shots, which sharedStateHolds leaves out.
constexpr int32_t kShotClass = 2;
constexpr uint64_t kSeed = 1469598103934665603ull;
constexpr uint64_t kPrime = 1099511628211ull;

// Feeds the value in byte by byte, lowest first: 0x01020304 enters as 04, 03, 02, 01. Shifting
// instead of reading memory makes the result independent of the machine's byte order, and the
// product wraps at 64 bits.
uint64_t mix(uint64_t hash, uint32_t value)
{
    for (int32_t shift = 0; shift < 32; shift += 8)
        hash = (hash ^ ((value >> shift) & 0xFFu)) * kPrime;
    return hash;
}

uint32_t floatBits(float value)
{
    // Copying the bits keeps the comparison exact: 1.0f becomes 0x3F800000, and 0.0f and -0.0f
    // count as different.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The objects the shared state holds, in ascending host numbers.
std::vector<const _OBJECT*> sharedObjects(bool host)
{
    std::vector<const _OBJECT*> objects;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* object) {
        if (sharedStateHolds(*object, host))
            objects.push_back(object);
        return 0;
    });
    // The hash depends on order, and the used list need not have the same order on host and
    // client; the host number is the key both share.
    std::sort(objects.begin(), objects.end(),
              [](const _OBJECT* a, const _OBJECT* b) { return a->sHostObjNr < b->sHostObjNr; });
    return objects;
}

}  // namespace

bool sharedStateHolds(const _OBJECT& object, bool host)
{
    if (object.sHostObjNr < 0 || object.lUniqueId < 0 || object.bDeleted)
        return false;
    // Only the host tests the announced flag; on a client a host number of 0 or more is enough.
    if (host && !(object.lNetFlags & kNetFlagAnnounced))
        return false;
    return object.sGroup != int16_t(kNoReplicaType) && getTypeClass(object.sGroup) != kShotClass;
}

uint64_t sharedStateHash(bool host)
{
    uint64_t hash = kSeed;
    for (const _OBJECT* object : sharedObjects(host)) {
        // The order of these fields is part of the hash, so host and client must run the same
        // sequence. A negative value is widened first: -1 enters as 0xFFFFFFFF.
        for (int32_t value : {int32_t(object->sHostObjNr), object->lUniqueId, int32_t(object->sGroup),
                              int32_t(object->sParty), int32_t(object->sEnergy)})
            hash = mix(hash, uint32_t(value));
        hash = mix(hash, floatBits(object->fSubX));
        hash = mix(hash, floatBits(object->fSubY));
    }
    // The table hash goes in last, and also when no object qualifies, so an empty world still
    // compares its networks.
    return mix(hash, resNetworksTableHash());
}

std::string sharedStateText(bool host)
{
    std::string text;
    char line[160];
    for (const _OBJECT* object : sharedObjects(host)) {
        // Positions are rounded to three decimals here while the hash takes every bit: 1.0001 and
        // 1.0002 both print as 1.000 yet hash differently.
        std::snprintf(line, sizeof line, "%d uid %d type %d party %d energy %d at %.3f,%.3f\n", int(object->sHostObjNr),
                      int(object->lUniqueId), int(object->sGroup), int(object->sParty), int(object->sEnergy),
                      double(object->fSubX), double(object->fSubY));
        text += line;
    }
    std::snprintf(line, sizeof line, "networks %08x\n", unsigned(resNetworksTableHash()));
    return text + line;
}

}  // namespace zq
