#pragma once
// The resource networks: groups of connected buildings of one party sharing one stock of the four
// resources and a capacity their members add up. Buildings join when placed next to or within
// reach of a member, a network splits when a member goes, and payments are taken from all of a
// party's networks in proportion to their capacities. The host mirrors every change; clients run
// the same joins and splits, so the numbers agree.

#include "behaviour/economy/price.h"
#include "objects/records/object.h"
#include "objects/world/objectvector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zq {

inline constexpr int32_t kMaxResNetworks = 256;
// Map units within which a joining building finds its neighbours.
inline constexpr float kResNetReach = 768.0f;
// The building-grid window searched around a joining building, in cells.
inline constexpr int32_t kResNetGridWindow = 40;

// Item-database columns of the members' types.
inline constexpr int16_t kColResNetMember = 96;
inline constexpr int16_t kColMainStore = 107;
inline constexpr int16_t kColStorage = 117;
inline constexpr int16_t kColSupplyPoints = 29;

// Whether the type row is a main store (column 107).
bool isMainStoreType(int16_t type);
// Whether the object takes part in resource networks (column 96, or type 1 in state 1).
bool takesPartInResNetworks(const _OBJECT* object);

class CResNetwork {
public:
    CResNetwork() = default;
    CResNetwork(const CResNetwork&) = delete;
    CResNetwork& operator=(const CResNetwork&) = delete;
    // Every member still naming this network gets none.
    virtual ~CResNetwork();

    void addMember(_OBJECT* object);
    void removeMember(_OBJECT* object);
    // Storage (column 117) of the active members.
    int32_t getCapacity() const;
    // Supply points (column 29 value 1) of the active members.
    int32_t getSupplyPoints() const;
    // The members go to the target with this network's stock, cut to the target's capacity.
    void mergeInto(CResNetwork& target);
    // stock += amount, each resource cut to the capacity (the excess is lost).
    void addCapped(const _PRICE& amount);
    // stock += amount; amount keeps what lies above the capacity, the stock is cut to it.
    void addWithOverflow(_PRICE& amount);
    _PRICE getFillRatio() const;
    bool isConsistent() const;

    _PRICE stock;
    int16_t sParty = 0;
    int16_t sNr = -1;
    CObjectVector members;
};

class CResNetworks {
public:
    CResNetworks() = default;
    CResNetworks(const CResNetworks&) = delete;
    CResNetworks& operator=(const CResNetworks&) = delete;
    virtual ~CResNetworks();

    // Joins the object: a fresh network takes it and every network found around it. The host
    // mirrors every join (NETMSG_NW_ADDOBJECT with what it found) and, after the outermost change,
    // the stocks of the party's networks; on a client the call changes nothing: its table follows
    // the host's messages alone (its picture of moving units may differ from the host's).
    void addObject(_OBJECT* object);
    // Takes the object out and rebuilds its network from the other members, each joining again;
    // nothing for an object outside any network. Mirrored (NETMSG_NW_DELETEOBJECT, then the joins)
    // and a no-op on a client as addObject.
    void removeObject(_OBJECT* object);
    // Client: the host's join as the host ran it: the object's new network at the number, of the
    // party, linked to the objects in reach, taking in the networks. False, nothing changed, when
    // the number is taken or a network to take in is missing (the tables have parted).
    bool applyJoin(_OBJECT* object, int16_t party, int16_t number, const std::vector<_OBJECT*>& inReach,
                   const std::vector<int16_t>& merged);
    // Client: the host's removal: the object leaves, its network goes (the host's joins of the
    // other members follow as their own messages). False when the object is in no network.
    bool applyTakeOut(_OBJECT* object);
    // The sum of the party's stocks.
    _PRICE getPriceOfParty(int16_t party) const;
    // Pours the amount into the party's main network up to its capacity; amount keeps the rest.
    // False, nothing changed, without main network.
    bool addToParty(int16_t party, _PRICE& amount);
    // Takes the price from the party's networks in proportion to their capacities; false,
    // nothing changed, without capacity or when the party cannot afford it.
    bool payFromParty(const _PRICE& price, int16_t party);
    int32_t maxCapacityOfParty(int16_t party) const;
    void deleteAll();
    bool checkAll() const;
    // The lines between the members and each member's network number, through the caller's
    // drawing (a line from one map point to another; a text at a map point).
    using DebugLine = std::function<void(float x0, float y0, float x1, float y1)>;
    using DebugText = std::function<void(float x, float y, const char* text)>;
    void drawDebug(const DebugLine& line, const DebugText& text) const;

    // The network of a number; null outside the list or for an empty slot.
    CResNetwork* network(int32_t number) const;
    int32_t size() const { return int32_t(m_list.size()); }
    // Places a network at its number (the save game's reader); false outside 0..255.
    bool place(std::unique_ptr<CResNetwork> network);
    // The list's length, empty slots added (the save game keeps trailing empty slots).
    void setSize(int32_t count) { m_list.resize(size_t(count)); }
    // The party's first network in slot order; null when it has none.
    CResNetwork* firstOfParty(int16_t party) const;
    // The party's main network; null without.
    CResNetwork* mainOfParty(int16_t party) const;
    // The network log's text of every network (" -> i:..." lines), or of one slot.
    std::string logText() const;
    std::string logText(int32_t number) const;

private:
    // Makes a network in the first empty slot, or appended.
    CResNetwork* create(int16_t party);
    void erase(int32_t number);
    void announceParty(int16_t party) const;
    void logNetworks() const;
    // The first empty slot (the number create gives next).
    int16_t nextNumber() const;
    // The join itself: a network at the number (-1: the first empty slot) takes the object and the
    // networks named; the object is linked to the objects in reach. Null when the number is taken.
    CResNetwork* join(_OBJECT* object, int16_t party, int16_t number, const std::vector<_OBJECT*>& inReach,
                      const std::vector<int16_t>& merged);
    // The removal's first half: the object leaves, its network goes; answers the former members.
    std::vector<_REFOBJ> takeOut(_OBJECT* object, CResNetwork& old);

    std::vector<std::unique_ptr<CResNetwork>> m_list;
    int32_t m_depth = 0;  // nesting of addObject and removeObject: the outermost announces
};

// The current world's networks, unless a list is installed.
CResNetworks& resNetworks();
// Installs a list (null: back to the world's). The caller keeps ownership.
void setResNetworks(CResNetworks* networks);

// The level set-up's resources: the price becomes the stock of the party's first network, which
// the host announces; false when the party has none.
bool setFirstNetworkStock(int16_t party, const _PRICE& price);
// Takes the object out and in again so that its network sees its new connection flags.
void refileInResNetworks(_OBJECT* object);

}  // namespace zq
