// The variable stack of a thread (and the compiler's scope): entries, block markers, look-ups and saving.

#include "zqscript_lib/values/scriptvars.h"

#include <cstring>
#include <typeinfo>

#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/support/scripterror.h"
#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptclasses.h"
#include "zqscript_lib/values/scriptsaveids.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

namespace {
constexpr const char* kFunctionBlockName = "__funcblockbegin";
// Names pushed with every block and call: shared instead of copied.
// The same texts the line executor pushes, so that a push mostly compares pointers only.
constexpr const char* kSharedNames[] = {SCRIPT_BLOCK_NAME, SCRIPT_FRAME_NAME, "___funcblockbegin"};

}  // namespace

const char* const CScriptVars::s_blockName = kSharedNames[0];
const char* const CScriptVars::s_frameName = kSharedNames[1];

namespace {

// FNV-1a over the name without case: names that compare equal hash equal.
uint64_t nameHash(const char* name)
{
    uint64_t hash = 14695981039346656037ull;
    for (; *name; ++name) {
        hash ^= static_cast<unsigned char>(scriptLowerChar(*name));
        hash *= 1099511628211ull;
    }
    return hash;
}
}  // namespace

// The entry is filled where it lies in the stack: built aside and copied, its name's byte writes
// would be read back as wider words before they have landed (a store-forwarding stall).
void CScriptVars::fillEntry(Entry& entry, const char* name, CScriptVar* var)
{
    if (!name)
        name = "";
    entry.var = var;
    for (const char* shared : kSharedNames) {
        if (name[0] == '_' && strcmp(name, shared) == 0) {
            entry.text = shared;
            entry.storage = Entry::NAME_SHARED;
            return;
        }
    }
    const size_t length = strlen(name);
    if (length < Entry::INLINE_SIZE) {
        memcpy(entry.inlineText, name, length + 1);
        entry.storage = Entry::NAME_INLINE;
        return;
    }
    char* copy = new char[length + 1];
    memcpy(copy, name, length + 1);
    entry.text = copy;
    entry.storage = Entry::NAME_OWNED;
}

void CScriptVars::freeName(Entry& entry)
{
    if (entry.storage == Entry::NAME_OWNED)
        delete[] entry.text;
    entry.text = nullptr;
    entry.storage = Entry::NAME_SHARED;
}

CScriptVars::~CScriptVars()
{
    clear();
    while (spareCount > 0)
        delete spareMarkers[--spareCount];
    while (cellCount > 0) {
        void* block = spareCells[--cellCount];
        cellInUse(block);
        CScriptVar::operator delete(block, CELL_SIZE);
    }
}

void CScriptVars::addSpareCells(int32_t n)
{
    while (cellCount < n)
        spareCells[cellCount++] = CScriptVar::operator new(CELL_SIZE);
}

void CScriptVars::unmakeCells(const Entry* frame, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        CScriptVar* var = frame[1 + k].var;
        // int and float cells have nothing to take apart; a reference lets go of its target.
        if (var->cell == CScriptVar::CELL_REF)
            static_cast<CScriptVarRef*>(var)->CScriptVarRef::~CScriptVarRef();
    }
}

void CScriptVars::growForFrame(size_t need)
{
    // Doubling keeps deep recursion from reserving one frame at a time.
    if (need > entries.capacity())
        entries.reserve(std::max(need, entries.capacity() * 2));
    if (markers.size() == markers.capacity())
        markers.reserve(markers.capacity() * 2 + 8);
}

bool CScriptVars::isMarker(CScriptVar* var)
{
    if (!var)
        return false;
    // Compared letter by letter: a class name that begins like it ("body") costs no call.
    const char* type = var->getTypeName();
    return type[0] == 'b' && type[1] == 'l' && type[2] == 'o' && type[3] == 'c' && type[4] == 'k' && type[5] == '\0';
}

int32_t CScriptVars::find(const char* name, bool innermost) const
{
    if (!name)
        return SCRIPT_NONE;
    // Entries above the first marker: locals, searched one by one from the top.
    const int32_t top = markers.empty() ? count() : markers.front();
    const int32_t stop = (innermost && !markers.empty()) ? markers.back() : top - 1;
    if (count() - 1 - stop > INDEX_THRESHOLD) {
        const int32_t p = findLocalIndexed(name, top, stop);
        if (p != SCRIPT_NONE)
            return p;
    } else {
        for (int32_t p = count() - 1; p > stop; --p) {
            if (scriptNameEquals(entries[p].name(), name))
                return p;
        }
    }
    if (stop >= top)
        return SCRIPT_NONE;
    return findTopLevel(name, top);
}

int32_t CScriptVars::findTopLevel(const char* name, int32_t top) const
{
    if (top < INDEX_THRESHOLD) {
        for (int32_t p = top - 1; p >= 0; --p) {
            if (scriptNameEquals(entries[p].name(), name))
                return p + TOP_LEVEL;
        }
        return SCRIPT_NONE;
    }
    indexTopLevel(top);
    const int32_t p = innermostIndexed(topIndex, name);
    return p >= 0 ? p + TOP_LEVEL : SCRIPT_NONE;
}

int32_t CScriptVars::innermostIndexed(const NameIndex& index, const char* name) const
{
    const auto it = index.find(nameHash(name));
    if (it == index.end())
        return -1;
    // Positions ascend: the first match from the back is the innermost entry of the name.
    for (auto p = it->second.rbegin(); p != it->second.rend(); ++p) {
        if (scriptNameEquals(entries[*p].name(), name))
            return *p;
    }
    return -1;
}

void CScriptVars::indexTopLevel(int32_t top) const
{
    if (indexed > top) {
        topIndex.clear();
        indexed = 0;
    }
    for (; indexed < top; ++indexed)
        topIndex[nameHash(entries[indexed].name())].push_back(indexed);
}

int32_t CScriptVars::findLocalIndexed(const char* name, int32_t top, int32_t stop) const
{
    indexLocals(top);
    const int32_t p = innermostIndexed(localIndex, name);
    return p > stop ? p : SCRIPT_NONE;
}

void CScriptVars::indexLocals(int32_t top) const
{
    if (localFrom != top) {
        localIndex.clear();
        localFrom = top;
        localIndexed = top;
    }
    for (; localIndexed < count(); ++localIndexed)
        localIndex[nameHash(entries[localIndexed].name())].push_back(localIndexed);
}

void CScriptVars::dropLocalsFrom(int32_t position) const
{
    if (position <= localFrom) {
        localIndex.clear();
        localIndexed = localFrom;
        return;
    }
    // Each entry going is the last position of its name's list.
    for (; localIndexed > position; --localIndexed) {
        const auto it = localIndex.find(nameHash(entries[localIndexed - 1].name()));
        it->second.pop_back();
        if (it->second.empty())
            localIndex.erase(it);
    }
}

bool CScriptVars::add(const char* name, CScriptVar* var, bool allowDuplicate)
{
    if (!var || entries.size() >= MAX_ENTRIES)
        return false;
    if (!allowDuplicate && find(name, true) != SCRIPT_NONE)
        return false;
    if (isMarker(var))
        markers.push_back(count());
    fillEntry(entries.emplace_back(), name, var);
    return true;
}

void CScriptVars::pushNamedMarker(const char* markerName, CScriptVar* marker)
{
    markers.push_back(count());
    fillEntry(entries.emplace_back(), markerName, marker);
}

bool CScriptVars::removeAt(int32_t position)
{
    const int32_t p = decode(position);
    if (p < 0)
        return false;
    CScriptVar* var = entries[p].var;
    topLevelChanged(p);
    dropIndexFrom(p);
    freeName(entries[p]);
    entries.erase(entries.begin() + p);
    // The top entry (a compile scope closing its blocks): only the last marker can be it, so that
    // closing blocks nested n deep costs n, not n squared.
    if (p == count()) {
        if (!markers.empty() && markers.back() == p)
            markers.pop_back();
        var->release();
        return true;
    }
    for (size_t i = 0; i < markers.size();) {
        if (markers[i] == p) {
            markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (markers[i] > p)
            --markers[i];
        ++i;
    }
    var->release();
    return true;
}

bool CScriptVars::remove(const char* name)
{
    return removeAt(find(name, false));
}

void CScriptVars::releaseAbove(const Entry* keep)
{
    // From the top, each entry off the stack before its variable goes: references go before
    // the variables they point at. (Parameters made in cells go without virtual calls.)
    while (&entries.back() > keep) {
        Entry& entry = entries.back();
        CScriptVar* var = entry.var;
        if (entry.storage == Entry::NAME_OWNED)
            delete[] entry.text;
        entries.pop_back();
        releaseVar(var);
    }
}

int32_t CScriptVars::popBlockGeneral()
{
    if (markers.empty()) {
        clear();
        return -1;
    }
    const int32_t markerPos = markers.back();
    markers.pop_back();
    dropIndexFrom(markerPos);
    CScriptVar* marker = entries[markerPos].var;
    const bool plainMarker = typeid(*marker) == typeid(CScriptVarBlock);
    const int32_t value = plainMarker ? static_cast<CScriptVarBlock*>(marker)->value : marker->getValue();
    releaseAbove(entries.data() + markerPos);
    if (entries.back().storage == Entry::NAME_OWNED)
        delete[] entries.back().text;
    entries.pop_back();
    // An unreferenced plain marker is kept for the next push instead of being freed.
    if (spareCount < SPARE_MARKERS && marker->refCount == 0 && plainMarker)
        spareMarkers[spareCount++] = static_cast<CScriptVarBlock*>(marker);
    else
        marker->release();
    return value;
}

int32_t CScriptVars::popFrameSteps()
{
    if (markers.empty() || spareCount >= SPARE_MARKERS)
        return popBlockGeneral();
    const int32_t markerPos = markers.back();
    Entry* const base = entries.data() + markerPos;
    CScriptVar* const marker = base->var;
    if (markerPos < indexed || markerPos < localIndexed || base->storage != Entry::NAME_SHARED ||
        marker->refCount != 0 || &typeid(*marker) != &typeid(CScriptVarBlock))
        return popBlockGeneral();
    // The cells the call made, from the top, each off the stack before it goes: an unreferenced
    // one is taken apart (a reference lets go of its target) and kept among the spares at once.
    // The first entry of any other kind leaves the rest of the frame to the general pop, which
    // would have taken the same steps up to there.
    for (Entry* top = &entries.back(); top != base; top = &entries.back()) {
        CScriptVar* var = top->var;
        if (var->cell == CScriptVar::CELL_NONE || var->refCount != 0 || top->storage == Entry::NAME_OWNED)
            return popBlockGeneral();
        entries.pop_back();
        if (var->cell == CScriptVar::CELL_REF)
            static_cast<CScriptVarRef*>(var)->CScriptVarRef::~CScriptVarRef();
        giveCell(var);
    }
    markers.pop_back();
    entries.pop_back();
    auto* plain = static_cast<CScriptVarBlock*>(marker);
    spareMarkers[spareCount++] = plain;
    return plain->value;
}

CScriptVar* CScriptVars::innermostFunctionBlock() const
{
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        if (strcmp(entries[*it].name(), kFunctionBlockName) == 0)
            return entries[*it].var;
    }
    return nullptr;
}

bool CScriptVars::isFunctionFrameFromTop(int32_t n) const
{
    const int32_t i = blockCount() - 1 - n;
    if (n < 0 || i < 0)
        return false;
    const Entry& entry = entries[markers[i]];
    return entry.storage == Entry::NAME_SHARED ? entry.text == kSharedNames[1]
                                               : strcmp(entry.name(), kFunctionBlockName) == 0;
}

bool CScriptVars::innermostIsLoop() const
{
    const CScriptVar* block = innermostBlock();
    return block && (block->varFlags & CScriptVar::VF_BLOCK_LOOP);
}

bool CScriptVars::replaceAt(int32_t position, CScriptVar* var)
{
    const int32_t p = decode(position);
    if (p < 0 || !var)
        return false;
    CScriptVar* old = entries[p].var;
    topLevelChanged(p);
    entries[p].var = var;
    old->release();
    return true;
}

void CScriptVars::clear()
{
    // Release from the top, so that references go before the variables they point at.
    while (!entries.empty()) {
        CScriptVar* var = entries.back().var;
        freeName(entries.back());
        entries.pop_back();
        var->release();
    }
    markers.clear();
    dropIndexFrom(0);
    generation = ++s_generations;
}

bool CScriptVars::save(_datastream& stream)
{
    CScriptSaveSession session;
    stream.writeText("stack");
    stream << int32_t(0) << count();
    for (const Entry& entry : entries) {
        CScriptVar* var = entry.var;
        stream.writeText(entry.name());
        stream.writeText(var->isReference() ? "reference" : var->getTypeName());
        stream << scriptSaveId(var) << var->varFlags << scriptSavedRefCount(var);
        stream.writeText("8");
        var->save(stream);
        stream.writeText("8");
    }
    return !stream.hasFailed();
}

bool CScriptVars::load(_datastream& stream)
{
    clear();
    if (!stream.checkMark("stack"))
        return false;
    int32_t version = 0;
    int32_t n = 0;
    stream >> version;
    if (version != 0)
        return true;
    stream >> n;
    // Every entry takes at least 18 bytes: a count beyond what remains is damage.
    if (n < 0 || n > stream.getRemaining() / 18)
        return false;
    std::string name;
    std::string type;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t identity = 0;
        uint16_t flags = 0;
        int16_t references = 0;
        if (!scriptReadText(stream, name) || !scriptReadText(stream, type))
            return false;
        stream >> identity;
        CScriptVar* var = nullptr;
        if (type == "reference") {
            var = new CScriptVarRef(nullptr, -1);
        } else if (classes) {
            var = classes->createVar(classes->find(type.c_str()), name.c_str());
        }
        if (!var) {
            scriptRaise("CScriptVars::load; unknown class '%s' of variable '%s'...", type.c_str(), name.c_str());
            return false;
        }
        add(name.c_str(), var, true);
        stream >> flags >> references;
        var->varFlags = flags;
        var->refCount = references;
        if (!stream.checkMark("8") || !var->load(stream) || !stream.checkMark("8"))
            return false;
        var->savedId = identity;
    }
    return !stream.hasFailed();
}

int16_t scriptSavedRefCount(const CScriptVar* var)
{
    if (var->refCount > INT16_MAX)
        return INT16_MAX;
    return static_cast<int16_t>(var->refCount);
}

bool scriptReadText(_datastream& stream, std::string& text)
{
    thread_local char buffer[_datastream::kMaxTextLength + 1];
    const bool ok = stream.readText(buffer, int32_t(sizeof(buffer)));
    text = buffer;
    return ok;
}

}  // namespace zq
