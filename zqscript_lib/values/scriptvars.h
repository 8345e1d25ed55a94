#pragma once
// CScriptVars: the variable stack of one script thread (and the compile-time scope of the
// compiler). Block markers (variables of type "block") divide it into blocks; entries below every
// marker are the thread's top-level variables.
//
// Positions returned by find: below 0x8000000 a plain position; 0x8000000 + p says that the entry
// at p lies below every block marker; 0x80000000 means not found. Every operation that takes a
// position accepts both forms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "zqscript_lib/support/scriptnames.h"
#include "zqscript_lib/values/scriptvar.h"
#include "zqscript_lib/values/scriptvarblock.h"
#include "zqscript_lib/values/scriptvarfloat.h"
#include "zqscript_lib/values/scriptvarref.h"

namespace zq {

class CScriptClasses;
class CScriptThread;
class _datastream;

class CScriptVars {
    struct Entry;  // one entry of the stack (below)

public:
    static constexpr int32_t TOP_LEVEL = 0x8000000;
    static constexpr int32_t TOP_LEVEL_END = 0x9000000;
    // A stored position of a top-level variable (else a distance from the stack's top).
    static constexpr bool isTopLevelPosition(int32_t stored) { return stored >= TOP_LEVEL && stored < TOP_LEVEL_END; }
    // More entries could not be told apart from the top-level encoding.
    static constexpr size_t MAX_ENTRIES = TOP_LEVEL - 1;
    // A name shorter than this is kept in its entry.
    static constexpr size_t SHORT_NAME = 23;

    // A thread's stack loads its variables with the classes of the thread's script.
    explicit CScriptVars(CScriptThread* owner = nullptr, CScriptClasses* classTable = nullptr)
        : thread(owner), classes(classTable)
    {
    }
    CScriptVars(const CScriptVars&) = delete;
    CScriptVars& operator=(const CScriptVars&) = delete;
    virtual ~CScriptVars();

    CScriptThread* getThread() const { return thread; }
    // The variable stack of the thread whose line runs now, or null (while compiling, or outside
    // any run); the runtime keeps it with its current thread.
    static CScriptVars* running() { return s_running; }
    static void setRunning(CScriptVars* stack) { s_running = stack; }
    int32_t count() const { return static_cast<int32_t>(entries.size()); }

    int32_t find(const char* name, bool innermost) const;
    // find(name, true) with the name's folded form (scriptFoldName): the entries above the
    // innermost marker whose inline name's folded first bytes differ cannot hold the name and are
    // passed over without a comparison.
    int32_t findInnermost(const char* name, const ScriptFoldedName& folded) const
    {
        if (markers.empty() || count() - 1 - markers.back() > INDEX_THRESHOLD)
            return find(name, true);
        constexpr uint64_t FOLD = 0x2020202020202020ull;
        const uint64_t word = folded.word;
        const uint64_t mask = folded.mask;
        const Entry* const stop = &entries[static_cast<size_t>(markers.back())];
        for (const Entry* entry = entries.end() - 1; entry != stop; --entry) {
            if (entry->storage == Entry::NAME_INLINE) {
                uint64_t first;
                memcpy(&first, reinterpret_cast<const char*>(entry) + Entry::TAIL_OFFSET, sizeof first);
                if (((first | FOLD) ^ word) & mask)
                    continue;
            }
            if (scriptNameEquals(entry->name(), name))
                return static_cast<int32_t>(entry - entries.begin());
        }
        return SCRIPT_NONE;
    }
    // Appends the entry (the stack owns var). Fails (false, var not taken) when the innermost block
    // already has the name and duplicates are not allowed, or when the stack is full.
    bool add(const char* name, CScriptVar* var, bool allowDuplicate);
    // Appends an entry that is no block marker under a name of the given length, without looking
    // for the name first: the caller knows that the innermost block cannot hold it yet (the
    // parameters of a new call frame). False (var not taken) when the stack is full.
    bool pushLocal(const char* name, CScriptVar* var)
    {
        if (entries.size() >= MAX_ENTRIES)
            return false;
        fillEntry(entries.emplace_back(), name, var);
        return true;
    }
    // The same for a name shorter than SHORT_NAME that does not begin with '_', handed over
    // zero-padded to SHORT_NAME bytes.
    bool pushLocalShort(const char* paddedName, CScriptVar* var)
    {
        if (entries.size() >= MAX_ENTRIES)
            return false;
        Entry& entry = entries.emplace_back();
        entry.var = var;
        memcpy(entry.inlineText, paddedName, SHORT_NAME);
        entry.storage = Entry::NAME_INLINE;
        return true;
    }
    // A call's frame: makes room for its marker and n entries above it at once, so that
    // pushFrameMarker and pushReservedShort do not grow the stack. False when the stack cannot
    // take that many entries (nothing changed).
    bool reserveFrame(int32_t n)
    {
        const size_t need = entries.size() + 1 + static_cast<size_t>(n);
        if (need > MAX_ENTRIES)
            return false;
        if (need > entries.capacity() || markers.size() == markers.capacity())
            growForFrame(need);
        return true;
    }
    // Pushes a function frame's marker ("__funcblockbegin") into the room reserveFrame made.
    void pushFrameMarker(CScriptVar* marker)
    {
        if (entries.size() == entries.capacity() || markers.size() == markers.capacity())
            __builtin_unreachable();
        pushSharedMarker(s_frameName, marker);
    }
    // pushLocalShort into the room reserveFrame made.
    void pushReservedShort(const char* paddedName, CScriptVar* var)
    {
        if (entries.size() == entries.capacity())
            __builtin_unreachable();
        Entry& entry = entries.emplace_back();
        entry.var = var;
        memcpy(entry.inlineText, paddedName, SHORT_NAME);
        entry.storage = Entry::NAME_INLINE;
    }

    // Declared int or float locals of the innermost block, pushed at once as pushLocalShort pushes
    // the cells makeDeclaredCell makes, when that block holds at most MAX_FRAME_CELLS entries
    // above its marker, each with an inline name whose folded first bytes differ from those of
    // every declared name (so that findInnermost could find none of the names). tails: each
    // entry's last 24 bytes (the zero-padded name, then the inline storage tag 0); folded: each
    // name's folded form; at most MAX_FRAME_CELLS of them. False with nothing changed otherwise
    // (the names then go one by one) or when the stack cannot take n more.
    bool pushFreshCells(const void* tails, const ScriptFoldedName* folded, int32_t n, bool isFloat,
                        int32_t classIndex)
    {
        const size_t need = entries.size() + static_cast<size_t>(n);
        if (markers.empty() || n > MAX_FRAME_CELLS || need > MAX_ENTRIES)
            return false;
        const Entry* const stop = &entries[static_cast<size_t>(markers.back())];
        if (entries.end() - 1 - stop > MAX_FRAME_CELLS)
            return false;
        constexpr uint64_t FOLD = 0x2020202020202020ull;
        for (const Entry* entry = entries.end() - 1; entry != stop; --entry) {
            if (entry->storage != Entry::NAME_INLINE)
                return false;
            uint64_t first;
            memcpy(&first, reinterpret_cast<const char*>(entry) + Entry::TAIL_OFFSET, sizeof first);
            for (int32_t k = 0; k < n; ++k) {
                if (!(((first | FOLD) ^ folded[k].word) & folded[k].mask))
                    return false;
            }
        }
        pushCellsNamed(tails, n, isFloat, classIndex);
        return true;
    }
    // pushFreshCells without looking for the names: the caller knows that the innermost block
    // holds none of them (a call's new frame, whose parameters have other names). False with
    // nothing changed when there is no block or no room.
    bool pushDeclaredCells(const void* tails, int32_t n, bool isFloat, int32_t classIndex)
    {
        if (markers.empty() || n > MAX_FRAME_CELLS || entries.size() + static_cast<size_t>(n) > MAX_ENTRIES)
            return false;
        pushCellsNamed(tails, n, isFloat, classIndex);
        return true;
    }

    // Call parameters of the plain types (int, float, a reference) are made in cells: blocks of
    // CELL_SIZE bytes from the variable pool, of which the stack keeps some between calls. The
    // variable says so (CScriptVar::cell); its frame's pop takes it apart without virtual calls
    // and keeps its block. One still referenced when its frame goes lives on as any variable does
    // (its block is big enough for its type wherever it is freed).
    static constexpr size_t CELL_SIZE =
        std::max({sizeof(CScriptVarInt), sizeof(CScriptVarFloat), sizeof(CScriptVarRef)});
    // Enough spare cells for calls a few levels deep in a loop; deeper recursion takes from the
    // pool. A stack keeps at most spareCellLimit() of them: SPARE_CELLS, none under the address
    // checker, which must see every parameter's memory come and go. Tests set another limit (at
    // most SPARE_CELLS) to run the recycling there too, or the pool's way with few spares; a cell
    // kept under the checker is poisoned while it waits. The limit is the default again on
    // setSpareCellLimit(-1).
    static constexpr int32_t SPARE_CELLS = 64;
    // Popped, unreferenced markers kept for the next pushes: a loop pushes and pops one every
    // round, a call inside it a second one, and a recursive function two per level on its way
    // back (its frame and the block it returns from).
    static constexpr int32_t SPARE_MARKERS = 32;
    static int32_t spareCellLimit() { return s_cellLimit; }
    static void setSpareCellLimit(int32_t limit)
    {
        s_cellLimit = limit < 0 ? DEFAULT_CELL_LIMIT : std::min(limit, SPARE_CELLS);
    }
    CScriptVar* makeIntCell(int32_t value) { return makeIntCellIn(takeCell(), value, SCRIPT_NONE); }
    // A declared variable of a plain int or float class, made in a cell as the class's factory
    // would make it (starting at 0).
    CScriptVar* makeDeclaredCell(bool isFloat, int32_t classIndex)
    {
        return isFloat ? makeFloatCellIn(takeCell(), 0.0f, classIndex) : makeIntCellIn(takeCell(), 0, classIndex);
    }
    CScriptVar* makeFloatCell(float value) { return makeFloatCellIn(takeCell(), value, SCRIPT_NONE); }
    CScriptVar* makeRefCell(CScriptVar* target, int32_t member)
    {
        auto* var = ::new (takeCell()) CScriptVarRef(target, member);
        var->cell = CScriptVar::CELL_REF;
        return var;
    }
    // A call's frame made in one pass (pushCellFrame): for each parameter, its entry's name and
    // storage tag as the entry keeps them, and the cell made for it.
    struct FrameSlot {
        // The name zero-padded to SHORT_NAME bytes, then the inline storage tag (0): the entry's
        // last 24 bytes as they are written.
        char entryTail[SHORT_NAME + 1] = {};
        // CELL_INT, CELL_FLOAT or CELL_REF (a reference to a whole plain int or float).
        uint8_t cell = CScriptVar::CELL_NONE;
        // The class index of an int or float cell.
        int32_t classIndex = 0;
    };
    // What a frame's cell starts with: an int, a float, or the plain variable a reference stands
    // for (itself no reference).
    union FrameValue {
        int32_t i;
        float f;
        CScriptVar* target;
    };
    static constexpr int32_t MAX_FRAME_CELLS = 8;
    // A frame's cell made in its block: an int or float with its class index, or a reference to a
    // plain variable (itself no reference).
    static CScriptVar* makeIntCellIn(void* block, int32_t value, int32_t classIndex)
    {
        auto* var = ::new (block) CScriptVarInt(value);
        var->valueKind = CScriptVar::VK_INT;
        var->cell = CScriptVar::CELL_INT;
        var->classIndex = classIndex;
        return var;
    }
    static CScriptVar* makeFloatCellIn(void* block, float value, int32_t classIndex)
    {
        auto* var = ::new (block) CScriptVarFloat();
        var->value = value;
        var->valueKind = CScriptVar::VK_FLOAT;
        var->cell = CScriptVar::CELL_FLOAT;
        var->classIndex = classIndex;
        return var;
    }
    static CScriptVar* makeRefCellIn(void* block, CScriptVar* plain)
    {
        CScriptVar* var = ::new (block) CScriptVarRef(CScriptVarRef::PlainTarget{}, plain);
        var->cell = CScriptVar::CELL_REF;
        return var;
    }
    // Pushes a function frame's marker ("__funcblockbegin", a spare one or a new one, returned for
    // the caller to set up) and above it one entry per slot (at most MAX_FRAME_CELLS), each the
    // cell make(k, block) builds in a block of the stack's spares (with makeIntCellIn and its
    // neighbours) for slot k, or null to refuse the frame. Null with nothing changed when the
    // stack cannot take that many entries or make refuses: the cells made before are taken apart
    // again. make is called once the room is made, for k = 0 first: from then on no entry of any
    // stack moves until the frame is pushed.
    template <class Make>
    [[gnu::always_inline]] CScriptVarBlock* pushCellFrame(const FrameSlot* slots, int32_t n, Make&& make)
    {
        const size_t need = entries.size() + 1 + static_cast<size_t>(n);
        if (need > MAX_ENTRIES || n > MAX_FRAME_CELLS)
            return nullptr;
        if (need > entries.capacity() || markers.size() == markers.capacity())
            growForFrame(need);
        if (cellCount < n)
            addSpareCells(n);
        // The cells and the entries are written in the room above the stack's top, and taken
        // once the last cell is made.
        void* const* cells = spareCells + (cellCount - n);
        Entry* const frame = entries.room();
        for (int32_t k = 0; k < n; ++k) {
            cellInUse(cells[k]);
            CScriptVar* var = make(k, cells[k]);
            if (!var) {
                unmakeCells(frame, k);
                for (int32_t j = 0; j <= k; ++j)
                    cellKept(cells[j]);
                return nullptr;
            }
            Entry* entry = frame + 1 + k;
            entry->var = var;
            memcpy(reinterpret_cast<char*>(entry) + Entry::TAIL_OFFSET, slots[k].entryTail,
                   sizeof(slots[k].entryTail));
        }
        cellCount -= n;
        CScriptVarBlock* marker = spareCount > 0 ? spareMarkers[--spareCount] : new CScriptVarBlock();
        // Tells the compiler that the push below does not grow its vector.
        if (markers.size() == markers.capacity())
            __builtin_unreachable();
        markers.push_back(count());
        entries.grow(static_cast<size_t>(n) + 1);
        frame->var = marker;
        frame->text = s_frameName;
        frame->storage = Entry::NAME_SHARED;
        return marker;
    }
    // The same with each cell's value given: an int, a float, or the plain variable a reference
    // stands for (itself no reference), made as the slot's cell says.
    CScriptVarBlock* pushCellFrame(const FrameSlot* slots, const FrameValue* values, int32_t n)
    {
        return pushCellFrame(slots, n, [slots, values](int32_t k, void* block) {
            const FrameSlot& slot = slots[k];
            if (slot.cell == CScriptVar::CELL_INT)
                return makeIntCellIn(block, values[k].i, slot.classIndex);
            if (slot.cell == CScriptVar::CELL_FLOAT)
                return makeFloatCellIn(block, values[k].f, slot.classIndex);
            return makeRefCellIn(block, values[k].target);
        });
    }

    // A variable that goes: a cell nothing refers to is taken apart here (a reference lets go of
    // its target), anything else is released.
    void releaseVar(CScriptVar* var)
    {
        if (var->cell != CScriptVar::CELL_NONE && var->refCount == 0) {
            // int and float variables have nothing to take apart.
            if (var->cell == CScriptVar::CELL_REF)
                static_cast<CScriptVarRef*>(var)->CScriptVarRef::~CScriptVarRef();
            giveCell(var);
        } else if (var->refCount <= 0) {
            // release() of every type destroys a variable that no reference holds.
            delete var;
        } else {
            var->release();
        }
    }

    // Pushes a block marker under one of the shared marker names ("___blockbegin",
    // "__funcblockbegin"): the path every block and call of a running thread takes.
    void pushMarker(const char* markerName, CScriptVar* marker)
    {
        // The entry keeps the library's own copy of the shared text (a literal's address can
        // differ from one source file to the next).
        const char* shared = markerName == SCRIPT_BLOCK_NAME   ? s_blockName
                             : markerName == SCRIPT_FRAME_NAME ? s_frameName
                                                               : nullptr;
        if (!shared) {
            pushNamedMarker(markerName, marker);
            return;
        }
        pushSharedMarker(shared, marker);
    }
    // The same under "___blockbegin", the name of every block a running thread opens.
    void pushBlockMarker(CScriptVar* marker) { pushSharedMarker(s_blockName, marker); }
    // Pushes a spare marker under "___blockbegin" when there is one and the stack has room without
    // growing: the marker, which the caller sets up as a new one; else null and nothing changed.
    CScriptVarBlock* pushSpareBlockMarker()
    {
        if (spareCount == 0 || markers.size() == markers.capacity() || entries.size() == entries.capacity())
            return nullptr;
        // Tells the compiler that neither push below grows its vector.
        if (markers.size() == markers.capacity() || entries.size() == entries.capacity())
            __builtin_unreachable();
        CScriptVarBlock* marker = spareMarkers[--spareCount];
        pushSharedMarker(s_blockName, marker);
        return marker;
    }
    bool removeAt(int32_t position);
    bool remove(const char* name);
    // Removes entries down to and including the topmost marker; its value, or -1 without marker.
    int32_t popBlock()
    {
        if (CScriptVarBlock* marker = plainTopMarker())
            return popPlainMarker(marker);
        return popBlockGeneral();
    }
    // A loop's body pops its marker every round. The innermost marker when it can go the short
    // way: nothing lies above it, no index holds it, it has a shared name, it is a plain marker
    // nothing refers to and a spare place is free; else null. (The type test compares the type's
    // record by address: a copy of it elsewhere would only send the pop the general way.)
    CScriptVarBlock* plainTopMarker() const
    {
        if (markers.empty() || spareCount >= SPARE_MARKERS)
            return nullptr;
        const int32_t markerPos = markers.back();
        const Entry& entry = entries.back();
        CScriptVar* var = entry.var;
        if (&entries[static_cast<size_t>(markerPos)] != &entry || markerPos < indexed || markerPos < localIndexed ||
            entry.storage != Entry::NAME_SHARED || var->refCount != 0 || &typeid(*var) != &typeid(CScriptVarBlock))
            return nullptr;
        return static_cast<CScriptVarBlock*>(var);
    }
    // plainTopMarker for a plain block alone: a marker of no kind under "___blockbegin" (no
    // function frame by its name).
    CScriptVarBlock* plainBlockOnTop() const
    {
        CScriptVarBlock* marker = plainTopMarker();
        return marker && marker->varFlags == 0 && entries.back().text == s_blockName ? marker : nullptr;
    }
    // The innermost marker when the block above it can go the short way of a frame's pop
    // (popFrameSteps): a plain marker with a shared name that nothing refers to and no index
    // holds, with a spare place free; the entries above it are looked at as they go. Else null.
    const CScriptVarBlock* cellBlockMarker() const
    {
        if (markers.empty() || spareCount >= SPARE_MARKERS)
            return nullptr;
        const int32_t markerPos = markers.back();
        const Entry& entry = entries[static_cast<size_t>(markerPos)];
        CScriptVar* var = entry.var;
        if (markerPos < indexed || markerPos < localIndexed || entry.storage != Entry::NAME_SHARED ||
            var->refCount != 0 || &typeid(*var) != &typeid(CScriptVarBlock))
            return nullptr;
        return static_cast<const CScriptVarBlock*>(var);
    }
    // Pops the marker plainTopMarker gave, which goes among the spares, just as popBlock does;
    // its value.
    int32_t popPlainMarker(CScriptVarBlock* marker)
    {
        markers.pop_back();
        entries.pop_back();
        spareMarkers[spareCount++] = marker;
        return marker->value;
    }
    // popBlock for any stack, without the shortcut (the tests compare the two).
    int32_t popBlockGeneral();
    // popBlock for a function's frame: its entries above the marker taken apart from the top
    // (cells without virtual calls) and an unreferenced plain marker kept among the spares, the
    // general way for anything else.
    [[gnu::always_inline]] int32_t popFrame()
    {
        if (markers.empty() || spareCount >= SPARE_MARKERS)
            return popFrameSteps();
        const int32_t markerPos = markers.back();
        Entry* const base = entries.data() + markerPos;
        CScriptVar* const marker = base->var;
        Entry* const top = entries.end();
        if (markerPos < indexed || markerPos < localIndexed || base->storage != Entry::NAME_SHARED ||
            marker->refCount != 0 || &typeid(*marker) != &typeid(CScriptVarBlock) ||
            top - base - 1 > s_cellLimit - cellCount)
            return popFrameSteps();
        // Room among the spares for the whole frame: its cells go in one pass and the stack's top
        // moves once. An unreferenced cell with an inline name is kept at once, a reference letting
        // go of its target first (a cell's type has nothing else to take apart). The first entry
        // of any other kind, or a reference whose target would go with it, leaves the rest of the
        // frame to popFrameSteps, the stack as its steps would have left it.
        void** spare = spareCells + cellCount;
        Entry* at = top - 1;
        for (; at != base; --at) {
            CScriptVar* var = at->var;
            if (var->cell == CScriptVar::CELL_NONE || var->refCount != 0 || at->storage == Entry::NAME_OWNED)
                break;
            if (var->cell == CScriptVar::CELL_REF) {
                if (CScriptVar* target = static_cast<CScriptVarRef*>(var)->getTarget()) {
                    if (target->refCount <= 1 && (target->varFlags & CScriptVar::VF_ORPHANED))
                        break;
                    --target->refCount;
                }
            }
            cellKept(var);
            *spare++ = var;
        }
        cellCount = static_cast<int32_t>(spare - spareCells);
        if (at != base) {
            entries.setEnd(at + 1);
            return popFrameSteps();
        }
        markers.pop_back();
        entries.setEnd(base);
        auto* plain = static_cast<CScriptVarBlock*>(marker);
        spareMarkers[spareCount++] = plain;
        return plain->value;
    }
    // popFrame's steps one entry at a time, for any frame.
    int32_t popFrameSteps();
    // A loop that calls the same function pass after pass may keep the function's frame on the
    // stack from one call to the next and only write the cells' values again. It may when the
    // innermost frame stands as pushCellFrame made it for these n slots: its cells are the top
    // entries, its marker and cells are unreferenced and unflagged, each cell is of its slot's
    // kind, and no reference cell holds the last count of an orphaned target (which the frame's
    // pop would take along).
    // With locals > 0, that many int or float cells above the frame's (the locals its body's
    // first lines declared) stand with it, each unreferenced and unflagged.
    bool frameStandsAsMade(const FrameSlot* slots, int32_t n, int32_t locals = 0) const
    {
        if (markers.empty())
            return false;
        const size_t markerPos = static_cast<size_t>(markers.back());
        if (entries.size() != markerPos + 1 + static_cast<size_t>(n) + static_cast<size_t>(locals))
            return false;
        const Entry* const base = &entries[markerPos];
        const CScriptVar* const marker = base->var;
        if (base->storage != Entry::NAME_SHARED || marker->refCount != 0 ||
            marker->varFlags != CScriptVar::VF_BLOCK_FUNCTION)
            return false;
        for (int32_t k = 0; k < n; ++k) {
            const CScriptVar* var = base[1 + k].var;
            if (var->cell != slots[k].cell || !cellMayStay(var))
                return false;
        }
        for (int32_t k = n; k < n + locals; ++k) {
            const CScriptVar* var = base[1 + k].var;
            if ((var->cell != CScriptVar::CELL_INT && var->cell != CScriptVar::CELL_FLOAT) || !cellMayStay(var))
                return false;
        }
        return true;
    }
    // Whether a frame frameStandsAsMade said yes to still does: the stack's count with it is
    // count, and its marker and the n cells (the same variables) still may stay.
    bool frameStillStands(CScriptVar* const* cells, int32_t n, int32_t count) const
    {
        const size_t markerPos = static_cast<size_t>(count - n - 1);
        if (entries.size() != static_cast<size_t>(count) || markers.empty() ||
            static_cast<size_t>(markers.back()) != markerPos)
            return false;
        const Entry* const base = &entries[markerPos];
        if (base->var->refCount != 0 || base->var->varFlags != CScriptVar::VF_BLOCK_FUNCTION)
            return false;
        for (int32_t k = 0; k < n; ++k) {
            const CScriptVar* var = base[1 + k].var;
            if (var != cells[k] || !cellMayStay(var))
                return false;
        }
        return true;
    }
    // A frame's cell that nothing refers to or flagged, and that is not the last hold on an
    // orphaned target.
    static bool cellMayStay(const CScriptVar* var)
    {
        if (var->refCount != 0 || var->varFlags != 0)
            return false;
        if (var->cell != CScriptVar::CELL_REF)
            return true;
        const CScriptVar* target = static_cast<const CScriptVarRef*>(var)->getTarget();
        return !target || target->refCount > 1 || !(target->varFlags & CScriptVar::VF_ORPHANED);
    }
    // The variables of the innermost frame's cells, by parameter (frameStandsAsMade said so).
    class FrameCells {
    public:
        explicit FrameCells(const CScriptVars& vars)
            : first(&vars.entries[static_cast<size_t>(vars.markers.back()) + 1])
        {
        }
        CScriptVar* operator[](int32_t k) const { return first[k].var; }

    private:
        const Entry* first;
    };
    // A block marker popped earlier, kept for the next push (null when there is none); the caller
    // sets it up as a new one.
    CScriptVarBlock* takeSpareMarker() { return spareCount > 0 ? spareMarkers[--spareCount] : nullptr; }
    CScriptVar* innermostBlock() const { return markers.empty() ? nullptr : entries[markers.back()].var; }
    CScriptVar* innermostFunctionBlock() const;
    bool innermostIsLoop() const;
    // Number of block markers on the stack.
    int32_t blockCount() const { return static_cast<int32_t>(markers.size()); }
    // The block marker n places below the innermost one (0: the innermost), or null.
    CScriptVar* markerFromTop(int32_t n) const
    {
        const int32_t i = blockCount() - 1 - n;
        return (n >= 0 && i >= 0) ? entries[markers[i]].var : nullptr;
    }
    // True when that marker is a function frame ("__funcblockbegin").
    bool isFunctionFrameFromTop(int32_t n) const;
    // The same for the innermost marker (there must be one); a marker under a shared name is told
    // by the name's address.
    bool innermostIsFunctionFrame() const
    {
        const Entry& entry = entries[static_cast<size_t>(markers.back())];
        if (entry.storage == Entry::NAME_SHARED && (entry.text == s_frameName || entry.text == s_blockName))
            return entry.text == s_frameName;
        return isFunctionFrameFromTop(0);
    }
    CScriptVar* varAt(int32_t position) const
    {
        const int32_t p = decode(position);
        return p >= 0 ? entries[p].var : nullptr;
    }
    const char* nameAt(int32_t position) const
    {
        const int32_t p = decode(position);
        return p >= 0 ? entries[p].name() : nullptr;
    }
    // Whether the variable is a block marker (its type is "block").
    static bool isMarker(CScriptVar* var);
    // Replaces the variable of an entry (the old one is released).
    bool replaceAt(int32_t position, CScriptVar* var);
    void clear();

    // The stack record of a save stream ("stack" mark, version 0, the entries).
    virtual bool save(_datastream& stream);
    // Empties the stack and reads the record; variables are made by the owning thread's script
    // classes. False when the stream is damaged or names a class the script does not know.
    virtual bool load(_datastream& stream);

    // The variable at a position as an operand keeps it: a top-level position, or the distance
    // from the top of the stack; null outside the stack.
    CScriptVar* varAtStored(int32_t stored) const
    {
        const int32_t p = (stored >= TOP_LEVEL && stored < TOP_LEVEL_END) ? stored - TOP_LEVEL : count() - 1 - stored;
        return (p >= 0 && p < count()) ? entries[p].var : nullptr;
    }
    // The topmost entry's variable, for reading locals in place: the one at distance d from the top
    // lies ENTRY_BYTES * d bytes below it. Only while the stack has entries.
    CScriptVar* const* topVarSlot() const { return &entries.back().var; }
    static constexpr int32_t ENTRY_BYTES = 32;
    // A stored position taken apart once, for reads that repeat: whether it counts from the top
    // and its distance from there, or its top-level index.
    struct StoredPlace {
        bool fromTop = false;
        int32_t index = 0;
    };
    static StoredPlace placeOf(int32_t stored)
    {
        if (stored >= TOP_LEVEL && stored < TOP_LEVEL_END)
            return {false, stored - TOP_LEVEL};
        return {true, stored};
    }
    // The stack as it stands, for several reads in a row that change nothing.
    class Reader {
    public:
        Reader() = default;
        explicit Reader(const CScriptVars& vars) : first(vars.entries.data()), n(vars.count()) {}
        // varAtStored of the stored position the place was taken from.
        CScriptVar* varAt(StoredPlace place) const
        {
            const int32_t p = place.fromTop ? n - 1 - place.index : place.index;
            return static_cast<uint32_t>(p) < static_cast<uint32_t>(n) ? first[p].var : nullptr;
        }

    private:
        const Entry* first = nullptr;
        int32_t n = 0;
    };
    // Changes whenever an entry below the first block marker is removed or replaced and when the
    // stack is emptied; drawn from one sequence for all stacks, so that a value names one stack in
    // one state. While it stays, the variable at a top-level position below topLevelEnd() stays.
    uint64_t topLevelGeneration() const { return generation; }
    // The first block marker's position (the count without markers).
    int32_t topLevelEnd() const { return markers.empty() ? count() : markers.front(); }
    // A stored position (either form) as a plain index, -1 outside the stack.
    int32_t decode(int32_t position) const
    {
        if (position >= TOP_LEVEL && position < TOP_LEVEL_END)
            position -= TOP_LEVEL;
        if (position < 0 || position >= count())
            return -1;
        return position;
    }

private:
    // A name is kept in the entry when it is short, as a shared text for the block markers, or
    // else as an owned copy: pushing a block or a local allocates nothing for its name.
    struct Entry {
        enum : uint8_t { NAME_INLINE, NAME_SHARED, NAME_OWNED };
        static constexpr size_t INLINE_SIZE = SHORT_NAME;

        // Left unset: every push fills the variable, the name and its storage itself (a pushed
        // marker costs no clearing of the 32 bytes first).
        Entry() {}

        CScriptVar* var;
        // Packed, so that the storage byte follows the inline name and an entry takes 32 bytes:
        // the stack's count is then a shift of its size in bytes. (The text pointer still lies on
        // an 8-byte boundary.)
        union [[gnu::packed]] {
            const char* text;
            char inlineText[INLINE_SIZE];
        };
        uint8_t storage;

        const char* name() const { return storage == NAME_INLINE ? inlineText : text; }
        // Where the inline name begins: it and the storage tag after it fill the rest.
        static constexpr size_t TAIL_OFFSET = sizeof(CScriptVar*);
    };
    static_assert(sizeof(Entry) == ENTRY_BYTES && offsetof(Entry, var) == 0, "a stack entry is four words");
    // The entries in order, as a vector keeps them, except that a push leaves its entry unset and
    // that room reserved beforehand takes a whole frame at once (grow).
    class EntryStack {
    public:
        EntryStack() = default;
        EntryStack(const EntryStack&) = delete;
        EntryStack& operator=(const EntryStack&) = delete;
        ~EntryStack() { ::operator delete(first); }

        size_t size() const { return static_cast<size_t>(last - first); }
        size_t capacity() const { return static_cast<size_t>(limit - first); }
        bool empty() const { return last == first; }
        Entry* data() { return first; }
        const Entry* data() const { return first; }
        Entry* begin() { return first; }
        Entry* end() { return last; }
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
        Entry& back() { return last[-1]; }
        const Entry& back() const { return last[-1]; }
        Entry& operator[](size_t i) { return first[i]; }
        const Entry& operator[](size_t i) const { return first[i]; }
        Entry& emplace_back()
        {
            if (last == limit)
                reserve(capacity() > 0 ? capacity() * 2 : 16);
            return *::new (last++) Entry;
        }
        // n entries pushed at once into room reserved before, unset (an entry needs no
        // construction: its storage came from operator new); the first of them.
        // Where the next entry goes (within the capacity): written before grow takes it.
        Entry* room() { return last; }
        Entry* grow(size_t n)
        {
            Entry* const at = last;
            last = at + n;
            return at;
        }
        void pop_back() { --last; }
        // The entries from at up off the stack, without a step for each.
        void setEnd(Entry* at) { last = at; }
        void erase(Entry* at)
        {
            memmove(static_cast<void*>(at), at + 1, static_cast<size_t>(last - at - 1) * sizeof(Entry));
            --last;
        }
        void reserve(size_t n)
        {
            if (n > capacity())
                moveTo(n);
        }

    private:
        // The entries moved into new room for n.
        [[gnu::noinline]] void moveTo(size_t n)
        {
            auto* fresh = static_cast<Entry*>(::operator new(n * sizeof(Entry)));
            const size_t kept = size();
            if (kept > 0)
                memcpy(static_cast<void*>(fresh), first, kept * sizeof(Entry));
            ::operator delete(first);
            first = fresh;
            last = fresh + kept;
            limit = fresh + n;
        }

        Entry* first = nullptr;
        Entry* last = nullptr;
        Entry* limit = nullptr;
    };
    static_assert(Entry::NAME_INLINE == 0 && offsetof(Entry, storage) == Entry::TAIL_OFFSET + SHORT_NAME &&
                      sizeof(FrameSlot::entryTail) == sizeof(Entry) - Entry::TAIL_OFFSET,
                  "a frame slot's tail is the entry's inline name and storage tag");
    // Top-level entries below this count are searched one by one; above it through the index.
    // The same holds for a search among the locals.
    static constexpr int32_t INDEX_THRESHOLD = 32;

    void pushNamedMarker(const char* markerName, CScriptVar* marker);
    void pushSharedMarker(const char* shared, CScriptVar* marker)
    {
        markers.push_back(count());
        Entry& entry = entries.emplace_back();
        entry.var = marker;
        entry.text = shared;
        entry.storage = Entry::NAME_SHARED;
    }
    void growForFrame(size_t need);
    // Takes apart the first n cells written above the frame's marker entry (a refused frame).
    static void unmakeCells(const Entry* frame, int32_t n);
    // Takes every entry above keep off the stack, from the top.
    void releaseAbove(const Entry* keep);
    void* takeCell()
    {
        if (cellCount == 0)
            return CScriptVar::operator new(CELL_SIZE);
        void* block = spareCells[--cellCount];
        cellInUse(block);
        return block;
    }
    // n cells (at most MAX_FRAME_CELLS) at once, the spares made up first where they run short.
    void* const* takeCells(int32_t n)
    {
        if (cellCount < n)
            addSpareCells(n);
        cellCount -= n;
        void* const* cells = spareCells + cellCount;
        for (int32_t k = 0; k < n; ++k)
            cellInUse(cells[k]);
        return cells;
    }
    void addSpareCells(int32_t n);
    void giveCell(void* block)
    {
        if (cellCount < s_cellLimit) {
            cellKept(block);
            spareCells[cellCount++] = block;
        } else {
            CScriptVar::operator delete(block, CELL_SIZE);
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    // A kept cell is poisoned while it waits: the address checker reports any use of it.
    static void cellKept(void* block) { ASAN_POISON_MEMORY_REGION(block, CELL_SIZE); }
    static void cellInUse(void* block) { ASAN_UNPOISON_MEMORY_REGION(block, CELL_SIZE); }
#else
    static void cellKept(void*) {}
    static void cellInUse(void*) {}
#endif
    int32_t findTopLevel(const char* name, int32_t top) const;
    // Brings the index up to the top-level entries [0, top).
    void indexTopLevel(int32_t top) const;
    // Entry positions by the hash of their case-folded name; each list ascends.
    using NameIndex = std::unordered_map<uint64_t, std::vector<int32_t>>;
    // The highest position of an entry named so in the index, -1 without one.
    int32_t innermostIndexed(const NameIndex& index, const char* name) const;
    // The innermost entry named so among the locals above stop (below: SCRIPT_NONE), found through
    // the local index.
    int32_t findLocalIndexed(const char* name, int32_t top, int32_t stop) const;
    // Brings the local index up to the entries [top, count()).
    void indexLocals(int32_t top) const;
    // Forgets what the indexes hold from the position up, while the entries are still there.
    void dropIndexFrom(int32_t position) const
    {
        if (position < indexed) {
            topIndex.clear();
            indexed = 0;
        }
        if (position < localIndexed)
            dropLocalsFrom(position);
    }
    void dropLocalsFrom(int32_t position) const;
    static void fillEntry(Entry& entry, const char* name, CScriptVar* var);
    static void freeName(Entry& entry);

    EntryStack entries;
    // Positions of the block markers, ascending.
    std::vector<int32_t> markers;
    // The top-level entries [0, indexed) by the hash of their case-folded name; positions ascend.
    // Keeps finding a global among many at constant cost.
    mutable NameIndex topIndex;
    mutable int32_t indexed = 0;
    // The locals [localFrom, localIndexed) the same way (localFrom: the first marker's position).
    // Keeps a compile scope or a function with many locals from searching them one by one; the
    // runtime's short searches (inside the innermost block) never build it.
    mutable NameIndex localIndex;
    mutable int32_t localFrom = 0;
    mutable int32_t localIndexed = 0;
    CScriptThread* thread;
    CScriptClasses* classes;
    CScriptVarBlock* spareMarkers[SPARE_MARKERS] = {};
    int32_t spareCount = 0;
    void* spareCells[SPARE_CELLS] = {};
    int32_t cellCount = 0;
#if defined(__SANITIZE_ADDRESS__)
    // The address checker must see every parameter's memory come and go.
    static constexpr int32_t DEFAULT_CELL_LIMIT = 0;
#else
    static constexpr int32_t DEFAULT_CELL_LIMIT = SPARE_CELLS;
#endif
    static inline int32_t s_cellLimit = DEFAULT_CELL_LIMIT;
    static inline CScriptVars* s_running = nullptr;
    static inline uint64_t s_generations = 0;
    uint64_t generation = ++s_generations;
    void topLevelChanged(int32_t p)
    {
        if (p < topLevelEnd())
            generation = ++s_generations;
    }
    // The shared marker names as the entries keep them.
    static const char* const s_blockName;
    static const char* const s_frameName;
    // The n cells of pushFreshCells pushed under their entry tails (room checked by the caller).
    void pushCellsNamed(const void* tails, int32_t n, bool isFloat, int32_t classIndex)
    {
        const size_t need = entries.size() + static_cast<size_t>(n);
        if (need > entries.capacity())
            growForFrame(need);
        if (cellCount < n)
            addSpareCells(n);
        void* const* cells = spareCells + (cellCount - n);
        Entry* const first = entries.room();
        const char* tail = static_cast<const char*>(tails);
        for (int32_t k = 0; k < n; ++k, tail += SHORT_NAME + 1) {
            cellInUse(cells[k]);
            first[k].var = isFloat ? makeFloatCellIn(cells[k], 0.0f, classIndex) : makeIntCellIn(cells[k], 0, classIndex);
            memcpy(reinterpret_cast<char*>(first + k) + Entry::TAIL_OFFSET, tail, SHORT_NAME + 1);
        }
        cellCount -= n;
        entries.grow(static_cast<size_t>(n));
    }
};

// The 16-bit reference count of a save record (saturated).
int16_t scriptSavedRefCount(const CScriptVar* var);
// Reads a data-stream text; false when the stream is damaged there.
bool scriptReadText(_datastream& stream, std::string& text);

}  // namespace zq
