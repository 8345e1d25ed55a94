#pragma once
// Script key bindings: level scripts bind a letter or digit key, with a modifier mask, to a piece
// of script text (keys::bind). The in-game key handler offers such keys while developer key mode
// is on; save games keep the bindings in the chunk "kbind":
//   text mark "kbind"; int32 count; per binding: char key, text script (int16 length and the
//   characters), int32 modifiers, byte runAtOnce; text mark "/kbind".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class _datastream;

// Modifier bits as the window's modifier word has them: Ctrl, Alt, Shift.
inline constexpr int32_t kKeyBindingModifierMask = 7;

class CKeyBinding {
public:
    CKeyBinding(char key, std::string script, int32_t modifiers);
    virtual ~CKeyBinding();

    // Whether the binding took the key; the base class takes none.
    virtual bool onKey(char key, int32_t modifiers);

    char key = 0;
    std::string script;
    int32_t modifiers = 0;
};

class CKeyBindingScript : public CKeyBinding {
public:
    CKeyBindingScript(char key, std::string script, int32_t modifiers, bool runAtOnce);
    ~CKeyBindingScript() override;

    // On a match (same modifiers, same key without regard to case) runs the text: to its end in
    // a temporary engine linked to the game script (runAtOnce), or started as its own script in
    // g_runningScripts. True on a match, also when the text does not compile.
    bool onKey(char key, int32_t modifiers) override;

    bool runAtOnce = true;
};

class CKeyBindings {
public:
    CKeyBindings();
    virtual ~CKeyBindings();

    // Offers the key to every binding; true when any took it.
    virtual bool onKey(char key, int32_t modifiers);
    // The "kbind" chunk.
    virtual bool save(_datastream& stream);
    // Clears the bindings and reads the chunk; false with no bindings when the marks are missing
    // or a count or text does not fit what the stream holds.
    virtual bool load(_datastream& stream);

    void clear();
    void add(std::unique_ptr<CKeyBinding> binding);
    // keys::bind: deletes the bindings of the key (without regard to case) whose modifiers equal
    // the attributes' low three bits, then appends a script binding with the full attributes.
    void bindScript(int32_t attributes, char key, std::string script, bool runAtOnce);
    const std::vector<std::unique_ptr<CKeyBinding>>& bindings() const { return m_bindings; }

private:
    std::vector<std::unique_ptr<CKeyBinding>> m_bindings;
};

extern CKeyBindings g_keyBindings;

// The in-game key handler's offer of a key press (its virtual-key code) with the window's modifier
// word: letters and digits go to the script key bindings while developer key mode is on. True when
// a binding took the key.
bool OfferKeyToScriptBindings(int32_t virtualKey, int32_t modifiers);

}  // namespace zq
