// An object's dme entry: setting, resetting, reading and stepping it.
#include "behaviour/state/dme.h"

#include "behaviour/combat/regeneration.h"
#include "behaviour/events/events.h"
#include "objects/messages/groupmessages.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

namespace zq {

namespace {

// Keeps one timed entry per object, held as a column, a row and a ticker, with column 0 meaning no
// entry. Kind, duration, event and flag are not copied but read from the item database cell
// whenever they are needed. do_dme_set checks a new entry against the running one before anything
// is sent or stored. do_dme_step advances the ticker, fires the event on the host and clears an
// ended entry there; clients follow through applyDmeSet and applyDmeReset, which do not mirror.
constexpr int32_t kKindFadeOut = 3;
constexpr int32_t kKindFadeIn = 4;
constexpr int32_t kKindConstruction = 9;

const CIDbCell* dmeCell(const _OBJECT& object, int16_t column, int16_t row)
{
    if (column == 0)
        return nullptr;
    // Row 0 selects the object's own type, so the same column can give a different cell for each
    // type.
    return g_itemDb.getCell(row != 0 ? row : object.sGroup, column);
}

int32_t dmeValue(const _OBJECT* object, int16_t index)
{
    const CIDbCell* cell = object ? dmeCell(*object, object->sDme, object->sDmeRow) : nullptr;
    // A null object, no entry and a missing cell all read as 0, which is why kind 0 counts as free
    // in admits.
    return cell ? cell->getLong(index) : 0;
}

// Whether a new entry of the kind may replace the running one (current kind 0 without an entry).
bool admits(int32_t kind, bool hasEntry, int32_t current)
{
    // Kinds 13 and 16 may replace each other, but not themselves or any other nonzero kind.
    if (kind == 13)
        return current == 0 || current == 16;
    if (kind == 16)
        return current == 0 || current == 13;
    const bool exclusive = kind == 10 || kind == 12 || kind == 14 || kind == 15 || (kind >= 17 && kind <= 22);
    if (exclusive)
        return !hasEntry || current == 0;
    // The remaining kinds, the fades and construction among them, replace whatever is running.
    return true;
}

// How far the running entry has come: elapsed / period while it runs, else 1.
float runningProgress(const _ticker& ticker)
{
    if (ticker.period > 0 && ticker.elapsed != -1 && (ticker.repeat || ticker.elapsed < ticker.period))
        return float(ticker.elapsed) / float(ticker.period);
    return 1.0f;
}

}  // namespace

void do_dme_set(_OBJECT* object, int16_t column, int16_t row, bool force, bool mirror)
{
    if (!object || (object->bDestroyed && !force))
        return;
    const CIDbCell* cell = dmeCell(*object, column, row);
    // A missing cell gives kind 0 and duration 0: it is admitted, stops the ticker and still
    // stores the column and row.
    const int32_t kind = cell ? cell->getLong(0) : 0;
    const int32_t duration = cell ? cell->getLong(1) : 0;
    const bool hasEntry = object->sDme != 0;
    // Must be read before sDme changes, as the kind is looked up through it.
    const int32_t current = do_dme_getKind(object);
    if (!admits(kind, hasEntry, current))
        return;
    if (mirror)
        writeHostObjectMessage(*object, NetMsg<NETMSG_DME_SET>{dmeColumnByte(column), uint16_t(row)});
    if (duration == 0) {
        object->dmeTicker.reset();
    } else {
        // Taken before start overwrites the elapsed time and period of the old entry.
        const float progress = runningProgress(object->dmeTicker);
        object->dmeTicker.start(duration, false);
        const bool reversed = (current == kKindFadeOut && kind == kKindFadeIn) ||
                              (current == kKindFadeIn && kind == kKindFadeOut);
        // A fade turned round midway continues from the level it had reached. A fade-out 250 ms
        // into 1000 has progress 0.25, so a fade-in of 2000 ms starts at 1500. A finished fade
        // gives progress 1 and the new one starts at 0.
        if (hasEntry && reversed)
            object->dmeTicker.elapsed = int32_t((1.0f - progress) * float(duration));
    }
    object->sDme = column;
    object->sDmeRow = row;
}

void do_dme_reset(_OBJECT* object, bool mirror)
{
    if (!object)
        return;
    object->sDme = 0;
    object->sDmeRow = 0;
    object->dmeTicker.reset();
    if (mirror)
        writeHostObjectMessage(*object, NetMsg<NETMSG_DME_RESET>{});
}

int32_t do_dme_getKind(const _OBJECT* object)
{
    return dmeValue(object, 0);
}

int32_t do_dme_getDuration(const _OBJECT* object)
{
    return dmeValue(object, 1);
}

int32_t do_dme_getEvent(const _OBJECT* object)
{
    return dmeValue(object, 2);
}

bool do_dme_getFlag(const _OBJECT* object)
{
    return dmeValue(object, 3) != 0;
}

float do_dme_getProgress(const _OBJECT* object)
{
    if (!object || object->sDme == 0)
        return 0.0f;
    if (do_dme_getKind(object) == kKindConstruction)
        return do_obj_getBuildRatio(object);
    const _ticker& ticker = object->dmeTicker;
    if (ticker.elapsed == -1 || ticker.period < 1 || (!ticker.repeat && ticker.elapsed >= ticker.period))
        return 1.0f;
    return float(ticker.elapsed) / float(ticker.period);
}

bool do_dme_hasEnded(const _OBJECT* object)
{
    if (!object || object->sDme == 0)
        return false;
    if (do_dme_getKind(object) == kKindConstruction)
        return do_obj_getBuildRatio(object) >= 1.0f;
    // A flagged entry with duration 0 has a stopped ticker and so progress 1: it counts as ended
    // at once.
    return do_dme_getFlag(object) && do_dme_getProgress(object) >= 1.0f;
}

bool do_dme_step(_OBJECT* object, int32_t elapsedMs)
{
    if (!object || object->sDme == 0)
        return false;
    bool fired = false;
    // The host test comes last, so the ticker also advances on a client, where no event is fired.
    if (object->dmeTicker.isRunning() && object->dmeTicker.advance(elapsedMs) != 0 && objectsOnHostPath()) {
        const int32_t event = do_dme_getEvent(object);
        if (event != 0) {
            do_event_fire(object, event, false);
            fired = true;
        }
    }
    // The end the drawing meets (a finished building, a flagged entry whose time is up) is made
    // here, on the host, and told to the clients; drawing only reads the entry.
    if (objectsOnHostPath() && do_dme_hasEnded(object))
        do_dme_reset(object, true);
    return fired;
}

void applyDmeSet(_OBJECT* object, uint8_t columnByte, int16_t row)
{
    // The row comes from a message and is checked before it is used as a database index; 0 passes
    // and means the object's own type.
    if (row < 0 || row >= g_itemDb.itemCount) {
        dbgLog("[W] dme set: row %d is no item-database row\n", int(row));
        return;
    }
    do_dme_set(object, dmeColumnFromByte(columnByte), row, false, false);
}

void applyDmeReset(_OBJECT* object)
{
    do_dme_reset(object, false);
}

}  // namespace zq
