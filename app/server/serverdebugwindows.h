#pragma once
// The dedicated server's three debug windows (route map, add map, object info): tool windows that
// a menu command opens at (100, 100) and the same command closes. Each is drawn into its own
// pixel buffer, repainted every 100 ms: the maps grey while there is no route or add map, the
// object info as text on white. Numpad + and - in the object-info window inspect the next or
// previous object number (wrapping within 0 to 8191).

#include "platform/window/windowmessage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

inline constexpr int32_t kCmdRouteMapWindow = 40063;
inline constexpr int32_t kCmdAddMapWindow = 40064;
inline constexpr int32_t kCmdObjectInfoWindow = 40065;
inline constexpr int32_t kServerDebugRepaintMs = 100;
inline constexpr int32_t kServerDebugWindowX = 100;
inline constexpr int32_t kServerDebugWindowY = 100;
inline constexpr uint32_t kServerDebugGrey = 0xFF808080;
inline constexpr uint32_t kServerDebugWhite = 0xFFFFFFFF;

struct ServerDebugWindowSpec {
    int32_t command;
    const char* title;
    const char* className;
    int32_t width;
    int32_t height;
};
inline constexpr std::array<ServerDebugWindowSpec, 3> kServerDebugWindows{{
    {kCmdRouteMapWindow, "RouteMap", "zqRouteMapWndClass", 256, 256},
    {kCmdAddMapWindow, "AddMap", "zqAddMapWndClass", 256, 256},
    {kCmdObjectInfoWindow, "ObjectInfo", "zqObjectInfoWndClass", 320, 64},
}};

// The text of the object-info window for an object number.
std::string ServerObjectInfoText(int32_t objectNumber);

class CServerDebugWindows {
public:
    CServerDebugWindows() = default;
    CServerDebugWindows(const CServerDebugWindows&) = delete;
    CServerDebugWindows& operator=(const CServerDebugWindows&) = delete;

    // Opens the command's window, or closes it when it is open; false for another command.
    bool toggle(int32_t command);
    bool isOpen(int32_t command) const;
    platform::WindowHandle handle(int32_t command) const;
    // What the window shows: its pixels (ARGB rows) and, for the object info, its text.
    const std::vector<uint32_t>& pixels(int32_t command) const;
    const std::string& objectInfo() const { return m_objectInfo; }
    int32_t inspectedObject() const { return m_inspected; }

    // Advances the windows' repaint timers by the real milliseconds.
    void update(int32_t realMs);
    // Numpad + (+1) or - (-1) in the object-info window.
    void stepInspectedObject(int32_t step);
    void closeAll();

private:
    struct Window {
        platform::WindowHandle handle = 0;
        int32_t sinceRepaintMs = 0;
        std::vector<uint32_t> pixels;
    };
    void repaint(size_t index);

    std::array<Window, kServerDebugWindows.size()> m_windows{};
    int32_t m_inspected = 0;
    std::string m_objectInfo;
};

// The program's windows.
CServerDebugWindows& serverDebugWindows();

}  // namespace zq
