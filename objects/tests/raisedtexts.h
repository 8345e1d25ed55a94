#pragma once
// Test support: collects the texts raised through the library's error mechanism.

#include "zqgen_lib/diagnostics/exception.h"

#include <string>
#include <vector>

namespace zq::test {

class RaisedTexts {
public:
    RaisedTexts()
    {
        texts().clear();
        _exception::setHandler([](const _string& message, bool) { texts().push_back(message.text()); });
    }
    ~RaisedTexts() { _exception::setHandler(nullptr); }
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> collected;
        return collected;
    }
};

}  // namespace zq::test
