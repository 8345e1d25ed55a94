#pragma once
// Collects the messages raised through zq::_exception::raise while it lives.

#include <string>
#include <vector>

#include "zqgen_lib/diagnostics/exception.h"

namespace zq::test {

class RaiseCapture {
public:
    RaiseCapture()
    {
        messages().clear();
        _exception::setHandler(&handler);
    }
    ~RaiseCapture() { _exception::setHandler(nullptr); }
    RaiseCapture(const RaiseCapture&) = delete;
    RaiseCapture& operator=(const RaiseCapture&) = delete;

    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> list;
        return list;
    }

private:
    static void handler(const _string& message, bool) { messages().push_back(message.text()); }
};

// Opens a try bracket for its scope.
class TryBracket {
public:
    TryBracket() { _exception::tryOpen(); }
    ~TryBracket() { _exception::tryClose(); }
    TryBracket(const TryBracket&) = delete;
    TryBracket& operator=(const TryBracket&) = delete;
};

}  // namespace zq::test
