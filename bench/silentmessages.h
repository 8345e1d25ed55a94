#pragma once
// What the object benchmarks install so that nothing is announced or logged: object messages of a
// machine that is neither host nor client, and a log output that drops every line.

#include "objects/messages/objectmessages.h"

#include <cstdint>

namespace zq::bench {

inline void quiet(const char*) {}

class SilentMessages : public IObjectMessages {
public:
    bool isHost() const override { return false; }
    bool isClient() const override { return false; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}
};

}  // namespace zq::bench
