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
#include <cstdio>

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

// Step 3 of joining: the buildings on the diagonal neighbour cells of the object's grid cells.
void gridSearch(_OBJECT* object, std::vector<int16_t>& numbers)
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
            if (at(c, r) != object)
                continue;
            for (const auto& [dc, dr] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
                _OBJECT* other = at(c + dc, r + dr);
                if (other && other != object && std::find(neighbours.begin(), neighbours.end(), other) == neighbours.end())
                    neighbours.push_back(other);
            }
        }
    }
    for (_OBJECT* other : neighbours) {
        if (other->sParty == object->sParty && !hasFlag(other, kAttr4Bit29))
            collectNumber(numbers, other->sResNetIndex);
    }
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
    members.add(object);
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
            target.members.add(object);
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
    gridSearch(object, numbers);
    std::erase_if(numbers, [this](int16_t n) { return network(n) == nullptr; });
    const int16_t number = nextNumber();
    if (isHost()) {
        // What the host found goes with the join: a client's view of moving units may differ.
        NetMsg<NETMSG_NW_ADDOBJECT> msg{int16_t(object->fSubX), int16_t(object->fSubY), object->sParty, number,
                                        int16_t(inReach.size()), {}};
        for (const _OBJECT* other : inReach)
            msg.numbers.items.push_back(other->sHostObjNr);
        msg.numbers.items.insert(msg.numbers.items.end(), numbers.begin(), numbers.end());
        writeHostObjectMessage(*object, msg);
    }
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
    for (const _REFOBJ& ref : takeOut(object, *old)) {
        // Each member joins again with an empty stock: the share a removal passes is zero.
        if (_OBJECT* member = getRefObject(ref))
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
