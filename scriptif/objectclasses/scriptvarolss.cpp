// The script class "olss": the list, its saved form, its queries and its lock queue.
#include "scriptif/objectclasses/scriptvarolss.h"

#include "map/level/levelcalls.h"
#include "objects/queries/areaqueries.h"
#include "objects/queries/objectptrcallbacks.h"
#include "objects/records/objext.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "scriptif/support/objecthandles.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace zq {

namespace {

// An area fill of create skips objects whose opsid has this bit; a fill by opsid keeps them.
constexpr int32_t kOpsIdBoundSupplyBit = 1 << 30;
constexpr int32_t kPointCellShift = 4;  // create's point reaches the radius test in cells of 16

// A reference that does not resolve counts as opsid 0, so the sort in disambiguateOpsIds has a key
// for every entry.
int32_t opsIdOf(const _REFOBJ& ref)
{
    const _OBJECT* object = getRefObject(ref);
    return object ? object->sOpsId : 0;
}

// Every live object of all parties (party 0) or of one party, around a point or on the whole map.
void collectArea(_OBJECTPTRS* list, int32_t party, CScriptLine* call)
{
    // Only the full form with lX, lY and lRadius limits the area; with any other argument count
    // the rectangle spans the whole map.
    if (call->getParamCount() == 4) {
        collectObjectsInRadius(list, call->getParam(1)->getValue(), call->getParam(2)->getValue(),
                               call->getParam(3)->getValue());
    } else {
        const int32_t map[4] = {0, 0, g_mapPixelSize.width, g_mapPixelSize.height};
        collectObjectsInRect(map, list);
    }
    if (party == 0)
        return;
    // The party test runs as a second pass over the collected list, so the area query itself needs
    // no party.
    forEachObjectPtr(list, [list, party](_OBJECT* object) { return removeIfPartyDiffers(object, list, party); });
}

// The squad of the object that carries the opsid (or the object alone); with four arguments only
// those within the radius of the point.
void collectOpsId(_OBJECTPTRS* list, int32_t opsId, CScriptLine* call)
{
    const int32_t args = call->getParamCount();
    const bool addInactives = args >= 2 && call->getParam(1)->getValue() != 0;
    _OBJECT* carrier = objectWorld().opsIds.find(opsId);
    // An opsid without a carrier, or with a deleted one, adds nothing, and the script's list stays
    // empty.
    if (!carrier || carrier->bDeleted)
        return;
    const _OBJECTPTRS* squad = squadListOf(carrier);
    // Both branches yield a vector by value, which the loop keeps alive, so the walk does not
    // depend on the squad's own list.
    for (_OBJECT* member : squad ? objectPtrsMembers(squad) : std::vector<_OBJECT*>{carrier}) {
        if (member && !member->bDeleted && (addInactives || !(member->lObjAttribs3 & kAttr3Inactive)))
            addToObjectPtrs(member, list);
    }
    if (args != 4)
        return;
    // Division truncates toward zero, where a right shift would round down: -5 gives cell 0, not
    // -1.
    const int32_t x = call->getParam(1)->getValue() / (1 << kPointCellShift);
    const int32_t y = call->getParam(2)->getValue() / (1 << kPointCellShift);
    // The cell point holds y in the high 16 bits and x in the low 16. The mask stops the sign bits
    // of a negative x from overwriting y. Point (100, 50) gives cells (6, 3) and the value
    // 0x00030006.
    const int32_t point = int32_t(uint32_t(y) << 16 | (uint32_t(x) & 0xFFFFu));
    const int32_t radius = call->getParam(3)->getValue();
    forEachObjectPtr(list, [list, point, radius](_OBJECT* object) {
        return removeIfOutsideRadius(object, list, point, radius);
    });
}

// Shared frame of the olss methods. A positive prologue state lets fn run; zero ends the call with
// true and a negative one with false, both without touching the list. A receiver that is no olss
// gives result 0 and true.
template <typename Fn>
bool runOnList(const char* help, std::initializer_list<const char*> types, CScriptVar* receiver, CScript* script,
               CScriptLine* call, int16_t op, Fn fn)
{
    const int state = scriptCommandPrologue(help, types, script, call, op);
    if (state <= 0)
        return state == 0;
    CScriptVarOLSS* list = scriptReceiverAs<CScriptVarOLSS>(receiver);
    if (!list) {
        call->setResult(0);
        return true;
    }
    return fn(*list, script, call);
}

bool cmdClear(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("()", {""}, r, s, c, op, [](CScriptVarOLSS& list, CScript*, CScriptLine* line) {
        list.clear();
        line->setResult(0);
        return true;
    });
}

// Gathers into a temporary pointer list first, then copies the survivors into the script's list as
// references. The callback itself writes no result; a script asks size afterwards.
bool cmdCreate(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("(OL-define [,lX, lY, lRadius]) | (opsid [,bAddInactives = false]) ",
                     {"value", "*,*", "value,value,value,value"}, r, s, c, op,
                     [](CScriptVarOLSS& list, CScript*, CScriptLine* line) {
                         line->flags |= CScriptLine::LF_YIELD;
                         // Cleared before the temporary list is requested, so when none is free
                         // the script sees an empty list and not the previous contents.
                         list.clear();
                         _OBJECTPTRS* found = GetNextFreeObjectPtrs();
                         if (!found)
                             return true;
                         LockAndClearObjectPtrs(found, "ScriptVarOLSS", 169);
                         // Taken as unsigned because the area selectors have the top bit set and
                         // would compare as negative numbers.
                         const uint32_t v = uint32_t(line->getParam(0)->getValue());
                         // Selectors run from kAllParties (party 0, all) to kAllParties + 8.
                         // 0x80000003 gives party 2; a value outside this range is taken as an
                         // opsid.
                         const bool area = v >= CScriptVarOLSS::kAllParties && v <= CScriptVarOLSS::kAllParties + 8;
                         if (area)
                             collectArea(found, int32_t(v - CScriptVarOLSS::kAllParties), line);
                         else
                             collectOpsId(found, int32_t(v), line);
                         // Objects beyond the capacity are dropped silently, since the answer of
                         // add is not used.
                         forEachObjectPtr(found, [&list, area](_OBJECT* object) {
                             if (!area || !(object->sOpsId & kOpsIdBoundSupplyBit))
                                 list.add(object);
                             return 0;
                         });
                         // The temporary list must be handed back once it has been copied; a
                         // return added between the lock and this point would keep it taken.
                         clearObjectPtrs(found);
                         releaseObjectPtrs(found);
                         return true;
                     });
}

// Counts the entries in use, including those whose objects have died since, for which getObject
// gives 0.
bool cmdSize(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("()", {""}, r, s, c, op, [](CScriptVarOLSS& list, CScript*, CScriptLine* line) {
        line->setResult(list.size());
        return true;
    });
}

bool cmdGetObject(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("(index)", {"*"}, r, s, c, op, [](CScriptVarOLSS& list, CScript*, CScriptLine* line) {
        line->setResult(objectToHandle(list.objectAt(line->getParam(0)->getValue())));
        return true;
    });
}

// The result is the size after the append. An argument that is no olss leaves the list as it was.
bool cmdAdd(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("(olss)", {"olss&"}, r, s, c, op, [](CScriptVarOLSS& list, CScript*, CScriptLine* line) {
        if (auto* other = scriptReceiverAs<CScriptVarOLSS>(scriptParamVar(line->getParam(0))))
            list.append(*other);
        line->setResult(list.size());
        return true;
    });
}

bool cmdLock(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("()", {""}, r, s, c, op, [](CScriptVarOLSS& list, CScript* script, CScriptLine* line) {
        line->setResult(list.lock(CScriptThreadLockList::runningThreadId(script)) ? 1 : 0);
        return true;
    });
}

bool cmdUnlock(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("()", {""}, r, s, c, op, [](CScriptVarOLSS& list, CScript* script, CScriptLine* line) {
        line->setResult(list.unlock(CScriptThreadLockList::runningThreadId(script)) ? 1 : 0);
        return true;
    });
}

bool cmdDisambOpsids(CScriptVar* r, CScript* s, CScriptLine* c, int16_t op)
{
    return runOnList("()\t\t\t// make opsids unique", {""}, r, s, c, op, [](CScriptVarOLSS& list, CScript*, CScriptLine*) {
        list.disambiguateOpsIds();
        return true;
    });
}

}  // namespace

// The handle table holds a plain pointer to this list, so the entry has to go before the memory
// does.
CScriptVarOLSS::~CScriptVarOLSS()
{
    if (handle)
        scriptHandles().remove(handle);
}

int32_t CScriptVarOLSS::getValue()
{
    // Registered on first use; later calls return the same handle for the life of the list.
    if (!handle)
        handle = scriptHandles().add(kHandleKindObjectList, this);
    return static_cast<int32_t>(handle);
}

bool CScriptVarOLSS::setValue(int32_t value)
{
    auto* other = static_cast<CScriptVarOLSS*>(scriptHandles().find(static_cast<uint32_t>(value), kHandleKindObjectList));
    if (!other) {
        scriptRaise("tried to copy invalid olss from handle: 0x%08X", static_cast<uint32_t>(value));
        return false;
    }
    // Assigning a list to itself must skip the copy, because std::copy_n does not allow the
    // destination to start inside the source range.
    if (other != this) {
        std::copy_n(other->entries.begin(), other->count, entries.begin());
        count = other->count;
    }
    return true;
}

bool CScriptVarOLSS::add(const _OBJECT* object)
{
    if (count >= kCapacity)
        return false;
    setRefFromObject(entries[size_t(count)], object);
    ++count;
    return true;
}

bool CScriptVarOLSS::addRef(const _REFOBJ& ref)
{
    if (count >= kCapacity)
        return false;
    entries[size_t(count)] = ref;
    ++count;
    return true;
}

void CScriptVarOLSS::append(const CScriptVarOLSS& other)
{
    // The free space caps the copy: with 8000 entries here and 500 there, 192 are taken and the
    // list is full at 8192. Appending a list to itself also works, as at most count entries are
    // read and they are written behind the last one.
    const int32_t taken = std::min(other.count, kCapacity - count);
    std::copy_n(other.entries.begin(), taken, entries.begin() + count);
    count += taken;
}

_OBJECT* CScriptVarOLSS::objectAt(int32_t index) const
{
    // Checked against count, not the capacity, because clear leaves old references in the array.
    if (index < 0 || index >= count)
        return nullptr;
    _OBJECT* object = getRefObjectLive(entries[size_t(index)]);
    return object && !object->bDeleted ? object : nullptr;
}

void CScriptVarOLSS::disambiguateOpsIds()
{
    if (count < 2)
        return;
    // Sorting brings equal opsids together, so one pass that compares with the last kept opsid
    // finds the repeats. The sort is not stable: which of several objects with one opsid survives
    // is not fixed.
    std::sort(entries.begin(), entries.begin() + count,
              [](const _REFOBJ& a, const _REFOBJ& b) { return opsIdOf(a) < opsIdOf(b); });
    std::vector<_OBJECT*> kept;
    int32_t current = -1;
    for (int32_t i = 0; i < count; ++i) {
        _OBJECT* object = getRefObject(entries[size_t(i)]);
        // The empty test lets the first object in even if its opsid equals the starting value -1.
        // Opsids 7, 3, 7 and an unresolved entry sort to 0, 3, 7, 7 and leave 3 and 7.
        if (object && (kept.empty() || object->sOpsId != current)) {
            kept.push_back(object);
            current = object->sOpsId;
        }
    }
    count = 0;
    for (_OBJECT* object : kept)
        add(object);
}

bool CScriptVarOLSS::save(_datastream& stream)
{
    // Writes the whole array whatever the count, so the record has the fixed size kSavedSize that
    // load tests for.
    for (const _REFOBJ& entry : entries)
        stream << entry.sObjNr << uint16_t(0) << entry.lUniqueId;
    stream << count;
    return !stream.hasFailed();
}

bool CScriptVarOLSS::load(_datastream& stream)
{
    // A stream that is too short is refused before any entry is overwritten.
    if (stream.getRemaining() < kSavedSize)
        return false;
    for (_REFOBJ& entry : entries) {
        uint16_t padding = 0;
        stream >> entry.sObjNr >> padding >> entry.lUniqueId;
        entry.sPad = 0;
    }
    int32_t loaded = 0;
    stream >> loaded;
    // The other methods index by count without testing it against the capacity, so a saved value
    // is forced into range: -5 becomes 0 and 9000 becomes 8192.
    count = std::clamp(loaded, 0, kCapacity);
    return !stream.hasFailed();
}

ScriptCommandCallback CScriptVarOLSS::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {
        {"olss.clear", cmdClear},   {"olss.create", cmdCreate}, {"olss.size", cmdSize},     {"olss.getObject", cmdGetObject},
        {"olss.add", cmdAdd},       {"olss.lock", cmdLock},     {"olss.unlock", cmdUnlock}, {"olss.disambOpsids", cmdDisambOpsids}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
