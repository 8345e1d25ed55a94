#pragma once
// The local player's selection: selecting an object (its set, else its squad), adding to the
// selection, rectangle selection, deselection with the messages a session needs, the input switch,
// the per-frame selected opsids, the ten quick-select groups and their save block. The selection
// list is the lock list (objects/orders/locklist.h); the sets and mirrors are in
// commands/input/selectionsets.h.

#include "objects/records/object.h"
#include "objects/world/objectvector.h"
#include "zqgen_lib/containers/object.h"
#include "zqgen_lib/geometry/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

class _datastream;
struct _OBJECTPTRS;

// Bit 0 of lObjAttribs4: the object was selected through a selection action (it belongs to a set).
inline constexpr uint32_t kAttr4InSelectionSet = 1u << 0;
// The most objects one NETMSG_CLIENTPRESELECT carries (6 n + 6 bytes stay below 8,192).
inline constexpr int32_t kMaxPreselectObjects = 1364;

struct cui_selectionState {
    // 1: own units.
    int16_t kind = 0;
};
extern cui_selectionState g_selection;

// The object when it is neither null, free, flagged for removal nor destroyed; else null.
_OBJECT* cui_liveObject(_OBJECT* object);
// The local player slot of the session (0 in single play).
int16_t cui_localSlot();

// The first node of the selection list; null when nothing is selected.
_OBJECT* getFirstSelectedObject();
// The selected objects in selection order.
std::vector<_OBJECT*> cui_collectSelected();
// The objects of the selected opsids (as the frame last found them), as a list / as a vector.
void cui_listSelectedObjects(_OBJECTPTRS* list);
std::vector<_OBJECT*> cui_collectSelectedOpsIds();

// Selects the object's set, else its squad, else the object; makes a new set of the whole
// selection; a client preselects; NETMSG_SELECTOBJECT on every machine.
void cui_selectObject(_OBJECT* object);
// Adds the object's set or squad (what no other player holds) to the selection and makes the
// whole selection one set; a client preselects what was added; NETMSG_GROUPOBJECTS.
void cui_groupObjects(_OBJECT* object);
// Selects the objects found in a rectangle keeping sets and squads together.
void cui_rectSelect(const std::vector<_OBJECT*>& objects);
// The rectangle selection in map units: SelectBestAlliedParty's choice, selected by
// cui_rectSelect when it holds anything.
void cui_onSelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Clears the selection and sends NETMSG_ITIF_DESELECT.
void cui_deselectAll();
// Pending building type 0; on a client cui_deselectAll; every lock released, markers freed.
void cui_resetSelection();
void cui_lockObject(_OBJECT* object);
// NETMSG_CLIENTPRESELECT of the selection list / of the given objects; only on a client. Above
// kMaxPreselectObjects only the first ones go, with a log line.
void cui_preselect();
void cui_preselectVector(const std::vector<_OBJECT*>& objects);
// Per frame: the selected opsids and the marker values (the preferred target of the first
// selected squad in opsid order) rebuilt; true when they changed.
bool cui_updateSelectedOpsIds();
// After a change: the command menu of a single selected object (or of none); with two or more
// selected the menu's items go.
void cui_updateSelectionInfo();
// After a change: the top-centred item showing the selection's preferred target (its type, else
// the referenced object's type); null without one.
_OBJECT* cui_updateSelectionMarker();

// The host-side lock state of the selection; a new selection clears it.
extern int16_t g_lockState;
// Player input is enabled by the scripts and not blocked.
bool cui_isEnabled();
// Enables (mouse buttons released, the cursor centred) or disables (buttons released, no drag,
// pending building 0, a client's selection cleared, locks released, markers freed) player input.
// Nothing when the switch already has the value.
void cui_enable(bool enable);
// Selectable objects of the local player's party inside the map rectangle: class 3, opsid without
// bit 30, extension flags 0x400000 and 0x4000000 clear, held by nobody or the local player.
// In the order of the object grid / ordered by opsid.
std::vector<_OBJECT*> cui_collectOwnUnitsInRect(const _rect& rect);
std::vector<_OBJECT*> cui_collectOwnObjectsInRect(const _rect& rect);
// Gives the selection a destination or target at the clicked place.
void cui_onCommandClick(const _rect& rect);

// The ten quick-select groups of the local player. Saved form: ten i32, for each group the opsid
// of its first object when that object is live, else -1. Loading keeps the opsids pending; the
// next update resolves them.
class cui_qs : public _object {
public:
    static constexpr int32_t kGroups = 10;
    static constexpr int32_t kSavedBytes = 4 * kGroups;

    cui_qs() = default;
    ~cui_qs() override = default;

    void process(int32_t) override {}
    // Resolves pending opsids, then lets each group follow its best live member.
    void update() override;
    void save(_datastream& stream) const;
    // Reads the ten opsids into the pending list; false (nothing changed) on a short stream.
    bool load(_datastream& stream);

    // Group n := the object of the opsid, or all members of its squad; n outside 0..9 does nothing.
    void assign(int32_t group, int32_t opsId);
    const CObjectVector& group(int32_t index) const { return m_groups[std::size_t(index)]; }
    const std::vector<int32_t>& pending() const { return m_pending; }
    // Every group and the pending opsids emptied.
    void clear();

private:
    std::array<CObjectVector, kGroups> m_groups;
    std::vector<int32_t> m_pending;
};
extern cui_qs g_quickSelect;

// The opsid of group n's first object when it is live, else -1 (also for n outside 0..9).
int32_t cui_getQsFirstOpsId(int32_t group);
// The first group (0..9) whose first object is live and carries the opsid; -1 when none.
int32_t cui_findObjectQs(int32_t opsId);
void cui_clearQs();
// The first member of quick-select group n (0..9) that is still a live object; null when none is.
_OBJECT* getQsFirstLiveMember(int32_t group);

// The selection side of selecting the object under the cursor: on a client the selection is
// cleared (unless the add-to-selection binding is held) and the object selected with its set; on
// the host and in single play the selection is reset and the object locked. Answers 1 when
// something was selected.
int16_t ITIF_SelectObject(_OBJECT* object, int32_t mapX, int32_t mode);

}  // namespace zq
