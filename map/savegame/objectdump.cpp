// The canonical text of the main pool that save-game tests compare: every object of the main used
// list with its record and everything it owns, handles replaced by what they name.
#include "map/savegame/objectchunks.h"

#include "map/savegame/objectchunklayout.h"
#include "objects/motion/pathfollowing.h"
#include "objects/orders/commandlists.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>

namespace zq {

using namespace chunklayout;

// ---- the canonical dump ------------------------------------------------------------------------------

namespace {

// 64-bit FNV-1a: each byte is xored in before the multiply by the odd prime, so a change to one
// byte of a record changes the number printed for it. Zero bytes give back the starting basis. The
// dump prints this in place of a record's raw bytes.
uint64_t fnv1a(const void* data, size_t n)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        hash ^= static_cast<const uint8_t*>(data)[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

class Dumper {
public:
    explicit Dumper(CObjectWorld& world) : m_world(world) {}

    // The two lists keep their list order, while the objects follow by record number, so a changed
    // list order shows in the first lines alone and does not move the object texts. The text is
    // moved out at the end, so a Dumper serves one run.
    std::string run()
    {
        line("used:");
        forEachObjectPtr(&m_world.mainUsed, [this](_OBJECT* object) {
            append(" %d", object->sObjNr);
            return 0;
        });
        line("\nparty list:");
        forEachObjectPtr(&m_world.partyList, [this](_OBJECT* object) {
            append(" %d", object->sObjNr);
            return 0;
        });
        line("\n");
        for (int32_t number = 0; number < kObjectNumbers; ++number) {
            _OBJECT* object = m_world.mainObject(number);
            if (isInObjectPtrs(&m_world.mainUsed, object))
                dumpObject(*object);
            // Prints the blocks this object was the first to name before the next object starts.
            // Without it the queue would run on and the blocks would no longer stand below their
            // object.
            drain();
        }
        return std::move(m_out);
    }

private:
    // The order is tied to kLetters in name(), which is indexed by these values: kCmdList gives C,
    // kCmd K, kList L, kExt E and kSet S.
    enum Kind { kCmdList, kCmd, kList, kExt, kSet };

    // One call adds at most 511 characters, since vsnprintf cuts what does not fit the buffer. The
    // attribute counts from 2 because the hidden this is argument 1.
    void append(const char* text, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[512];
        va_list args;
        va_start(args, text);
        std::vsnprintf(buffer, sizeof buffer, text, args);
        va_end(args);
        m_out += buffer;
    }
    void line(const char* text) { m_out += text; }

    // The dump's name of a shared block: its kind and the order of its first mention.
    std::string name(Kind kind, uint32_t handle)
    {
        static const char* const kLetters = "CKLES";
        if (!handle)
            return "-";
        // The number is the map's size before the insertion, so it runs on across the kinds: if a
        // command list is named first and then a command, they become C0 and K1. A block that is
        // already known keeps its number and is not queued again, which is what ends the walk when
        // commands point back at each other through next and prev.
        auto [where, fresh] = m_ids.emplace(std::make_pair(int32_t(kind), handle), int32_t(m_ids.size()));
        if (fresh)
            m_queue.emplace_back(kind, handle);
        return std::string(1, kLetters[kind]) + std::to_string(where->second);
    }

    void dumpObject(const _OBJECT& object)
    {
        // The hash is taken over a copy in which handler words are replaced by table indexes and
        // handle slots by 0, because those values may differ between two worlds that hold the same
        // objects. What the handles lead to is printed by name or content below.
        _OBJECT blank = object;
        for (const HandlerSlot& slot : kHandlerSlots)
            setWordAt(blank, slot.offset, uint32_t(handlerIndex(wordAt(object, slot.offset))));
        for (const KeySlot& slot : kKeySlots)
            setWordAt(blank, slot.offset, 0);
        blank.bSelected = 0;
        blank.hBackLinks = 0;
        blank.hAuxObject = 0;
        append("object %d uid %d type %d party %d at %.3f,%.3f handlers %d,%d,%d,%d,%d record %016llx\n",
               object.sObjNr, object.lUniqueId, object.sGroup, object.sParty, double(object.fSubX),
               double(object.fSubY), int32_t(blank.hProcess), int32_t(blank.hDraw), int32_t(blank.hClick),
               int32_t(blank.hPointerEnter), int32_t(blank.hPointerLeave),
               static_cast<unsigned long long>(fnv1a(&blank, sizeof blank)));
        append("  opsid %d mapped %d\n", object.sOpsId, m_world.opsIds.find(object.sOpsId) == &object);
        if (const ThreeFloats* floats = m_world.threeFloats.peek(object.hThreeFloats))
            append("  floats %g %g %g\n", double((*floats)[0]), double((*floats)[1]), double((*floats)[2]));
        if (object.sPathCount > 0) {
            line("  path");
            for (const _vector2D& p : pathPointList(object))
                append(" %g,%g", double(p.x), double(p.y));
            line("\n  lengths");
            for (const _PATHSEGMENT& s : pathSegmentList(object))
                append(" %g/%u/%u", double(s.length), s.flags, s.route);
            line("\n");
        }
        if (const _BUILDLIST* list = m_world.buildLists.peek(object.hBuildList)) {
            line("  build");
            for (int32_t i = 0; i < kBuildListEntries; ++i)
                append(" %d*%d/%d/%d", list->sTypes[i], list->sCounts[i], list->sValues[i], list->lTags[i]);
            line("\n");
        }
        for (int32_t slot = 0; slot < 5; ++slot) {
            // An empty set prints like a missing one, so a slot that holds a set without entries
            // makes no difference between two dumps.
            const CObjectVector* set = m_world.refSets.peek(object.hRefSets[slot]);
            if (set && set->size() > 0)
                append("  set%d %s\n", slot, name(kSet, object.hRefSets[slot]).c_str());
        }
        append("  commands %s current %s squad %s ext %s\n", name(kCmdList, object.hCmdList).c_str(),
               name(kCmd, object.hCurrentCmd).c_str(), name(kList, object.hSquad).c_str(),
               name(kExt, object.hObjExt).c_str());
    }

    void drain()
    {
        while (!m_queue.empty()) {
            const auto [kind, handle] = m_queue.front();
            // The pair was copied out before the pop, because dumpBlock may append to the queue.
            // Blocks found that way are printed in the same drain, breadth first.
            m_queue.pop_front();
            dumpBlock(kind, handle);
        }
    }

    void dumpBlock(Kind kind, uint32_t handle)
    {
        // The block was named when it was queued, so this returns its existing name and adds
        // nothing to the queue.
        const std::string self = name(kind, handle);
        switch (kind) {
        case kCmdList:
            if (const _CMDLISTHEADER* header = m_world.cmdLists.peek(handle)) {
                append("%s first %s", self.c_str(), name(kCmd, header->hFirst).c_str());
                append(" last %s", name(kCmd, header->hLast).c_str());
                append(" third %s\n", name(kCmd, header->hThird).c_str());
            }
            break;
        case kCmd:
            if (const _GROUPCMD* cmd = m_world.groupCmds.peek(handle)) {
                append("%s code %d flags %u at %d,%d dest %d,%d second %d,%d patrol %d,%d slot %d params %d,%d,%d,%d "
                       "opsid %d ref %d/%d",
                       self.c_str(), cmd->sCode, cmd->lFlags, cmd->lX, cmd->lY, cmd->lDestX, cmd->lDestY,
                       cmd->lSecondX, cmd->lSecondY, cmd->lPatrolX, cmd->lPatrolY, cmd->lFormationSlot,
                       cmd->sParams[0], cmd->sParams[1], cmd->sParams[2], cmd->sParams[3], cmd->sOpsId,
                       cmd->ref.sObjNr, cmd->ref.lUniqueId);
                for (uint32_t text : cmd->hTexts) {
                    const std::string* value = m_world.cmdTexts.peek(text);
                    // A handle without a text prints null without quotes, so it can be told from
                    // an empty text, which prints as two quotes.
                    append(" text %s%s%s", value ? "\"" : "", value ? value->c_str() : "null", value ? "\"" : "");
                }
                append(" objects %s", name(kList, cmd->hObjects).c_str());
                append(" next %s", name(kCmd, cmd->hNext).c_str());
                append(" prev %s\n", name(kCmd, cmd->hPrev).c_str());
            }
            break;
        case kList:
            if (const _OBJECTPTRS* list = objectPtrsFromHandle(handle)) {
                append("%s flags %u capacity %d '%s' members", self.c_str(), list->flags, list->capacity,
                       list->reservation);
                forEachObjectPtr(list, [this](_OBJECT* member) {
                    append(" %d", member->sObjNr);
                    return 0;
                });
                line("\n");
            }
            break;
        case kExt:
            if (const _OBJEXT* ext = m_world.objExts.peek(handle)) {
                append("%s %016llx\n", self.c_str(), static_cast<unsigned long long>(fnv1a(ext, sizeof *ext)));
            }
            break;
        case kSet:
            if (const CObjectVector* set = m_world.refSets.peek(handle)) {
                line(self.c_str());
                // An entry whose object is gone keeps its number's place in the set.
                for (const _REFOBJ& ref : set->entries()) {
                    if (getRefObject(ref))
                        append(" %d/%d", ref.sObjNr, ref.lUniqueId);
                    else
                        append(" %d/gone", ref.sObjNr);
                }
                line("\n");
            }
            break;
        }
    }

    CObjectWorld& m_world;
    std::string m_out;
    // Not cleared during a run, so a block shared by two objects is printed once, below the object
    // with the lower number, and the other object's text repeats just its name.
    std::map<std::pair<int32_t, uint32_t>, int32_t> m_ids;
    std::deque<std::pair<Kind, uint32_t>> m_queue;
};

}  // namespace

std::string sm_dumpObjectWorld()
{
    return Dumper(objectWorld()).run();
}

}  // namespace zq
