#pragma once
// The presentation messages a client replays without changing the game state: effects at map
// points, the laser-impact visual, the in-game video table and the route-map debug copies.

#include "gfx/display/igvtable.h"

namespace zq {

class CNetMsgLayer;

// Registers their receivers with the layer's dispatcher.
void installEffectMessages(CNetMsgLayer& layer);

// The in-game video table's messages over a layer: the host writes 700 to 702 on the scheduled
// stream; the layer's session tells host from client.
class CGameIgvMessages : public IIgvMessages {
public:
    explicit CGameIgvMessages(CNetMsgLayer& layer) : m_layer(layer) {}
    bool isHost() const override;
    bool isClient() const override;
    void writeDefine(int16_t id, const std::string& fileName, int32_t value, int32_t flags, uint16_t type) override;
    void writeLoad(int16_t id) override;
    void writeStart(int16_t id) override;

private:
    CNetMsgLayer& m_layer;
};

// Installs the program layer's writers as the table's messages.
void InstallGameIgvMessages();

}  // namespace zq
