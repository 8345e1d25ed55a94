#pragma once
// Test support: object messages whose session roles the test sets and which write nothing.

#include "objects/messages/objectmessages.h"

namespace zq::test {

class FakeRoles : public IObjectMessages {
public:
    bool isHost() const override { return host; }
    bool isClient() const override { return client; }
    void announceObject(const _OBJECT&, int16_t, int16_t, int16_t, int16_t, int16_t) override {}
    void deleteObjectMessage(const _OBJECT&) override {}
    void forgetHostObject(int16_t) override {}

    bool host = false;
    bool client = false;
};

}  // namespace zq::test
