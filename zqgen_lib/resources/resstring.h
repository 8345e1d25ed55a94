#pragma once
// CResString: a reference to a named resource (a sprite list, a mesh list or a tile group) that
// resolves its name on first use and caches the result. A failed lookup is remembered (flag bit 0)
// so a missing resource costs one search until the reference is reset. References registered
// with a finder are reset by it when resources are unloaded. References never own what they
// point to.
//
// Chunk form: a sub-chunk "[resString]" of the current chunk whose data are the name's characters
// and one zero byte; a reference without a name writes nothing.

#include <cstdint>

namespace zq {

class CChunkFile;
class CResFinder;
class CResource;
class CTileGroup;

class CResString {
public:
    static constexpr uint16_t kLookupFailed = 0x1;
    static constexpr int kMaxChunkNameLength = 1023;

    // Finds a tile group by name in the tile-set tables (in index order); stores the table index.
    using TileGroupFinder = CTileGroup* (*)(const char* name, int16_t* tableIndex);

    CResString() = default;
    explicit CResString(const char* name);
    CResString(const CResString&) = delete;
    CResString& operator=(const CResString&) = delete;
    virtual ~CResString();

    static CResString* create(const char* name);

    // Replaces the name (a counted copy; null clears it). The resolution stays as it is.
    void setName(const char* name);
    const char* getName() const { return m_name; }

    // The resource of the name, resolved on first use. With registerRef the reference joins the
    // finder of its kind once it has resolved.
    CResource* getGfx(bool registerRef);
    CResource* getMesh(bool registerRef);
    CTileGroup* getTileGroup(bool registerRef);

    // Writes the "[resString]" sub-chunk; true (also when there is no name to write).
    bool writeChunk(CChunkFile& file) const;
    // Reads the name from the "[resString]" sub-chunk of the current chunk; false without one.
    bool readChunk(CChunkFile& file);

    // Forgets the resolution: nothing resolved, flags 0, no owner, both indices -1.
    void reset();

    static void setTileGroupFinder(TileGroupFinder finder);

    void* resolved() const { return m_resolved; }
    int16_t tableIndex() const { return m_tableIndex; }
    int16_t secondIndex() const { return m_secondIndex; }
    uint16_t flags() const { return m_flags; }
    CResFinder* owner() const { return m_owner; }

private:
    friend class CResFinder;

    void* resolve(void* found, CResFinder& finder, bool registerRef);

    char* m_name = nullptr;
    void* m_resolved = nullptr;
    int16_t m_tableIndex = -1;
    int16_t m_secondIndex = -1;
    uint16_t m_flags = 0;
    CResFinder* m_owner = nullptr;
};

}  // namespace zq
