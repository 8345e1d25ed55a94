// The shell's script engines: loading, compiling and running in a slot, and the set of slots.
#include "app/scripts/scriptengineslot.h"

#include "scriptif/engines/scripteventlistener.h"
#include "scriptif/engines/scriptig.h"
#include "zqscript_lib/scriptexecute.h"
#include "zqscript_lib/scriptorigin.h"
#include "zqscript_lib/scripthandles.h"

#include <algorithm>
#include <iterator>

namespace zq {

namespace {

constexpr int32_t kDefineKind = 1;

std::unique_ptr<CScript> makeEngine(ScriptEngineKind kind)
{
    switch (kind) {
    case ScriptEngineKind::Loader:
        return std::make_unique<CScriptIG>();
    case ScriptEngineKind::Console:
        return std::make_unique<CScriptDbgConsole>();
    case ScriptEngineKind::Level:
        break;
    }
    return std::make_unique<CScript>();
}

}  // namespace

CScriptEngineSlot::CScriptEngineSlot(const char* name, ScriptEngineKind kind)
    : m_name(name ? name : ""), m_engine(makeEngine(kind))
{
}

void CScriptEngineSlot::reset()
{
    m_engine->reset();
    // The qualified call picks the clear of CLastError, whatever clear CScript itself may offer,
    // so an old error text does not outlive the code it was about.
    m_engine->CLastError::clear();
    m_startedLabels.clear();
}

void CScriptEngineSlot::addIncludeFolder(const char* folder)
{
    if (folder && folder[0])
        m_engine->addIncludeFolder(folder);
}

void CScriptEngineSlot::setLevelIncludeFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string>& list = m_engine->includeFolders;
    // Searching from the back removes the latest entry of that name. If the list is A, B, A and
    // the level added the last A, the first A, which came from start-up, stays.
    for (const std::string& old : m_levelFolders) {
        const auto found = std::find(list.rbegin(), list.rend(), old);
        // The base of a reverse iterator points one past its element, so it is advanced once: for
        // a match at index 2, std::next(found).base() is begin() + 2.
        if (found != list.rend())
            list.erase(std::next(found).base());
    }
    // Remembered for the next call, which removes exactly these. Empty names are kept here too,
    // though addIncludeFolder skips them; the later search then simply finds nothing.
    m_levelFolders = folders;
    for (const std::string& folder : folders)
        addIncludeFolder(folder.c_str());
}

void CScriptEngineSlot::clearIncludeFolders()
{
    m_engine->includeFolders.clear();
    // Both lists must be emptied together; otherwise the next setLevelIncludeFolders could remove
    // a folder of the same name that was added after this call.
    m_levelFolders.clear();
}

void CScriptEngineSlot::define(const char* name, const char* value)
{
    // The entry goes into both tables: getDefine reads predefines, and defines has the value at
    // once.
    m_engine->predefines.add(name, value, kDefineKind);
    m_engine->defines.add(name, value, kDefineKind);
}

const char* CScriptEngineSlot::getDefine(const char* name) const
{
    const CScriptDefineRow* row = m_engine->predefines.find(name);
    return row ? row->value.text() : nullptr;
}

void CScriptEngineSlot::setParent(CScriptEngineSlot* parent)
{
    m_parent = parent;
    // The parent's running thread is read at this moment. If the parent later runs another thread,
    // the engine's link does not follow until setParent is called again.
    m_engine->setParentThread(parent ? parent->m_engine->runningThread : nullptr);
}

bool CScriptEngineSlot::loadFile(const char* file)
{
    return m_engine->loadFile(file);
}

void CScriptEngineSlot::setDirectCode(const char* text)
{
    m_engine->setDirectCode(text);
}

bool CScriptEngineSlot::compile()
{
    if (m_engine->codeParts.empty()) {
        // An error text is set here so that a caller which reports lastError() has something to
        // show.
        m_engine->setError("No script loaded...");
        return false;
    }
    return m_engine->compile();
}

namespace {

// Turns an empty label into null, the engine's form for "from the first line", so start("") and
// start(nullptr) act alike.
const char* labelOrNone(const char* label)
{
    return label && label[0] ? label : nullptr;
}

}  // namespace

bool CScriptEngineSlot::start(const char* label)
{
    // The label is noted before the engine is asked, so startedLabels also holds labels whose
    // start failed; null is noted as "".
    m_startedLabels.emplace_back(label ? label : "");
    return m_engine->start(labelOrNone(label));
}

bool CScriptEngineSlot::process(int milliseconds)
{
    return m_engine->process(milliseconds) != SCRIPT_LINE_ERROR;
}

bool CScriptEngineSlot::runToEnd(const char* label)
{
    m_startedLabels.emplace_back(label ? label : "");
    return m_engine->run(labelOrNone(label)) != SCRIPT_LINE_ERROR;
}

std::string CScriptEngineSlot::loadedPath() const
{
    if (m_engine->codeParts.empty())
        return {};
    const CScriptCodePart& part = *m_engine->codeParts.front();
    // Folder "scripts" and file "a.script" give "scripts\a.script"; a part without a folder gives
    // its bare file name.
    return part.folder.empty() ? part.fileName : part.folder + "\\" + part.fileName;
}

ShellScripts::ShellScripts()
{
    attachScriptEventListener(game.engine());
    // Only the level's script ("game") is the world's and saved: the other engines run what the
    // program or its window needs (the menus above all, which a dedicated server never runs), so
    // their threads leave the world's thread ids alone.
    for (CScriptEngineSlot* slot : {&loader, &console, &menu, &keepAlive})
        slot->engine().flags |= kScriptLocalThreadIds;
}

void ShellScripts::resetAll()
{
    // reset keeps include folders and predefines, so they are cleared here one by one. Every slot
    // is treated alike, the game's included.
    for (CScriptEngineSlot* slot : {&loader, &console, &menu, &game, &keepAlive}) {
        slot->reset();
        slot->clearIncludeFolders();
        slot->engine().predefines.clear();
        slot->engine().defines.clear();
        slot->setParent(nullptr);
    }
}

ShellScripts& shellScripts()
{
    // Compiled lines hold handles: the handle table is made first, so it goes after the engines.
    scriptHandles();
    static ShellScripts scripts;
    return scripts;
}

}  // namespace zq
