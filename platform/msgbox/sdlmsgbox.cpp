// The SDL message box of a player's game and its fallback without a display.
#include "platform/msgbox/sdlmsgbox.h"

#include "platform/msgbox/headlessmsgbox.h"
#include "platform/process/termination.h"
#include "platform/window/displayconnection.h"
#include "platform/window/windowsystem.h"

#include <SDL.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zq::platform {

namespace {

struct Buttons {
    std::vector<SDL_MessageBoxButtonData> data;
};

// The buttons of a box type, left to right; Return presses the first, Escape Cancel (or No).
Buttons buttonsOf(uint32_t type)
{
    Buttons b;
    const auto add = [&b](int32_t id, const char* text) { b.data.push_back({0, id, text}); };
    switch (type & kMbButtonsMask) {
    case kMbOkCancel:
        add(kIdOk, "OK");
        add(kIdCancel, "Cancel");
        break;
    case kMbYesNoCancel:
        add(kIdYes, "Yes");
        add(kIdNo, "No");
        add(kIdCancel, "Cancel");
        break;
    case kMbYesNo:
        add(kIdYes, "Yes");
        add(kIdNo, "No");
        break;
    default:
        add(kIdOk, "OK");
        break;
    }
    b.data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    b.data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    return b;
}

// The program is ending (a termination request or a lost display): no box shows any more.
bool ending()
{
    return terminationRequested() || displayConnectionLost();
}

// The name ("comm") of a process or thread from its stat line; empty when it cannot be read.
// parent: the parent's process id.
std::string statOf(const std::string& statFile, pid_t* parent = nullptr)
{
    std::ifstream in(statFile);
    std::string line;
    if (!std::getline(in, line))
        return {};
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    if (parent) {
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        *parent = pid_t(ppid);
    }
    return line.substr(open + 1, close - open - 1);
}

// The child processes of this process that still carry its name (forked, not yet replaced by
// another program).
std::set<pid_t> forkedChildren(const std::string& name)
{
    std::set<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        pid_t parent = 0;
        const std::string childName = statOf("/proc/" + std::string(entry->d_name) + "/stat", &parent);
        if (parent == self && childName == name)
            children.insert(pid_t(pid));
    }
    closedir(proc);
    return children;
}

// SDL shows an X11 box in a child process it forks and waits for, and that wait ignores signals.
// While a box is up this watch looks every 50 ms whether the program is ending; then it ends the
// children forked since the box was asked for (the box), so that SDL's wait returns.
class BoxChildWatch {
public:
    BoxChildWatch()
        : m_name(statOf("/proc/thread-self/stat"))
        , m_before(forkedChildren(m_name))
        , m_thread([this] { run(); })
    {
    }
    ~BoxChildWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    BoxChildWatch(const BoxChildWatch&) = delete;
    BoxChildWatch& operator=(const BoxChildWatch&) = delete;

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
            if (!ending() || m_name.empty())
                continue;
            for (const pid_t child : forkedChildren(m_name)) {
                if (!m_before.count(child) && m_ended.insert(child).second)
                    kill(child, SIGKILL);
            }
        }
    }

    const std::string m_name;
    const std::set<pid_t> m_before;
    std::set<pid_t> m_ended;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

uint32_t iconFlags(uint32_t type)
{
    switch (type & kMbIconMask) {
    case kMbIconError: return SDL_MESSAGEBOX_ERROR;
    case kMbIconWarning: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

SdlMessageBox::SdlMessageBox(IMessageBoxService* fallback) : m_fallback(fallback) {}

IMessageBoxService& SdlMessageBox::fallback()
{
    return m_fallback ? *m_fallback : headlessMessageBox();
}

bool SdlMessageBox::hasDisplay()
{
    const WindowSystem* system = WindowSystem::current();
    if (!system || !system->isReady())
        return false;
    const std::string driver = system->videoDriver();
    return !driver.empty() && driver != "dummy" && driver != "offscreen";
}

int32_t SdlMessageBox::show(const MessageBoxRequest& request)
{
    Buttons buttons = buttonsOf(request.type);
    // An ending program asks nobody: the box counts as closed (Escape's button).
    if (ending())
        return buttons.data.back().buttonid;
    if (!hasDisplay())
        return fallback().show(request);

    // The request's own labels replace the first two buttons' texts.
    if (!request.firstLabel.empty() && !buttons.data.empty())
        buttons.data[0].text = request.firstLabel.c_str();
    if (!request.secondLabel.empty() && buttons.data.size() > 1)
        buttons.data[1].text = request.secondLabel.c_str();
    SDL_MessageBoxData data{};
    data.flags = iconFlags(request.type);
    const WindowSystem* system = WindowSystem::current();
    data.window = static_cast<SDL_Window*>(system->sdlWindow(request.ownerWindow));
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = int(buttons.data.size());
    data.buttons = buttons.data.data();

    int pressed = -1;
    int shown = 0;
    {
        const BoxChildWatch watch;
        shown = SDL_ShowMessageBox(&data, &pressed);
    }
    if (ending())
        return buttons.data.back().buttonid;
    if (shown != 0)
        return fallback().show(request);
    // Closing the box without a button: Escape's button.
    if (pressed < 0)
        pressed = buttons.data.back().buttonid;
    return pressed;
}

}  // namespace zq::platform
