#pragma once
// The resource networks. Until the economy lands there are none: removal and deleting all do
// nothing, and prices credited to a party are summed per party.

#include "behaviour/economy/price.h"
#include "objects/records/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

void resNetworksRemoveObject(_OBJECT* object);
void resNetworksDeleteAll();
// The stored resources of the network with the index; null when there is none. Until the economy
// lands a network is only its stored amounts, made by resNetworkSetStock.
_PRICE* resNetworkStock(int32_t index);
// Makes the network of the index (0 to 255) with the stored amounts, or sets them; false outside.
bool resNetworkSetStock(int32_t index, const _PRICE& stock);
// Credits the price to the party's main resource network.
void resNetworksGetPriceOfParty(int32_t party, const _PRICE& price);
// What was credited to the party so far (0 outside 0..8).
_PRICE resNetworksCredited(int32_t party);

// One network of the table: its number, party, stored price and member objects. Until the economy
// lands networks are only made by resNetworkSetStock and the save game, and nothing merges them.
struct CResNetwork {
    uint16_t number = 0;
    uint16_t party = 0;
    _PRICE stock;
    std::vector<_REFOBJ> members;
};
inline constexpr int32_t kMaxResNetworks = 256;
// The table by index; a slot may be empty. resNetworksDeleteAll empties it.
std::vector<std::unique_ptr<CResNetwork>>& resNetworkTable();

// The amounts the host last told a client for one of its networks (green, red, blue, yellow).
struct ResNetworkAmounts {
    float amounts[4] = {0, 0, 0, 0};
};
// A client's networks by index; a slot may be empty. Until the economy lands only the amounts the
// host sends are kept.
std::vector<std::unique_ptr<ResNetworkAmounts>>& resNetworksClientTable();

// The network calls the level set-up makes. Until the economy lands, each call is recorded.
class CResNetworks {
public:
    struct PriceCall {
        _PRICE price;
        int16_t party = 0;
    };
    // Makes the price the stored resources of the party's first network; 0 on success.
    static int16_t getPriceOfParty(const _PRICE& price, int16_t party);
    static std::vector<PriceCall>& recordedPriceCalls();
    // Joins the object to the resource networks around it, telling the clients when mirror is
    // set. Until the economy lands there are no networks to join.
    static void addObject(_OBJECT* object, bool mirror);
};

}  // namespace zq
