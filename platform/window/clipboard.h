#pragma once
// The system clipboard (plain text). The game uses the installed clipboard: SDL's by default, an
// in-memory fake in tests.

#include <optional>
#include <string>

namespace zq::platform {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Replaces the clipboard's content; false when the clipboard cannot be opened.
    virtual bool setText(const std::string& text) = 0;
    // The clipboard's text; nothing when it holds none or cannot be opened.
    virtual std::optional<std::string> getText() = 0;
};

// The clipboard of the SDL video subsystem; it cannot be opened while SDL video is not running.
class SdlClipboard : public IClipboard {
public:
    bool setText(const std::string& text) override;
    std::optional<std::string> getText() override;
};

// An in-memory clipboard for tests; setOpenable(false) makes it fail as a busy clipboard does.
class FakeClipboard : public IClipboard {
public:
    bool setText(const std::string& text) override;
    std::optional<std::string> getText() override;

    void setOpenable(bool openable) { m_openable = openable; }
    void clear() { m_text.reset(); }

private:
    bool m_openable = true;
    std::optional<std::string> m_text;
};

// The clipboard the game uses; SDL's unless another was installed.
IClipboard& clipboard();
// Installs a clipboard (null restores SDL's). The caller keeps ownership.
void setClipboard(IClipboard* clipboard);

}  // namespace zq::platform
