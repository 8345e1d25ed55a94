// Script key bindings and their save-game chunk.
#include "app/input/keybindings.h"

#include "app/devtools/developermode.h"
#include "app/scripts/directscript.h"
#include "app/scripts/scriptengineslot.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"

#include <cctype>

namespace zq {

CKeyBindings g_keyBindings;

namespace {

constexpr const char* kStartMark = "kbind";
constexpr const char* kEndMark = "/kbind";
// The fixed bytes of one stored binding besides its text: key, text length, modifiers, flag.
constexpr int32_t kStoredBindingFixedSize = 1 + 2 + 4 + 1;
// The kind of engine a key binding runs in.
constexpr uint16_t kKeyBindingScriptKind = 4;

bool sameKey(char a, char b)
{
    // tolower is defined only for unsigned char values and EOF; without the casts a negative char
    // would be undefined behaviour.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

CScriptThread* gameScriptThread()
{
    return shellScripts().game.engine().runningThread;
}

bool readBinding(_datastream& stream, std::unique_ptr<CKeyBinding>& out)
{
    if (stream.getRemaining() < kStoredBindingFixedSize)
        return false;
    const char key = char(stream.readChar());
    const int16_t length = stream.readShort();
    // Key and length, 3 of the 8 fixed bytes, are read by now, so 5 must still follow the text for
    // modifiers and flag. With 20 bytes remaining, a length of 15 passes and 16 is refused, before
    // anything is allocated for the text.
    if (length < 0 || length > stream.getRemaining() - (kStoredBindingFixedSize - 3))
        return false;
    std::string script(size_t(length), '\0');
    stream.readBlock(script.data(), length);
    const int32_t modifiers = stream.readLong() & kKeyBindingModifierMask;
    const bool runAtOnce = stream.readUChar() != 0;
    out = std::make_unique<CKeyBindingScript>(key, std::move(script), modifiers, runAtOnce);
    return true;
}

}  // namespace

CKeyBinding::CKeyBinding(char bound, std::string text, int32_t mask) : key(bound), script(std::move(text)), modifiers(mask)
{
}

CKeyBinding::~CKeyBinding() = default;

bool CKeyBinding::onKey(char, int32_t)
{
    return false;
}

CKeyBindingScript::CKeyBindingScript(char bound, std::string text, int32_t mask, bool atOnce)
    : CKeyBinding(bound, std::move(text), mask), runAtOnce(atOnce)
{
}

CKeyBindingScript::~CKeyBindingScript() = default;

bool CKeyBindingScript::onKey(char pressed, int32_t pressedModifiers)
{
    // The pressed word is masked, so bits outside the low three do not prevent a match. The
    // comparison is exact: a binding with modifiers 1 does not answer to a key pressed with
    // modifiers 3.
    if ((pressedModifiers & kKeyBindingModifierMask) != modifiers || !sameKey(pressed, key))
        return false;
    auto engine = std::make_unique<CScript>(kKeyBindingScriptKind);
    if (!CompileDirectScript(*engine, gameScriptThread(), script.c_str()))
        return true;
    if (runAtOnce) {
        RunDirectScript(*engine);
        return true;
    }
    // The engine moves to g_runningScripts only once it has started, as it must outlive this call.
    // If the start fails, or after a run at once, the local pointer destroys it on return.
    if (engine->start(nullptr))
        g_runningScripts.push_back(std::move(engine));
    return true;
}

CKeyBindings::CKeyBindings() = default;

CKeyBindings::~CKeyBindings() = default;

bool CKeyBindings::onKey(char key, int32_t modifiers)
{
    bool taken = false;
    // The call stands left of the || so that it is not short-circuited: later bindings are offered
    // the key even after one has taken it.
    for (const std::unique_ptr<CKeyBinding>& binding : m_bindings)
        taken = binding->onKey(key, modifiers) || taken;
    return taken;
}

bool CKeyBindings::save(_datastream& stream)
{
    stream.writeText(kStartMark);
    stream.writeLong(int32_t(m_bindings.size()));
    for (const std::unique_ptr<CKeyBinding>& binding : m_bindings) {
        // A binding of another class is stored with flag 0. Since load builds a CKeyBindingScript
        // from each entry, it comes back as one that starts its text as a separate script.
        const auto* scripted = dynamic_cast<const CKeyBindingScript*>(binding.get());
        stream.writeChar(int8_t(binding->key));
        stream.writeText(binding->script.c_str());
        stream.writeLong(binding->modifiers);
        stream.writeUChar(scripted && scripted->runAtOnce ? 1 : 0);
    }
    stream.writeText(kEndMark);
    return !stream.hasFailed();
}

bool CKeyBindings::load(_datastream& stream)
{
    clear();
    if (!stream.checkMark(kStartMark))
        return false;
    const int32_t count = stream.readLong();
    // A stored binding takes at least 8 bytes even with empty text, so 80 remaining bytes allow a
    // count of 10 at most; this bounds the loop before it begins.
    if (count < 0 || count > stream.getRemaining() / kStoredBindingFixedSize)
        return false;
    // Entries gather in a local list and reach m_bindings only after the end mark has matched, so
    // a chunk that breaks off midway leaves no bindings instead of some of them.
    std::vector<std::unique_ptr<CKeyBinding>> read;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CKeyBinding> binding;
        if (!readBinding(stream, binding))
            return false;
        read.push_back(std::move(binding));
    }
    if (!stream.checkMark(kEndMark))
        return false;
    m_bindings = std::move(read);
    return true;
}

void CKeyBindings::clear()
{
    m_bindings.clear();
}

bool OfferKeyToScriptBindings(int32_t virtualKey, int32_t modifiers)
{
    const bool letter = virtualKey >= 'A' && virtualKey <= 'Z';
    const bool digit = virtualKey >= '0' && virtualKey <= '9';
    // Letter and digit key codes equal the characters 'A' to 'Z' and '0' to '9', which is why the
    // code can be cast to char below. Any other key, or developer key mode being off, gives false
    // without asking the bindings.
    if ((!letter && !digit) || !IsDeveloperKeyMode())
        return false;
    return g_keyBindings.onKey(char(virtualKey), modifiers);
}

void CKeyBindings::add(std::unique_ptr<CKeyBinding> binding)
{
    m_bindings.push_back(std::move(binding));
}

void CKeyBindings::bindScript(int32_t attributes, char key, std::string script, bool runAtOnce)
{
    const int32_t modifiers = attributes & kKeyBindingModifierMask;
    // With attributes 1 and key 'a', a binding of 'A' with modifiers 1 is deleted, while one of
    // 'A' with modifiers 3 stays.
    std::erase_if(m_bindings, [&](const std::unique_ptr<CKeyBinding>& binding) {
        return binding->modifiers == modifiers && sameKey(binding->key, key);
    });
    add(std::make_unique<CKeyBindingScript>(key, std::move(script), attributes, runAtOnce));
}

}  // namespace zq
