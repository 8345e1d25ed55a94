// The resource networks: joining, splitting, paying, crediting and the mirrored messages.
#include "behaviour/economy/resnetworks.h"

#include "behaviour/party/party.h"
#include "behaviour/state/objectflags.h"
#include "behaviour/state/objectpredicates.h"
#include "commands/gameshell.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/replication/networkupdate.h"
#include "map/buildgrid/buildinggrid.h"
#include "objects/messages/groupmessages.h"
#include "objects/messages/objectmessages.h"
#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <span>
#include <utility>

namespace zq {

namespace {

CResNetworks* g_installed = nullptr;

bool isHost()
{
    return objectMessages()->isHost();
}

bool isLive(const _OBJECT* object)
{
    return object && object->lUniqueId >= 0 && !object->bDeleted && !object->bDestroyed;
}

bool hasFlag(const _OBJECT* object, uint32_t bit)
{
    return (object->lObjAttribs4 & bit) != 0;
}

// The object's link set (the second reference set); made on first need when make is set.
CObjectVector* linksOf(_OBJECT* object, bool make)
{
    CSlotStore<CObjectVector>& store = objectWorld().refSets;
    if (CObjectVector* held = store.peek(object->hRefSets[1]))
        return held;
    if (!make)
        return nullptr;
    object->hRefSets[1] = store.add(std::make_unique<CObjectVector>());
    return store.peek(object->hRefSets[1]);
}

// Removes the object from every linked object's set and empties its own.
void unlink(_OBJECT* object)
{
    CObjectVector* links = linksOf(object, false);
    if (!links)
        return;
    for (const _REFOBJ& ref : links->entries()) {
        if (_OBJECT* other = getRefObject(ref))
            if (CObjectVector* theirs = linksOf(other, false))
                theirs->remove(object);
    }
    links->clear();
}

// The local object a building-grid cell names (on a client the grid holds the host's numbers).
_OBJECT* gridObject(int16_t number)
{
    if (number < 0)
        return nullptr;
    IObjectMessages* messages = objectMessages();
    if (messages->isClient()) {
        CNetMsgLayer* layer = messages->messageLayer();
        number = layer ? layer->dispatcher().mappedObject(number) : int16_t(-1);
        if (number < 0)
            return nullptr;
    }
    _OBJECT* object = objectWorld().mainObject(number);
    return object && object->lUniqueId >= 0 ? object : nullptr;
}

void collectNumber(std::vector<int16_t>& numbers, int16_t number)
{
    if (number >= 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
        numbers.push_back(number);
}

// Step 2 of joining: the party's members within reach.
std::vector<_OBJECT*> reachSearch(_OBJECT* object)
{
    std::vector<_OBJECT*> found;
    const uint32_t noSearch = kAttr4Bit28 | kAttr4Bit29;
    if (hasFlag(object, noSearch) || !takesPartInResNetworks(object))
        return found;
    const float x = object->fSubX, y = object->fSubY;
    const float reach2 = kResNetReach * kResNetReach;
    forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* other) {
        if (other == object || !isLive(other) || other->sParty != object->sParty || hasFlag(other, noSearch) ||
            !takesPartInResNetworks(other))
            return 0;
        const float dx = other->fSubX - x, dy = other->fSubY - y;
        if (dx * dx + dy * dy <= reach2)
            found.push_back(other);
        return 0;
    });
    return found;
}

// The network number of an object as a join reads it.
int16_t currentNumber(const _OBJECT* object)
{
    return object->sResNetIndex;
}

// The neighbour at a diagonal of each cell that holds the object, in the order of the cells
// (row after row) and of the diagonals; each neighbour once.
template <typename At>
void addDiagonalNeighbours(_OBJECT* object, int32_t c, int32_t r, At&& at, std::vector<_OBJECT*>& neighbours)
{
    for (const auto& [dc, dr] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        _OBJECT* other = at(c + dc, r + dr);
        if (other && other != object && std::find(neighbours.begin(), neighbours.end(), other) == neighbours.end())
            neighbours.push_back(other);
    }
}

// The networks of the party's neighbours that search the grid.
template <typename NumberOf>
void collectNeighbourNetworks(const _OBJECT* object, const std::vector<_OBJECT*>& neighbours,
                              std::vector<int16_t>& numbers, NumberOf&& numberOf)
{
    for (_OBJECT* other : neighbours) {
        if (other->sParty == object->sParty && !hasFlag(other, kAttr4Bit29))
            collectNumber(numbers, numberOf(other));
    }
}

// Step 3 of joining: the buildings on the diagonal neighbour cells of the object's grid cells.
template <typename NumberOf>
void gridSearch(_OBJECT* object, std::vector<int16_t>& numbers, NumberOf&& numberOf)
{
    if (hasFlag(object, kAttr4Bit29))
        return;
    CBuildingGrid& grid = buildingGrid();
    CMemRectBuffer& cells = grid.cells();
    if (!cells.hasCells() || grid.cellWidth <= 0 || grid.cellHeight <= 0)
        return;
    const int32_t cx = int32_t(object->fSubX) / grid.cellWidth;
    const int32_t cy = int32_t(object->fSubY) / grid.cellHeight;
    const int32_t half = kResNetGridWindow / 2;
    auto at = [&](int32_t c, int32_t r) -> _OBJECT* {
        return cells.isInside(c, r) ? gridObject(int16_t(cells.get(c, r))) : nullptr;
    };
    std::vector<_OBJECT*> neighbours;
    for (int32_t r = cy - half; r < cy + half; ++r) {
        for (int32_t c = cx - half; c < cx + half; ++c) {
            if (at(c, r) == object)
                addDiagonalNeighbours(object, c, r, at, neighbours);
        }
    }
    collectNeighbourNetworks(object, neighbours, numbers, numberOf);
}

// The host's join goes to its clients with what it found (the objects in reach and the networks
// met): a client's view of moving units may differ, so it takes these instead of searching itself.
void mirrorJoin(const _OBJECT& object, int16_t number, std::span<_OBJECT* const> inReach,
                const std::vector<int16_t>& numbers)
{
    NetMsg<NETMSG_NW_ADDOBJECT> msg{int16_t(object.fSubX), int16_t(object.fSubY), object.sParty, number,
                                    int16_t(inReach.size()), {}};
    for (const _OBJECT* other : inReach)
        msg.numbers.items.push_back(other->sHostObjNr);
    msg.numbers.items.insert(msg.numbers.items.end(), numbers.begin(), numbers.end());
    writeHostObjectMessage(object, msg);
}

// Adds the object to a member list. An entry of its number whose object is gone (deleted without
// leaving the network) holds that number's place: the new object takes it, as it would in a list
// made again without the gone entry (a loaded game's).
void addToMembers(CObjectVector& members, _OBJECT* object)
{
    for (const _REFOBJ& ref : members.entries()) {
        if (ref.sObjNr != object->sObjNr)
            continue;
        if (ref.lUniqueId == object->lUniqueId)
            return;
        members.remove(object);  // erases the gone entry
        break;
    }
    members.add(object);
}

}  // namespace

bool isMainStoreType(int16_t type)
{
    return typeLong(type, kColMainStore) != 0;
}

bool takesPartInResNetworks(const _OBJECT* object)
{
    if (!object)
        return false;
    return typeLong(object->sGroup, kColResNetMember) != 0 || (object->sGroup == 1 && object->sState == 1);
}

// ---- CResNetwork -------------------------------------------------------------------------------

CResNetwork::~CResNetwork()
{
    for (const _REFOBJ& ref : members.entries()) {
        _OBJECT* object = getRefObject(ref);
        if (object && object->sResNetIndex == sNr)
            object->sResNetIndex = -1;
    }
}

void CResNetwork::addMember(_OBJECT* object)
{
    if (!object)
        return;
    addToMembers(members, object);
    object->sResNetIndex = sNr;
    if (isMainStoreType(object->sGroup))
        if (_PARTY* party = partyRecord(sParty))
            party->sMainNetwork = sNr;
}

void CResNetwork::removeMember(_OBJECT* object)
{
    if (!object)
        return;
    if (object->sResNetIndex == sNr)
        object->sResNetIndex = -1;
    members.remove(object);
    if (isMainStoreType(object->sGroup))
        if (_PARTY* party = partyRecord(sParty))
            party->sMainNetwork = -1;
}

int32_t CResNetwork::getCapacity() const
{
    int32_t capacity = 0;
    for (const _REFOBJ& ref : members.entries()) {
        const _OBJECT* object = getRefObject(ref);
        if (object && do_obj_isSelectable(object))
            capacity += typeLong(object->sGroup, kColStorage);
    }
    return capacity;
}

int32_t CResNetwork::getSupplyPoints() const
{
    int32_t points = 0;
    for (const _REFOBJ& ref : members.entries()) {
        const _OBJECT* object = getRefObject(ref);
        if (object && do_obj_isSelectable(object))
            points += typeLong(object->sGroup, kColSupplyPoints, 1);
    }
    return points;
}

void CResNetwork::mergeInto(CResNetwork& target)
{
    for (const _REFOBJ& ref : members.entries()) {
        if (_OBJECT* object = getRefObject(ref)) {
            object->sResNetIndex = target.sNr;
            addToMembers(target.members, object);
        }
    }
    if (_PARTY* party = partyRecord(sParty); party && party->sMainNetwork == sNr)
        party->sMainNetwork = target.sNr;
    target.addCapped(stock);
}

void CResNetwork::addCapped(const _PRICE& amount)
{
    _PRICE rest = amount;
    _PRICE::addUpTo(stock, rest, getCapacity());
}

void CResNetwork::addWithOverflow(_PRICE& amount)
{
    _PRICE::addUpTo(stock, amount, getCapacity());
}

_PRICE CResNetwork::getFillRatio() const
{
    return _PRICE::divided(stock, float(getCapacity()));
}

bool CResNetwork::isConsistent() const
{
    for (const _REFOBJ& ref : members.entries()) {
        const _OBJECT* object = getRefObject(ref);
        if (object && object->sResNetIndex != sNr)
            return false;
    }
    return true;
}

// ---- CResNetworks ------------------------------------------------------------------------------

CResNetworks::~CResNetworks()
{
    // The list goes with its world: the members' records may be gone already.
    for (auto& network : m_list)
        if (network)
            network->members.clear();
}

CResNetwork* CResNetworks::network(int32_t number) const
{
    if (number < 0 || number >= int32_t(m_list.size()))
        return nullptr;
    return m_list[size_t(number)].get();
}

CResNetwork* CResNetworks::create(int16_t party)
{
    size_t slot = 0;
    while (slot < m_list.size() && m_list[slot])
        ++slot;
    if (slot == m_list.size())
        m_list.emplace_back();
    m_list[slot] = std::make_unique<CResNetwork>();
    m_list[slot]->sNr = int16_t(slot);
    m_list[slot]->sParty = party;
    return m_list[slot].get();
}

void CResNetworks::erase(int32_t number)
{
    if (network(number))
        m_list[size_t(number)].reset();
}

bool CResNetworks::place(std::unique_ptr<CResNetwork> network)
{
    if (!network || network->sNr < 0 || network->sNr >= kMaxResNetworks)
        return false;
    const size_t slot = size_t(network->sNr);
    if (slot >= m_list.size())
        m_list.resize(slot + 1);
    m_list[slot] = std::move(network);
    return true;
}

CResNetwork* CResNetworks::firstOfParty(int16_t party) const
{
    for (const auto& network : m_list)
        if (network && network->sParty == party)
            return network.get();
    return nullptr;
}

CResNetwork* CResNetworks::mainOfParty(int16_t party) const
{
    const _PARTY* record = partyRecord(party);
    return record ? network(record->sMainNetwork) : nullptr;
}

void CResNetworks::announceParty(int16_t party) const
{
    netmsgNwUpdateByKey(party);
}

std::string CResNetworks::logText(int32_t number) const
{
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, " -> i:%d: ", int(number));
    text += line;
    const CResNetwork* found = network(number);
    if (!found)
        return text + "null\n";
    const _PRICE& s = found->stock;
    std::snprintf(line, sizeof line, "no:%d (%.2f,%.2f,%.2f,%.2f) sP:%d,", int(found->sNr), double(s.fBlue),
                  double(s.fGreen), double(s.fYellow), double(s.fRed), int(found->sParty));
    text += line;
    text += " objs(objnr): ";
    for (const _REFOBJ& ref : found->members.entries()) {
        if (!getRefObjectValid(ref))
            continue;
        std::snprintf(line, sizeof line, "%d,", int(ref.sObjNr));
        text += line;
    }
    return text + "\n";
}

std::string CResNetworks::logText() const
{
    std::string text;
    for (int32_t i = 0; i < size(); ++i)
        text += logText(i);
    return text;
}

void CResNetworks::logNetworks() const
{
    if (!isHost() || gameShell().netLogMode() == 0)
        return;
    gameShell().netLog(logText().c_str());
}

int16_t CResNetworks::nextNumber() const
{
    size_t slot = 0;
    while (slot < m_list.size() && m_list[slot])
        ++slot;
    return int16_t(slot);
}

CResNetwork* CResNetworks::join(_OBJECT* object, int16_t party, int16_t number, const std::vector<_OBJECT*>& inReach,
                                const std::vector<int16_t>& merged)
{
    if (number >= 0 && network(number))
        return nullptr;
    unlink(object);
    if (!inReach.empty()) {
        CObjectVector* links = linksOf(object, true);
        for (_OBJECT* other : inReach) {
            links->add(other);
            linksOf(other, true)->add(object);
        }
    }
    CResNetwork* fresh = nullptr;
    if (number < 0) {
        fresh = create(party);
    } else {
        if (size_t(number) >= m_list.size())
            m_list.resize(size_t(number) + 1);
        m_list[size_t(number)] = std::make_unique<CResNetwork>();
        fresh = m_list[size_t(number)].get();
        fresh->sNr = number;
        fresh->sParty = party;
    }
    fresh->addMember(object);
    for (int16_t taken : merged) {
        CResNetwork* old = network(taken);
        if (!old || old == fresh)
            continue;
        old->mergeInto(*fresh);
        erase(taken);
    }
    return fresh;
}

void CResNetworks::addObject(_OBJECT* object)
{
    if (!object || objectsOnClient())
        return;
    ++m_depth;
    const std::vector<_OBJECT*> inReach = reachSearch(object);
    std::vector<int16_t> numbers;
    for (const _OBJECT* other : inReach)
        collectNumber(numbers, other->sResNetIndex);
    gridSearch(object, numbers, currentNumber);
    std::erase_if(numbers, [this](int16_t n) { return network(n) == nullptr; });
    const int16_t number = nextNumber();
    if (isHost())
        mirrorJoin(*object, number, inReach, numbers);
    join(object, object->sParty, -1, inReach, numbers);
    --m_depth;
    logNetworks();
    if (m_depth == 0)
        announceParty(object->sParty);
}

std::vector<_REFOBJ> CResNetworks::takeOut(_OBJECT* object, CResNetwork& old)
{
    const int16_t number = old.sNr;
    _PARTY* record = partyRecord(old.sParty);
    old.removeMember(object);
    unlink(object);
    std::vector<_REFOBJ> former = old.members.entries();
    erase(number);
    if (record && record->sMainNetwork == number)
        record->sMainNetwork = -1;
    return former;
}

// ---- A removal's members joining again ---------------------------------------------------------
//
// A removal rebuilds the network from its other members, each joining again in member-list order:
// each join makes a fresh network that takes in the networks found around the member. Run join by
// join, every fresh network moves in all members found so far and sums their capacity, and each
// member searches every object and its whole grid window: the cost grows with the square of the
// network and more. Here the joins run as they always do (the same network numbers, messages,
// links, stocks and main networks, in the same order) while the member lists wait: a network keeps
// its members as a chain that a merge appends in one step, a member's network is found through the
// merges, and a network's capacity is the sum of its members' storage as they come. The lists and
// the members' numbers are written once at the end. The reach search looks only in the buckets
// around the member, and the grid search reads the member's own cells from one pass over the grid.
namespace {

// The list's own slot operations the rejoining needs: a network that stood before goes, a network
// made in the run is put at its number.
struct ResNetSlots {
    std::function<void(int32_t number)> erase;
    std::function<void(std::unique_ptr<CResNetwork> network)> put;
};

class CResNetRejoin {
public:
    CResNetRejoin(CResNetworks& networks, ResNetSlots slots) : m_networks(networks), m_slots(std::move(slots)) {}

    // Whether the chains stand for the table: every network lists only objects that name it (so no
    // object is in two), the members to join are in none, and no network log is written between
    // the joins.
    bool applies(const std::vector<_OBJECT*>& members) const
    {
        if (isHost() && gameShell().netLogMode() != 0)
            return false;
        for (const _OBJECT* member : members)
            if (member->sResNetIndex != -1 || !isObjectNumber(member->sObjNr))
                return false;
        return m_networks.checkAll();
    }

    void run(const std::vector<_OBJECT*>& members)
    {
        m_members = &members;
        m_memberIndex.assign(size_t(kObjectNumbers), -1);
        for (size_t i = 0; i < members.size(); ++i)
            m_memberIndex[size_t(members[i]->sObjNr)] = int32_t(i);
        m_netOfObject.assign(size_t(kObjectNumbers), -1);
        m_netOfSlot.assign(size_t(m_networks.size()), -1);
        m_slotUsed.assign(size_t(m_networks.size()), 0);
        for (int32_t slot = 0; slot < m_networks.size(); ++slot)
            m_slotUsed[size_t(slot)] = m_networks.network(slot) != nullptr;
        m_listSize = m_networks.size();
        m_hasLinks.assign(members.size(), 0);
        for (size_t i = 0; i < members.size(); ++i)
            m_hasLinks[i] = linksOf(members[i], false) != nullptr;
        m_reachStart.assign(members.size() + 1, 0);
        m_nets.reserve(members.size() * 2);
        m_items.reserve(members.size());
        m_next.reserve(members.size());
        fillBuckets();
        fillOwnCells(members);
        for (size_t i = 0; i < members.size(); ++i)
            join(members[i], i);
        finish();
        finishLinks();
    }

private:
    struct Candidate {
        _OBJECT* object;
        float x;
        float y;
        int16_t party;
    };
    // A network made or taken in during the run; parent -1 while it stands. One made in the run
    // stands in the list only from the end of the run on: until then it is its slot, party and stock
    // here.
    struct Net {
        int16_t slot = -1;
        bool made = false;
        int16_t party = 0;
        _PRICE stock;
        int32_t parent = -1;
        int32_t head = -1;
        int32_t tail = -1;
        // The storage of the members by party: a member adds it to the capacity while the network
        // is its party's main network (do_obj_isSelectable); one of no party record adds nothing.
        std::array<int32_t, kPartyRecordCount> storage{};
    };

    static constexpr uint32_t kNoSearch = kAttr4Bit28 | kAttr4Bit29;
    // Bucket side: a little over the reach, so that what lies in reach is in a neighbouring bucket
    // whatever the rounding of the distance.
    static constexpr double kBucketSide = double(kResNetReach) + 16.0;

    static int64_t bucketOf(float v)
    {
        return int64_t(std::clamp(std::floor(double(v) / kBucketSide), -1.0e9, 1.0e9));
    }
    // The storage the object adds to the capacity of its party's main network: what
    // do_obj_isSelectable lets count, but for the network it answers for every member.
    static int32_t storageOf(_OBJECT* object)
    {
        const int16_t number = object->sResNetIndex;
        object->sResNetIndex = -1;
        const bool selectable = do_obj_isSelectable(object);
        object->sResNetIndex = number;
        return selectable ? typeLong(object->sGroup, kColStorage) : 0;
    }
    static void addStorage(std::array<int32_t, kPartyRecordCount>& storage, int16_t party, int32_t amount)
    {
        if (partyRecord(party))
            storage[size_t(party)] += amount;
    }
    // getCapacity of the network in the slot with these members.
    static int32_t capacityOf(const Net& net)
    {
        int32_t capacity = 0;
        for (int32_t party = 0; party < kPartyRecordCount; ++party) {
            const _PARTY* record = partyRecord(party);
            if (record && record->sMainNetwork != -1 && record->sMainNetwork == net.slot)
                capacity += net.storage[size_t(party)];
        }
        return capacity;
    }

    // The standing net a net went into; the nets passed on the way then point at it directly.
    int32_t find(int32_t net)
    {
        int32_t root = net;
        while (m_nets[size_t(root)].parent >= 0)
            root = m_nets[size_t(root)].parent;
        while (m_nets[size_t(net)].parent >= 0) {
            const int32_t up = m_nets[size_t(net)].parent;
            m_nets[size_t(net)].parent = root;
            net = up;
        }
        return root;
    }
    // The member's place in the joining order; -1 for an object that does not join again.
    int32_t memberRank(const _OBJECT* object) const
    {
        if (!object || !isObjectNumber(object->sObjNr))
            return -1;
        const int32_t index = m_memberIndex[size_t(object->sObjNr)];
        return index >= 0 && (*m_members)[size_t(index)] == object ? index : -1;
    }
    int16_t numberOf(const _OBJECT* object)
    {
        const int32_t net = isObjectNumber(object->sObjNr) ? m_netOfObject[size_t(object->sObjNr)] : -1;
        return net < 0 ? object->sResNetIndex : m_nets[size_t(find(net))].slot;
    }
    // CResNetworks::nextNumber.
    int16_t nextFree() const
    {
        size_t slot = 0;
        while (slot < m_slotUsed.size() && m_slotUsed[slot])
            ++slot;
        return int16_t(slot);
    }
    // CResNetworks::create: the first empty slot, or one appended.
    int32_t createNet(int16_t party)
    {
        const int16_t slot = nextFree();
        if (size_t(slot) == m_slotUsed.size())
            m_slotUsed.push_back(0);
        m_slotUsed[size_t(slot)] = 1;
        m_listSize = std::max(m_listSize, int32_t(slot) + 1);
        const int32_t net = makeNet(slot);
        m_nets[size_t(net)].made = true;
        m_nets[size_t(net)].party = party;
        return net;
    }
    int32_t makeNet(int16_t slot)
    {
        Net fresh;
        fresh.slot = slot;
        m_nets.push_back(std::move(fresh));
        if (size_t(slot) >= m_netOfSlot.size())
            m_netOfSlot.resize(size_t(slot) + 1, -1);
        m_netOfSlot[size_t(slot)] = int32_t(m_nets.size()) - 1;
        return int32_t(m_nets.size()) - 1;
    }
    void append(int32_t net, _OBJECT* object)
    {
        m_items.push_back(object);
        m_next.push_back(-1);
        const auto item = int32_t(m_items.size()) - 1;
        Net& entry = m_nets[size_t(net)];
        if (entry.tail < 0)
            entry.head = item;
        else
            m_next[size_t(entry.tail)] = item;
        entry.tail = item;
        addStorage(entry.storage, object->sParty, storageOf(object));
        m_netOfObject[size_t(object->sObjNr)] = net;
    }
    // The chain of a network in the slot: one made in the run, or one that stood before, taken
    // with its live members.
    int32_t netAt(int16_t slot, const CResNetwork& network)
    {
        if (size_t(slot) < m_netOfSlot.size() && m_netOfSlot[size_t(slot)] >= 0)
            return m_netOfSlot[size_t(slot)];
        const int32_t net = makeNet(slot);
        m_nets[size_t(net)].party = network.sParty;
        m_nets[size_t(net)].stock = network.stock;
        for (const _REFOBJ& ref : network.members.entries())
            if (_OBJECT* object = getRefObject(ref))
                append(net, object);
        return net;
    }

    // What the reach search may find (live members of the networks that search), in the order of
    // the object list as reachSearch walks it, with their places copied out, filed in square
    // buckets a little wider than the reach: what lies in reach of a point is in its bucket or a
    // neighbouring one, whatever the rounding of the distance.
    void fillBuckets()
    {
        forEachObjectPtr(&objectWorld().mainUsed, [&](_OBJECT* other) {
            if (isLive(other) && !hasFlag(other, kNoSearch) && takesPartInResNetworks(other) &&
                std::isfinite(other->fSubX) && std::isfinite(other->fSubY))
                m_candidates.push_back({other, other->fSubX, other->fSubY, other->sParty});
            return 0;
        });
        m_found.assign((m_candidates.size() + 63) / 64, 0);
        if (m_candidates.empty())
            return;
        int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
        for (const Candidate& c : m_candidates) {
            x0 = std::min(x0, bucketOf(c.x));
            x1 = std::max(x1, bucketOf(c.x));
            y0 = std::min(y0, bucketOf(c.y));
            y1 = std::max(y1, bucketOf(c.y));
        }
        // Places far outside any map leave the candidates in one list that every search reads.
        if (x1 - x0 >= 4096 || y1 - y0 >= 4096)
            return;
        m_bucketX0 = x0;
        m_bucketY0 = y0;
        m_bucketColumns = x1 - x0 + 1;
        m_bucketRows = y1 - y0 + 1;
        m_bucketStart.assign(size_t(m_bucketColumns * m_bucketRows + 1), 0);
        for (const Candidate& c : m_candidates)
            ++m_bucketStart[size_t(bucketIndex(c)) + 1];
        for (size_t i = 1; i < m_bucketStart.size(); ++i)
            m_bucketStart[i] += m_bucketStart[i - 1];
        std::vector<int32_t> fill(m_bucketStart.begin(), m_bucketStart.end() - 1);
        m_bucketed.resize(m_candidates.size());
        for (size_t i = 0; i < m_candidates.size(); ++i)
            m_bucketed[size_t(fill[size_t(bucketIndex(m_candidates[i]))]++)] = int32_t(i);
    }
    int64_t bucketIndex(const Candidate& c) const
    {
        return (bucketOf(c.y) - m_bucketY0) * m_bucketColumns + (bucketOf(c.x) - m_bucketX0);
    }
    void reachIn(const _OBJECT* object, float x, float y, int32_t from, int32_t to)
    {
        const float reach2 = kResNetReach * kResNetReach;
        for (int32_t k = from; k < to; ++k) {
            const int32_t index = m_bucketStart.empty() ? k : m_bucketed[size_t(k)];
            const Candidate& other = m_candidates[size_t(index)];
            if (other.object == object || other.party != object->sParty)
                continue;
            const float dx = other.x - x, dy = other.y - y;
            if (dx * dx + dy * dy <= reach2) {
                m_found[size_t(index) >> 6] |= uint64_t(1) << (index & 63);
                m_foundLow = std::min(m_foundLow, index >> 6);
                m_foundHigh = std::max(m_foundHigh, index >> 6);
            }
        }
    }
    // reachSearch: the party's members that search, within reach, in object-list order; appended
    // to m_reachFlat.
    void reach(_OBJECT* object)
    {
        if (hasFlag(object, kNoSearch) || !takesPartInResNetworks(object))
            return;
        const float x = object->fSubX, y = object->fSubY;
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        m_foundLow = INT32_MAX;
        m_foundHigh = -1;
        if (m_bucketStart.empty()) {
            reachIn(object, x, y, 0, int32_t(m_candidates.size()));
        } else {
            const int64_t bx = bucketOf(x) - m_bucketX0, by = bucketOf(y) - m_bucketY0;
            const int64_t c0 = std::max<int64_t>(bx - 1, 0), c1 = std::min<int64_t>(bx + 1, m_bucketColumns - 1);
            for (int64_t r = std::max<int64_t>(by - 1, 0); r <= std::min<int64_t>(by + 1, m_bucketRows - 1); ++r) {
                if (c0 <= c1)
                    reachIn(object, x, y, m_bucketStart[size_t(r * m_bucketColumns + c0)],
                            m_bucketStart[size_t(r * m_bucketColumns + c1 + 1)]);
            }
        }
        // The candidates found, in object-list order (their order in m_candidates).
        for (int32_t word = m_foundLow; word <= m_foundHigh; ++word) {
            for (uint64_t bits = m_found[size_t(word)]; bits != 0; bits &= bits - 1)
                m_reachFlat.push_back(m_candidates[size_t(word) * 64 + size_t(std::countr_zero(bits))].object);
            m_found[size_t(word)] = 0;
        }
    }
    // What the member found in reach.
    std::span<_OBJECT* const> reached(size_t index) const
    {
        return {m_reachFlat.data() + m_reachStart[index], size_t(m_reachStart[index + 1] - m_reachStart[index])};
    }

    // The grid cells holding each member within its window, row after row, from one pass over the
    // rectangle of all windows; left to the grid search alone when that rectangle is larger than
    // the windows together.
    void fillOwnCells(const std::vector<_OBJECT*>& members)
    {
        CBuildingGrid* grid = &buildingGrid();
        CMemRectBuffer& cells = grid->cells();
        if (!cells.hasCells() || cells.getCellSize() != 2 || grid->cellWidth <= 0 || grid->cellHeight <= 0)
            return;
        const int32_t half = kResNetGridWindow / 2;
        int64_t c0 = INT64_MAX, r0 = INT64_MAX, c1 = INT64_MIN, r1 = INT64_MIN;
        for (size_t i = 0; i < members.size(); ++i) {
            const _OBJECT* member = members[i];
            if (hasFlag(member, kAttr4Bit29))
                continue;
            const int32_t cx = int32_t(member->fSubX) / grid->cellWidth;
            const int32_t cy = int32_t(member->fSubY) / grid->cellHeight;
            c0 = std::min<int64_t>(c0, cx - half);
            c1 = std::max<int64_t>(c1, cx + half);
            r0 = std::min<int64_t>(r0, cy - half);
            r1 = std::max<int64_t>(r1, cy + half);
        }
        c0 = std::max<int64_t>(c0, 0);
        r0 = std::max<int64_t>(r0, 0);
        c1 = std::min<int64_t>(c1, cells.getWidth());
        r1 = std::min<int64_t>(r1, cells.getHeight());
        const int64_t window = int64_t(kResNetGridWindow) * kResNetGridWindow;
        if (c0 >= c1 || r0 >= r1 || (c1 - c0) * (r1 - r0) > window * int64_t(members.size()))
            return;
        m_ownCells.assign(members.size(), {});
        const auto* row = static_cast<const uint16_t*>(cells.getCells());
        const int64_t width = cells.getWidth();
        int16_t lastNumber = -1;
        _OBJECT* lastObject = nullptr;
        for (int64_t r = r0; r < r1; ++r) {
            for (int64_t c = c0; c < c1; ++c) {
                const auto number = int16_t(row[r * width + c]);
                if (number < 0)
                    continue;
                if (number != lastNumber) {
                    lastNumber = number;
                    lastObject = gridObject(number);
                }
                const int32_t index = memberRank(lastObject);
                if (index >= 0 && !hasFlag(lastObject, kAttr4Bit29))
                    m_ownCells[size_t(index)].push_back({int32_t(c), int32_t(r)});
            }
        }
        m_cellsKnown = true;
    }
    void searchGrid(_OBJECT* object, size_t index, std::vector<int16_t>& numbers)
    {
        const auto numberOfOther = [this](const _OBJECT* other) { return numberOf(other); };
        if (!m_cellsKnown) {
            gridSearch(object, numbers, numberOfOther);
            return;
        }
        if (hasFlag(object, kAttr4Bit29))
            return;
        CBuildingGrid& grid = buildingGrid();
        CMemRectBuffer& cells = grid.cells();
        const int32_t cx = int32_t(object->fSubX) / grid.cellWidth;
        const int32_t cy = int32_t(object->fSubY) / grid.cellHeight;
        const int32_t half = kResNetGridWindow / 2;
        auto at = [&](int32_t c, int32_t r) -> _OBJECT* {
            return cells.isInside(c, r) ? gridObject(int16_t(cells.get(c, r))) : nullptr;
        };
        std::vector<_OBJECT*> neighbours;
        for (const auto& [c, r] : m_ownCells[index]) {
            if (c >= cx - half && c < cx + half && r >= cy - half && r < cy + half)
                addDiagonalNeighbours(object, c, r, at, neighbours);
        }
        collectNeighbourNetworks(object, neighbours, numbers, numberOfOther);
    }

    // addObject's join of the member, its member list left to finish.
    void join(_OBJECT* object, size_t index)
    {
        m_reachStart[index] = int32_t(m_reachFlat.size());
        reach(object);
        m_reachStart[index + 1] = int32_t(m_reachFlat.size());
        const std::span<_OBJECT* const> inReach = reached(index);
        std::vector<int16_t>& numbers = m_numbers;
        numbers.clear();
        for (const _OBJECT* other : inReach)
            collectNumber(numbers, numberOf(other));
        searchGrid(object, index, numbers);
        std::erase_if(numbers, [this](int16_t n) { return n < 0 || size_t(n) >= m_slotUsed.size() || !m_slotUsed[size_t(n)]; });
        const int16_t number = nextFree();
        if (isHost())
            mirrorJoin(*object, number, inReach, numbers);
        // CResNetworks::join with number -1. Its links: the object leaves the sets it is in and
        // links with what is in reach; the sets of objects that do not join again change here, the
        // members' own sets at the end (finishLinks), the sets made in the same order as here.
        if (CObjectVector* links = m_hasLinks[index] ? linksOf(object, false) : nullptr) {
            for (const _REFOBJ& ref : links->entries()) {
                // Members are passed over without resolving the entry.
                const int32_t rank = isObjectNumber(ref.sObjNr) ? m_memberIndex[size_t(ref.sObjNr)] : -1;
                if (rank >= 0 && (*m_members)[size_t(rank)]->lUniqueId == ref.lUniqueId)
                    continue;
                _OBJECT* other = getRefObject(ref);
                if (other && memberRank(other) < 0)
                    if (CObjectVector* theirs = linksOf(other, false))
                        theirs->remove(object);
            }
        }
        if (!inReach.empty()) {
            ensureLinks(object, index);
            for (_OBJECT* other : inReach) {
                const int32_t rank = memberRank(other);
                if (rank < 0) {
                    linksOf(other, true)->add(object);
                } else {
                    ensureLinks(other, size_t(rank));
                    if (size_t(rank) < index)
                        m_joinedLater.emplace_back(rank, object);
                }
            }
        }
        const int32_t net = createNet(object->sParty);
        const int16_t slot = m_nets[size_t(net)].slot;
        // CResNetwork::addMember.
        append(net, object);
        object->sResNetIndex = slot;
        if (isMainStoreType(object->sGroup))
            if (_PARTY* party = partyRecord(object->sParty))
                party->sMainNetwork = slot;
        for (const int16_t taken : numbers) {
            if (taken == slot || size_t(taken) >= m_slotUsed.size() || !m_slotUsed[size_t(taken)])
                continue;
            // CResNetwork::mergeInto: the members move, the main network follows, the stock is
            // poured in up to the capacity with the members.
            int32_t from = size_t(taken) < m_netOfSlot.size() ? m_netOfSlot[size_t(taken)] : -1;
            if (from < 0) {
                const CResNetwork* old = m_networks.network(taken);
                if (!old)
                    continue;
                from = netAt(taken, *old);
            }
            Net& target = m_nets[size_t(net)];
            Net& source = m_nets[size_t(from)];
            if (source.head >= 0) {
                if (target.tail < 0)
                    target.head = source.head;
                else
                    m_next[size_t(target.tail)] = source.head;
                target.tail = source.tail;
            }
            for (size_t party = 0; party < target.storage.size(); ++party)
                target.storage[party] += source.storage[party];
            source.parent = net;
            if (_PARTY* party = partyRecord(source.party); party && party->sMainNetwork == taken)
                party->sMainNetwork = slot;
            _PRICE rest = source.stock;
            _PRICE::addUpTo(target.stock, rest, capacityOf(target));
            m_netOfSlot[size_t(taken)] = -1;
            m_slotUsed[size_t(taken)] = 0;
            if (!source.made)
                m_slots.erase(taken);
        }
    }
    // The member's link set made where the join makes it, if it has none yet.
    void ensureLinks(_OBJECT* member, size_t index)
    {
        if (!m_hasLinks[index]) {
            linksOf(member, true);
            m_hasLinks[index] = 1;
        }
    }

    // The networks made in the run that stand go into the list with their member lists, the members
    // get their numbers; the list is as long as the slots the run made.
    void finish()
    {
        if (m_listSize > m_networks.size())
            m_networks.setSize(m_listSize);
        for (size_t net = 0; net < m_nets.size(); ++net) {
            const Net& entry = m_nets[net];
            if (!entry.made || entry.parent >= 0 || size_t(entry.slot) >= m_netOfSlot.size() ||
                m_netOfSlot[size_t(entry.slot)] != int32_t(net))
                continue;
            auto network = std::make_unique<CResNetwork>();
            network->sNr = entry.slot;
            network->sParty = entry.party;
            network->stock = entry.stock;
            for (int32_t item = entry.head; item >= 0; item = m_next[size_t(item)]) {
                _OBJECT* object = m_items[size_t(item)];
                network->members.add(object);
                object->sResNetIndex = entry.slot;
            }
            m_slots.put(std::move(network));
        }
    }

    // A member's link set as the joins one after another leave it: emptied at its own join, it
    // takes what the member found; each member that joins later takes its entry out of the set
    // and, when it finds this member, puts it back at the end.
    void finishLinks()
    {
        // The later members by the member they found, in joining order.
        std::vector<int32_t> laterStart(m_members->size() + 1, 0);
        for (const auto& [rank, later] : m_joinedLater)
            ++laterStart[size_t(rank) + 1];
        for (size_t i = 1; i < laterStart.size(); ++i)
            laterStart[i] += laterStart[i - 1];
        std::vector<_OBJECT*> laterOf(m_joinedLater.size());
        std::vector<int32_t> fill(laterStart.begin(), laterStart.end() - 1);
        for (const auto& [rank, later] : m_joinedLater)
            laterOf[size_t(fill[size_t(rank)]++)] = later;
        for (size_t index = 0; index < m_members->size(); ++index) {
            CObjectVector* links = linksOf((*m_members)[index], false);
            if (!links)
                continue;
            links->clear();
            for (_OBJECT* other : reached(index)) {
                const int32_t rank = memberRank(other);
                if (rank < 0 || size_t(rank) < index)
                    links->add(other);
            }
            for (int32_t k = laterStart[index]; k < laterStart[index + 1]; ++k)
                links->add(laterOf[size_t(k)]);
        }
    }

    CResNetworks& m_networks;
    ResNetSlots m_slots;
    const std::vector<_OBJECT*>* m_members = nullptr;
    std::vector<int32_t> m_memberIndex;                  // by object number: the place in m_members
    std::vector<_OBJECT*> m_reachFlat;                    // what the members found in reach, one after another
    std::vector<int32_t> m_reachStart;                    // by member: its first entry in m_reachFlat
    std::vector<std::pair<int32_t, _OBJECT*>> m_joinedLater;  // (member, a later member that found it)
    std::vector<int16_t> m_numbers;
    std::vector<Net> m_nets;
    std::vector<int32_t> m_netOfObject;  // by object number: the net the object joined or came with
    std::vector<int32_t> m_netOfSlot;    // by slot: the net standing there, -1 for none made here
    std::vector<char> m_slotUsed;        // by slot: whether a network stands there now
    int32_t m_listSize = 0;              // the length of the list at the end
    std::vector<char> m_hasLinks;        // by member: whether it has a link set
    std::vector<_OBJECT*> m_items;       // the chains' objects
    std::vector<int32_t> m_next;         // the next item in its chain
    std::vector<Candidate> m_candidates;  // what the reach search may find, in object-list order
    std::vector<int32_t> m_bucketStart;   // by bucket, row after row: its first entry in m_bucketed
    std::vector<int32_t> m_bucketed;      // candidate indexes by bucket, ascending in each
    int64_t m_bucketX0 = 0;
    int64_t m_bucketY0 = 0;
    int64_t m_bucketColumns = 0;
    int64_t m_bucketRows = 0;
    std::vector<uint64_t> m_found;  // bits of the candidates a search found
    int32_t m_foundLow = 0;
    int32_t m_foundHigh = -1;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> m_ownCells;
    bool m_cellsKnown = false;
};

}  // namespace

void CResNetworks::removeObject(_OBJECT* object)
{
    if (!object || objectsOnClient())
        return;
    CResNetwork* old = network(object->sResNetIndex);
    if (!old)
        return;
    writeHostObjectMessage(*object, NetMsg<NETMSG_NW_DELETEOBJECT>{});
    ++m_depth;
    const int16_t party = old->sParty;
    _PARTY* record = partyRecord(party);
    const bool wasMain = record && record->sMainNetwork == old->sNr;
    const _PRICE mainStock = old->stock;
    std::vector<_OBJECT*> members;
    for (const _REFOBJ& ref : takeOut(object, *old))
        if (_OBJECT* member = getRefObject(ref))
            members.push_back(member);
    CResNetRejoin batch(*this, {[this](int32_t n) { erase(n); },
                                [this](std::unique_ptr<CResNetwork> network) {
                                    const auto slot = size_t(network->sNr);
                                    if (slot >= m_list.size())
                                        m_list.resize(slot + 1);
                                    m_list[slot] = std::move(network);
                                }});
    if (batch.applies(members)) {
        batch.run(members);
    } else {
        // Each member joins again with an empty stock: the share a removal passes is zero.
        for (_OBJECT* member : members)
            addObject(member);
    }
    if (wasMain) {
        if (CResNetwork* main = mainOfParty(party)) {
            _PRICE rest = mainStock;
            _PRICE::addUpTo(main->stock, rest, main->getCapacity());
        }
    }
    --m_depth;
    logNetworks();
    if (m_depth == 0)
        announceParty(party);
}

bool CResNetworks::applyJoin(_OBJECT* object, int16_t party, int16_t number, const std::vector<_OBJECT*>& inReach,
                             const std::vector<int16_t>& merged)
{
    if (!object || number < 0 || network(number))
        return false;
    for (int16_t taken : merged)
        if (!network(taken))
            return false;
    return join(object, party, number, inReach, merged) != nullptr;
}

bool CResNetworks::applyTakeOut(_OBJECT* object)
{
    CResNetwork* old = object ? network(object->sResNetIndex) : nullptr;
    if (!old)
        return false;
    takeOut(object, *old);
    return true;
}

_PRICE CResNetworks::getPriceOfParty(int16_t party) const
{
    _PRICE total;
    for (const auto& network : m_list)
        if (network && network->sParty == party)
            _PRICE::addAssign(network->stock, total);
    return total;
}

bool CResNetworks::addToParty(int16_t party, _PRICE& amount)
{
    CResNetwork* main = mainOfParty(party);
    if (!main)
        return false;
    _PRICE::addUpTo(main->stock, amount, main->getCapacity());
    netmsgNwUpdate(main->sNr);
    return true;
}

bool CResNetworks::payFromParty(const _PRICE& price, int16_t party)
{
    std::vector<std::pair<CResNetwork*, int32_t>> own;
    int32_t total = 0;
    for (const auto& network : m_list) {
        if (network && network->sParty == party) {
            const int32_t capacity = network->getCapacity();
            own.emplace_back(network.get(), capacity);
            total += capacity;
        }
    }
    if (total == 0 || _PRICE::fallsShort(getPriceOfParty(party), price))
        return false;
    const _PRICE share = _PRICE::divided(price, float(total));
    _PRICE rest;
    for (auto& [network, capacity] : own) {
        _PRICE charge = _PRICE::scaled(share, float(capacity));
        _PRICE::settle(charge, network->stock);
        _PRICE::addAssign(charge, rest);
    }
    if (!_PRICE::isZero(rest))
        for (auto& [network, capacity] : own)
            _PRICE::settle(rest, network->stock);
    for (auto& [network, capacity] : own)
        netmsgNwUpdate(network->sNr);
    return true;
}

int32_t CResNetworks::maxCapacityOfParty(int16_t party) const
{
    int32_t best = 0;
    for (const auto& network : m_list)
        if (network && network->sParty == party)
            best = std::max(best, network->getCapacity());
    return best;
}

void CResNetworks::deleteAll()
{
    m_list.clear();
}

bool CResNetworks::checkAll() const
{
    for (size_t i = 0; i < m_list.size(); ++i) {
        const CResNetwork* network = m_list[i].get();
        if (network && (network->sNr != int16_t(i) || !network->isConsistent()))
            return false;
    }
    return true;
}

void CResNetworks::drawDebug(const DebugLine& line, const DebugText& text) const
{
    for (const auto& network : m_list) {
        if (!network)
            continue;
        std::vector<const _OBJECT*> live;
        for (const _REFOBJ& ref : network->members.entries())
            if (const _OBJECT* object = getRefObject(ref))
                live.push_back(object);
        for (size_t i = 1; i < live.size(); ++i)
            line(live[i - 1]->fSubX, live[i - 1]->fSubY, live[i]->fSubX, live[i]->fSubY);
        for (const _OBJECT* object : live) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", int(object->sResNetIndex));
            text(object->fSubX, object->fSubY, number);
        }
    }
}

CResNetworks& resNetworks()
{
    return g_installed ? *g_installed : objectWorld().networks();
}

void setResNetworks(CResNetworks* networks)
{
    g_installed = networks;
}

bool setFirstNetworkStock(int16_t party, const _PRICE& price)
{
    CResNetwork* first = resNetworks().firstOfParty(party);
    if (!first)
        return false;
    first->stock = price;
    netmsgNwUpdate(first->sNr);
    return true;
}

void refileInResNetworks(_OBJECT* object)
{
    if (!object || object->sResNetIndex == -1 || !objectsOnHostPath())
        return;
    CResNetworks& networks = resNetworks();
    networks.removeObject(object);
    networks.addObject(object);
}

}  // namespace zq
