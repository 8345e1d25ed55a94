// The resource networks (none yet).
#include "behaviour/resnetworks.h"

#include <array>

namespace zq {

namespace {

std::array<_PRICE, 9> g_credited;

}  // namespace

void resNetworksRemoveObject(_OBJECT*) {}

void resNetworksDeleteAll()
{
    g_credited.fill(_PRICE{});
    resNetworksClientTable().clear();
}

std::vector<std::unique_ptr<ResNetworkAmounts>>& resNetworksClientTable()
{
    static std::vector<std::unique_ptr<ResNetworkAmounts>> table;
    return table;
}

void resNetworksGetPriceOfParty(int32_t party, const _PRICE& price)
{
    if (party >= 0 && party < int32_t(g_credited.size()))
        g_credited[size_t(party)] = _PRICE::sum(g_credited[size_t(party)], price);
}

_PRICE resNetworksCredited(int32_t party)
{
    return party >= 0 && party < int32_t(g_credited.size()) ? g_credited[size_t(party)] : _PRICE{};
}

int16_t CResNetworks::getPriceOfParty(const _PRICE& price, int16_t party)
{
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
