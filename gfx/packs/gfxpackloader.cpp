// Loading graphics packs into the animation tables: frames, silhouette and rendered shadows,
// alpha pictures, cropping and compression.
#include "gfx/packs/gfxlist.h"

#include <cstdio>
#include <functional>

#include "gfx/draw/spritebuild.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/tgautility.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "zqgen_lib/diagnostics/log.h"

namespace zq {

namespace {

// Loads the frames of one pack file into the sprite, shadow and alpha tables. LoadGFXPack opens a
// PackLoader, which reads the whole file and its directory, and then runs three passes over the
// pack's entries: decode frames and rendered shadows, build alpha pictures, finish the sprites.
// The order matters because the alpha pass needs sprites that are still uncropped and
// uncompressed. The tables are shared between packs, so an entry can refer to a sprite that an
// earlier pack left there. Frames that cannot be used are skipped and the rest goes on.
constexpr uint32_t kFrameOptions = TGA_TO_DISPLAY | TGA_24TO16;

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::string resolved;
    if (!platform::resolveInRoot(platform::currentDirectory(), path, resolved))
        return false;
    FILE* file = std::fopen(resolved.c_str(), "rb");
    if (!file)
        return false;
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    // A read of 0 bytes means either end of file or an error; this tells them apart and has to run
    // before the file is closed.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool inTable(int32_t frame)
{
    return frame >= 0 && frame < kAnimTableSize;
}

// The slot takes over the sprite and frees the one it held, so a later entry for the same number
// replaces the earlier one. Storing the same pointer again must not free it.
void store(PUREGFX*& slot, PUREGFX* sprite)
{
    if (slot != sprite)
        pureGfx_free(slot);
    slot = sprite;
}

// One loaded pack: its bytes and directory.
class PackLoader {
public:
    PackLoader(const GfxPackNode& node, AnimTables& tables, const GfxPackSettings& settings)
        : m_node(node), m_tables(tables), m_settings(settings)
    {
    }

    bool open()
    {
        // Folder and name are joined as they are, so the folder has to end with its separator, as
        // the default does.
        if (!readWholeFile(m_settings.folder + m_node.name, m_data)) {
            logError("graphics pack '%s': cannot be read", m_node.name.c_str());
            return false;
        }
        if (!parseGfxPackDirectory(m_data.data(), m_data.size(), m_directory)) {
            logError("graphics pack '%s': directory does not fit the file", m_node.name.c_str());
            return false;
        }
        return true;
    }

    void loadFrames()
    {
        for (const GfxListEntry& entry : m_node.entries)
            forEachGfxEntryFrame(entry, [&](int32_t file, int32_t target, int32_t second) { loadFrame(entry, file, target, second); });
        // A separate pass, so an alpha line may stand before the line that loads its frame.
        for (const GfxListEntry& entry : m_node.entries) {
            if (entry.sType != GFXENTRY_ALPHA4)
                continue;
            forEachGfxEntryFrame(entry, [&](int32_t file, int32_t, int32_t second) { loadAlpha(entry, file, second); });
        }
        // Cropping and compressing come last, since loadAlpha turns away compressed frames and
        // frames of another size.
        for (const GfxListEntry& entry : m_node.entries) {
            if (!isFinished(entry.sType))
                continue;
            forEachGfxEntryFrame(entry, [&](int32_t, int32_t target, int32_t) { finishFrame(entry, target); });
        }
    }

private:
    // Types answered with false either load no sprite at their target number or keep it as
    // decoded, without mask shadow, crop or compression.
    static bool isFinished(int16_t type)
    {
        switch (type) {
        case GFXENTRY_RENDERSHADOW4:
        case GFXENTRY_ALPHA4:
        case GFXENTRY_CONVERT2_FOWSHAPE:
        case GFXENTRY_LOAD_ON_3DCARD:
        case GFXENTRY_LOAD_ON_3DCARD_NOBORDER:
        case GFXENTRY_LOAD_ON_3DCARD_SINGLE: return false;
        default: return true;
        }
    }

    // Decodes pack frame n of the entry's base name; null (logged) when it is missing or broken.
    PUREGFX* decodeFrame(const GfxListEntry& entry, int32_t n, uint32_t options)
    {
        char name[300];
        // The number is padded to four digits: base EXPL and frame 12 look for "EXPL0012", which
        // also finds "EXPL0012.TGA".
        std::snprintf(name, sizeof name, "%s%04d", entry.pszName.c_str(), n);
        std::string frame = name;
        upperAscii(frame);
        const GfxPackDirEntry* dir = findGfxPackEntry(m_directory, frame);
        if (!dir) {
            logError("graphics pack '%s': frame '%s' is not in the directory", m_node.name.c_str(), frame.c_str());
            return nullptr;
        }
        if (dir->offset >= m_data.size()) {
            logError("graphics pack '%s': frame '%s' lies outside the pack", m_node.name.c_str(), frame.c_str());
            return nullptr;
        }
        PureGfxPtr sprite(pureGfx_alloc());
        const std::string what = m_node.name + ":" + frame;
        CTGAUtility decoder;
        decoder.setTargetFormat(m_settings.displayFormat);
        // The directory gives no lengths, so the decoder is offered everything up to the end of
        // the pack. If it fails, the smart pointer frees the sprite.
        if (!decoder.decode(sprite.get(), m_data.data() + dir->offset, m_data.size() - dir->offset, options, what.c_str()))
            return nullptr;
        return sprite.release();
    }

    bool checkFrameNumber(const GfxListEntry& entry, int32_t frame)
    {
        if (inTable(frame))
            return true;
        logError("graphics pack '%s': frame number %d of '%s' is outside the tables", m_node.name.c_str(), frame,
                 entry.pszName.c_str());
        return false;
    }

    // Shrinks a shadow by the shadow scale, frames it and converts it for the display.
    void finishShadow(PUREGFX* shadow) const
    {
        // Shrinking works on 555 pixels and therefore comes before the conversion to the display
        // format.
        if (m_settings.shadowScale > 1)
            pureGfx_shrink555(shadow, m_settings.shadowScale);
        pureGfx_addBorder(shadow);
        pureGfx_convertToDisplay(shadow, m_settings.displayFormat);
    }

    void loadFrame(const GfxListEntry& entry, int32_t file, int32_t target, int32_t second)
    {
        // Alpha pictures wait for loadAlpha, and FOWSHAPE entries put nothing into the tables
        // here.
        if (entry.sType == GFXENTRY_ALPHA4 || entry.sType == GFXENTRY_CONVERT2_FOWSHAPE)
            return;
        if (entry.sType != GFXENTRY_RENDERSHADOW4) {
            if (!checkFrameNumber(entry, target))
                return;
            if (PUREGFX* sprite = decodeFrame(entry, file, kFrameOptions))
                store(m_tables.sprites[target], sprite);
            return;
        }
        // A rendered shadow belongs to the second number; the target is not used, so it may lie
        // outside the tables.
        if (!checkFrameNumber(entry, second))
            return;
        // Decoded without TGA_TO_DISPLAY because finishShadow converts the result at its end;
        // asking for it here would convert twice.
        PureGfxPtr picture(decodeFrame(entry, file, TGA_24TO16));
        if (!picture)
            return;
        // Uses the sprite the slot holds at this moment, so the line that loads it has to come
        // earlier in the list.
        PUREGFX* shadow = pureGfx_createRenderShadow555(picture.get(), m_tables.sprites[second]);
        if (!shadow)
            return;
        finishShadow(shadow);
        store(m_tables.shadows[second], shadow);
    }

    void loadAlpha(const GfxListEntry& entry, int32_t file, int32_t second)
    {
        if (!checkFrameNumber(entry, second))
            return;
        PureGfxPtr alpha(decodeFrame(entry, file, kFrameOptions));
        if (!alpha)
            return;
        // The frame at the second number is split by the picture into its alpha-table entry.
        const PUREGFX* frame = m_tables.sprites[second];
        // The picture and the frame must match in width and height, and the frame must still be
        // plain 16-bit pixels; one that an earlier pack has already compressed is refused.
        if (!frame || frame->sBpp != 2 || (frame->usFlags & PGA_COMPRESSED) || frame->sWidth != alpha->sWidth ||
            frame->sHeight != alpha->sHeight || (alpha->sBpp != 1 && alpha->sBpp != 2)) {
            logError("graphics pack '%s': alpha picture %d of '%s' has no frame %d of its size: skipped",
                     m_node.name.c_str(), file, entry.pszName.c_str(), second);
            return;
        }
        buildAlphaSprite(m_tables, alpha.get(), entry.sSecondParam, 0.0f, second, layoutOf(m_settings.displayFormat));
    }

    static PixelLayout16 layoutOf(int32_t displayFormat)
    {
        PixelLayout16 layout;
        SetPixelLayout16(displayFormat, layout);
        return layout;
    }

    void finishFrame(const GfxListEntry& entry, int32_t target)
    {
        // No message here, because loadFrame has already logged the same number.
        if (!inTable(target))
            return;
        PUREGFX* sprite = m_tables.sprites[target];
        // Also passes over a target that an earlier entry has finished, so overlapping entries do
        // not compress a sprite twice.
        if (!sprite || sprite->sBpp != 2 || (sprite->usFlags & PGA_COMPRESSED))
            return;
        if (entry.lHasShadow) {
            // The mask is taken from the full picture, before cropping changes its size.
            if (PUREGFX* shadow = pureGfx_createMask(sprite)) {
                finishShadow(shadow);
                store(m_tables.shadows[target], shadow);
            }
        }
        if (entry.sType == GFXENTRY_UNCOMPRESSED)
            return;
        pureGfx_crop(sprite);
        pureGfx_compress(sprite);
    }

    // References only: the node, tables and settings must outlive the loader, which lives for one
    // LoadGFXPack call.
    const GfxPackNode& m_node;
    AnimTables& m_tables;
    const GfxPackSettings& m_settings;
    std::vector<uint8_t> m_data;
    std::vector<GfxPackDirEntry> m_directory;
};

}  // namespace

bool LoadGFXPack(const GfxPackNode& pack, AnimTables& tables, const GfxPackSettings& settings)
{
    PackLoader loader(pack, tables, settings);
    if (!loader.open())
        return false;
    // Frames that fail do not change the result; false means that the file or its directory could
    // not be read.
    loader.loadFrames();
    return true;
}

void LoadGFXPacks(const CGfxList& list, AnimTables& tables, const GfxPackSettings& settings)
{
    // The result is ignored so that one unreadable pack does not stop the others.
    for (const auto& pack : list.packs)
        LoadGFXPack(*pack, tables, settings);
}

bool LoadNextGFXPack(const CGfxList& list, size_t& next, AnimTables& tables, const GfxPackSettings& settings)
{
    if (next >= list.packs.size())
        return false;
    // next moves on even when the pack fails, so a caller looping until false cannot get stuck on
    // it.
    LoadGFXPack(*list.packs[next++], tables, settings);
    return true;
}

}  // namespace zq
