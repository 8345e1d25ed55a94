#pragma once
// The script engine the script fuzz targets share: made once per process, so that the built-in
// classes and commands are registered once, and reset between inputs. An input that added classes
// or commands of its own (a class definition) is followed by a fresh engine, so that every input
// meets the same tables.

#include "zqscript_lib/script.h"

#include <memory>

namespace zq::fuzz {

class ScriptEngine {
public:
    CScript& begin()
    {
        if (!m_script || m_script->classes.rowCount() != m_classes || m_script->commands.count() != m_commands) {
            m_script = std::make_unique<CScript>();
            m_classes = m_script->classes.rowCount();
            m_commands = m_script->commands.count();
        }
        m_script->reset();
        return *m_script;
    }

private:
    std::unique_ptr<CScript> m_script;
    int32_t m_classes = 0;
    int32_t m_commands = 0;
};

// The engine of the process's inputs. It is never destroyed: at exit the process-wide tables its
// compiled lines point into (the script handles) may already be gone.
inline ScriptEngine& scriptEngine()
{
    static ScriptEngine* const engine = new ScriptEngine;
    return *engine;
}

}  // namespace zq::fuzz
