// Sprite lists and their loading from sprite-list chunk files.
#include "gfx/sprites/puregfxlist.h"

#include <unordered_set>

#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {

// Owns sprites through plain pointers and fills a list from a chunk file. The file's current chunk
// is the state that the loading steps share: gotoList leaves it on the first frame, and loadTGAs
// moves it along the sibling chunks. Each frame is read into a fresh sprite, made ready by
// prepareFrame and handed to setAt.
CPureGfxList::~CPureGfxList()
{
    freeAll();
}

void CPureGfxList::freeAll()
{
    for (PUREGFX*& sprite : m_sprites)
        pureGfx_free(sprite);
    m_sprites.clear();
}

bool CPureGfxList::setAt(size_t index, PUREGFX* sprite)
{
    // Growing comes first, so index 4 on an empty list makes five entries. A null entry counts as
    // free.
    if (index >= m_sprites.size())
        m_sprites.resize(index + 1, nullptr);
    if (m_sprites[index])
        return false;
    m_sprites[index] = sprite;
    return true;
}

namespace {

// Makes a frame read from a sprite list ready to draw.
void prepareFrame(PUREGFX* sprite, bool greenAsTransparent)
{
    if (greenAsTransparent) {
        // Black must become 1 before green becomes 0; in the other order the new zeros would turn
        // into 1 and lose their transparency.
        pureGfx_convert555Pixels(sprite, 0, 1);
        pureGfx_convert555Pixels(sprite, 0x03E0, 0);
    }
    if (!(sprite->usFlags & PGA_FORMAT4444) && (sprite->usFlags & PGA_FORMAT0555))
        pureGfx_convertToDisplay(sprite, g_pixelLayout16.selector);
    // pureGfx_compress reports an error for sprites that are already compressed, so these are
    // passed over.
    if (sprite->sBpp == 2 && !(sprite->usFlags & PGA_COMPRESSED))
        pureGfx_compress(sprite);
}

bool gotoList(CChunkFile& file, const char* listName)
{
    if (!file.gotoChunkAtPos(CChunkFile::kMagicSize) || !file.findChunk("[TGAs]"))
        return false;
    if (file.getHeader().firstChild == 0 || !file.gotoSubChunk() || !file.findChunk(listName))
        return false;
    return file.getHeader().firstChild != 0 && file.gotoSubChunk();
}

}  // namespace

bool loadTGAs(CChunkFile& file, CPureGfxList& list, const char* listName, bool greenAsTransparent)
{
    if (!listName || !gotoList(file, listName)) {
        logError("sprite list '%s': not found in '%s'", listName ? listName : "", file.getPath());
        return false;
    }
    CTGAUtilityChunkFile reader;
    std::unordered_set<int32_t> seen;  // a damaged file may link its frames in a ring
    for (size_t frame = 0;; ++frame) {
        PureGfxPtr sprite(pureGfx_alloc());
        if (!seen.insert(file.getChunkPos()).second || !reader.read(file, sprite.get(), file.getChunkDataSize())) {
            logError("sprite list '%s': frame %zu cannot be read", listName, frame);
            return false;
        }
        prepareFrame(sprite.get(), greenAsTransparent);
        // When the slot is taken, the smart pointer keeps the new sprite and frees it, the old
        // entry stays and reading goes on.
        if (list.setAt(frame, sprite.get()))
            sprite.release();
        if (file.getHeader().next == 0)
            return true;
        if (!file.gotoNextChunk())
            return false;
    }
}

}  // namespace zq
