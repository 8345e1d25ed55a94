// The resource networks: their stored amounts only, until the economy lands.
#include "behaviour/economy/resnetworks.h"

#include <array>

namespace zq {

namespace {

std::array<_PRICE, 9> g_credited;

}  // namespace

void resNetworksRemoveObject(_OBJECT*) {}

void resNetworksDeleteAll()
{
    g_credited.fill(_PRICE{});
    resNetworkTable().clear();
    resNetworksClientTable().clear();
}

std::vector<std::unique_ptr<CResNetwork>>& resNetworkTable()
{
    static std::vector<std::unique_ptr<CResNetwork>> table;
    return table;
}

_PRICE* resNetworkStock(int32_t index)
{
    auto& table = resNetworkTable();
    if (index < 0 || index >= int32_t(table.size()) || !table[size_t(index)])
        return nullptr;
    return &table[size_t(index)]->stock;
}

bool resNetworkSetStock(int32_t index, const _PRICE& stock)
{
    if (index < 0 || index >= kMaxResNetworks)
        return false;
    auto& table = resNetworkTable();
    if (index >= int32_t(table.size()))
        table.resize(size_t(index) + 1);
    if (!table[size_t(index)]) {
        table[size_t(index)] = std::make_unique<CResNetwork>();
        table[size_t(index)]->number = uint16_t(index);
    }
    table[size_t(index)]->stock = stock;
    return true;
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
