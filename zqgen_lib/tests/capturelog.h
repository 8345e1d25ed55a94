/*
 * Keeps the texts passed to hook() in one list shared by the whole process; a test empties it with
 * clear(), then reads it call by call through calls() or as a single string through joined().
 */
#pragma once
// Collects what a log output hook receives, one entry per call.

#include <mutex>
#include <string>
#include <vector>

namespace zq::test {

class CapturedLog {
public:
    static std::vector<std::string>& calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void hook(const char* text)
    {
        // Appending can move the vector's buffer, so calls from several threads must take turns.
        std::lock_guard lock(mutex());
        calls().push_back(text);
    }
    static std::string joined()
    {
        std::string all;
        for (const std::string& call : calls())
            all += call;
        return all;
    }
    static void clear() { calls().clear(); }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
};

}  // namespace zq::test
