// The dedicated server's debug windows.
#include "app/server/serverdebugwindows.h"

#include "objects/world/mainpool.h"
#include "objects/world/objectworld.h"
#include "platform/input/virtualkeys.h"
#include "platform/window/toolwindow.h"
#include "platform/window/winmsg.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"

#include <algorithm>
#include <cstdio>

namespace zq {

namespace {

using namespace platform;

// Opens, refreshes and closes the server's debug windows, each kept as a handle with a pixel
// buffer. A command is turned into an index into kServerDebugWindows, and the same index selects
// the window's state in m_windows, so the two must stay in step. Repaints come from toggle, from
// update when the period has passed, and from the keys that step through the objects.
const std::vector<uint32_t> kNoPixels;

int32_t indexOf(int32_t command)
{
    for (size_t i = 0; i < kServerDebugWindows.size(); ++i) {
        if (kServerDebugWindows[i].command == command)
            return int32_t(i);
    }
    return -1;
}

// Gives "" for a type outside the item table or without a name, so the result can go straight into
// a "%s".
const char* typeName(int32_t type)
{
    if (type < 0 || size_t(type) >= g_itemDb.itemNames.size() || !g_itemDb.itemNames[size_t(type)].hasText())
        return "";
    return g_itemDb.itemNames[size_t(type)].c_str();
}

// Only the object-info window reacts to keys: plus and minus on the number pad move to the next or
// previous slot of the main pool.
int64_t debugWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t)
{
    CServerDebugWindows& windows = serverDebugWindows();
    if (message != WM_KEYDOWN || window != windows.handle(kCmdObjectInfoWindow))
        return 0;
    if (wParam == uint64_t(VK_ADD))
        windows.stepInspectedObject(1);
    else if (wParam == uint64_t(VK_SUBTRACT))
        windows.stepInspectedObject(-1);
    return 0;
}

}  // namespace

std::string ServerObjectInfoText(int32_t objectNumber)
{
    const _OBJECT* object = objectWorld().mainObject(objectNumber);
    if (!object)
        return {};
    const float x = object->fSubX;
    const float y = object->fSubY;
    char text[256];
    std::snprintf(text, sizeof text, "Object %d (%s)\nx: %.02f y:%.02f\nhx: %.02f hy:%.02f\n", int(objectNumber),
                  typeName(object->sGroup), double(x), double(y), double(objectMapX(*object)),
                  double(objectMapY(*object)));
    return text;
}

bool CServerDebugWindows::toggle(int32_t command)
{
    const int32_t index = indexOf(command);
    if (index < 0)
        return false;
    Window& window = m_windows[size_t(index)];
    if (window.handle) {
        destroyToolWindow(window.handle);
        // Drops the pixels and the elapsed time too, so a window opened again starts afresh.
        window = Window{};
        return true;
    }
    const ServerDebugWindowSpec& spec = kServerDebugWindows[size_t(index)];
    if (!isWindowClassRegistered(spec.className))
        registerWindowClass(spec.className, debugWindowProc, kClassStyleHRedraw | kClassStyleVRedraw);
    window.handle = createToolWindow(spec.title, spec.className, kServerDebugWindowX, kServerDebugWindowY, spec.width,
                                     spec.height, true);
    if (window.handle)
        repaint(size_t(index));
    // True says that the command belongs to a debug window, even if the window could not be
    // created; isOpen tells whether it is there.
    return true;
}

bool CServerDebugWindows::isOpen(int32_t command) const
{
    return handle(command) != 0;
}

WindowHandle CServerDebugWindows::handle(int32_t command) const
{
    const int32_t index = indexOf(command);
    return index < 0 ? 0 : m_windows[size_t(index)].handle;
}

const std::vector<uint32_t>& CServerDebugWindows::pixels(int32_t command) const
{
    const int32_t index = indexOf(command);
    return index < 0 ? kNoPixels : m_windows[size_t(index)].pixels;
}

void CServerDebugWindows::update(int32_t realMs)
{
    for (size_t i = 0; i < m_windows.size(); ++i) {
        Window& window = m_windows[i];
        if (!window.handle)
            continue;
        window.sinceRepaintMs += std::max(realMs, 0);
        if (window.sinceRepaintMs < kServerDebugRepaintMs)
            continue;
        // Keeps the remainder, so the rhythm does not drift. With a period of 100 ms, a step of
        // 250 ms causes one repaint and leaves 50 ms.
        window.sinceRepaintMs %= kServerDebugRepaintMs;
        repaint(i);
    }
}

void CServerDebugWindows::stepInspectedObject(int32_t step)
{
    // The remainder of a negative step is negative in C++, so the pool size is added before the
    // last modulo: from slot 0, a step of -1 leads to the last slot.
    m_inspected = (m_inspected + step % kMainPoolSize + kMainPoolSize) % kMainPoolSize;
    if (m_windows[size_t(indexOf(kCmdObjectInfoWindow))].handle)
        repaint(size_t(indexOf(kCmdObjectInfoWindow)));
}

void CServerDebugWindows::closeAll()
{
    // Toggling closes only a window that is open, hence the test; without it the closed ones would
    // be opened.
    for (const ServerDebugWindowSpec& spec : kServerDebugWindows) {
        if (isOpen(spec.command))
            toggle(spec.command);
    }
}

// The route and add map windows draw no map yet: they stay grey; the object-info window is white
// under its text.
void CServerDebugWindows::repaint(size_t index)
{
    const ServerDebugWindowSpec& spec = kServerDebugWindows[index];
    const bool objectInfo = spec.command == kCmdObjectInfoWindow;
    m_windows[index].pixels.assign(size_t(spec.width) * size_t(spec.height),
                                   objectInfo ? kServerDebugWhite : kServerDebugGrey);
    // The text is a snapshot taken at the repaint, and is empty when the slot holds no object.
    if (objectInfo)
        m_objectInfo = ServerObjectInfoText(m_inspected);
}

CServerDebugWindows& serverDebugWindows()
{
    static CServerDebugWindows windows;
    return windows;
}

}  // namespace zq
