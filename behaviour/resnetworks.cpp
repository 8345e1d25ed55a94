// The resource networks: their stored amounts only, until the economy lands.
#include "behaviour/resnetworks.h"

#include <array>

namespace zq {

namespace {

// Holds amounts per network index and credited prices per party in file-level tables, which
// resNetworksDeleteAll resets together with the client table. Stocks are created on first write,
// while price calls on CResNetworks are only logged.
std::array<_PRICE, 9> g_credited;
constexpr int32_t kMaxNetworks = 256;
std::vector<std::unique_ptr<_PRICE>> g_stocks;

}  // namespace

void resNetworksRemoveObject(_OBJECT*) {}

void resNetworksDeleteAll()
{
    g_credited.fill(_PRICE{});
    g_stocks.clear();
    resNetworksClientTable().clear();
}

_PRICE* resNetworkStock(int32_t index)
{
    if (index < 0 || index >= int32_t(g_stocks.size()))
        return nullptr;
    // Null also for an index inside the table that was never set. The table keeps ownership, so
    // the pointer ends with resNetworksDeleteAll.
    return g_stocks[size_t(index)].get();
}

bool resNetworkSetStock(int32_t index, const _PRICE& stock)
{
    if (index < 0 || index >= kMaxNetworks)
        return false;
    // Growing leaves null gaps: setting index 5 in an empty table makes six entries, of which 0 to
    // 4 stay null.
    if (index >= int32_t(g_stocks.size()))
        g_stocks.resize(size_t(index) + 1);
    if (!g_stocks[size_t(index)])
        g_stocks[size_t(index)] = std::make_unique<_PRICE>();
    *g_stocks[size_t(index)] = stock;
    return true;
}

std::vector<std::unique_ptr<ResNetworkAmounts>>& resNetworksClientTable()
{
    static std::vector<std::unique_ptr<ResNetworkAmounts>> table;
    return table;
}

void resNetworksGetPriceOfParty(int32_t party, const _PRICE& price)
{
    // Credits add up over calls; a party outside 0 to 8 is ignored.
    if (party >= 0 && party < int32_t(g_credited.size()))
        g_credited[size_t(party)] = _PRICE::sum(g_credited[size_t(party)], price);
}

_PRICE resNetworksCredited(int32_t party)
{
    return party >= 0 && party < int32_t(g_credited.size()) ? g_credited[size_t(party)] : _PRICE{};
}

int16_t CResNetworks::getPriceOfParty(const _PRICE& price, int16_t party)
{
    // The call is kept for later reading, g_credited is not touched, and the result is 0.
    recordedPriceCalls().push_back({price, party});
    return 0;
}

std::vector<CResNetworks::PriceCall>& CResNetworks::recordedPriceCalls()
{
    static std::vector<PriceCall> calls;
    return calls;
}

void CResNetworks::addObject(_OBJECT*, bool) {}

}  // namespace zq
