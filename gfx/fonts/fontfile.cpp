// Reading and writing font files.
#include "gfx/fonts/fontfile.h"

#include <cstdio>

#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/tgachunk.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/chunkfile.h"

namespace zq {

namespace {

// Reads font files into glyph lists and writes them from glyph sources. loadFontFile walks the
// glyph sequence and the code sequence in step, pairing them by position alone, and passes each
// glyph through prepareGlyph before the list takes it. writeFontFile writes all glyphs first and
// then all codes in the same order, which is what keeps the pairs together. The helpers that enter
// a sub-chunk climb back to the level they started from, because the next step moves on from
// there.
constexpr uint32_t kHighestCode = 255;
// More glyph chunks than this mean a damaged file (a link cycle).
constexpr size_t kMaxGlyphChunks = 65536;

// Opens the file and enters the first chunk of the named sequence inside "[TGAs]".
bool enterSequence(CChunkFile& file, const char* path, const char* name)
{
    if (!file.open(path, CChunkFile::kModeRead) || !file.findChunkPath("[TGAs]", name))
        return false;
    // A sequence without a first child counts as a failure, so a font file with no glyphs does not
    // load.
    return file.getHeader().firstChild != 0 && file.gotoSubChunk();
}

bool readCode(CChunkFile& index, uint16_t& code)
{
    if (index.getHeader().firstChild == 0 || !index.gotoSubChunk())
        return false;
    const bool read = index.getChunkDataSize() >= 2 && index.readChunkUShort(code);
    // Climbs back before the read result is looked at, so the index stands on the glyph's own
    // chunk again and gotoNextChunk can reach the next code.
    return index.gotoParentChunk() && read;
}

void prepareGlyph(PUREGFX* glyph, int32_t displayFormat)
{
    // The order matters: pixels are brought to 16 bits and then to the display format before
    // compression, since the format conversion and the compression both pass over glyphs that are
    // already compressed.
    if (glyph->sBpp == 1)
        pureGfx_convertTo16(glyph, false);
    if ((glyph->usFlags & PGA_FORMAT0555) && !(glyph->usFlags & PGA_COMPRESSED))
        pureGfx_convertToDisplay(glyph, displayFormat);
    if (glyph->sBpp == 2 && !(glyph->usFlags & PGA_COMPRESSED))
        pureGfx_compress(glyph);
}

bool writeGlyph(CChunkFile& file, const PUREGFX* glyph, size_t n)
{
    char name[24];  // room for any size_t
    std::snprintf(name, sizeof name, "%zu", n);
    std::vector<uint8_t> record;
    return CTGAUtilityChunkFile::encodeUncompressed(glyph, record) && file.addNamedSubChunk(name) &&
           file.writeChunkData(record.data(), static_cast<int32_t>(record.size())) && file.gotoParentChunk();
}

bool writeCode(CChunkFile& file, uint16_t code, size_t n)
{
    char name[24];  // room for any size_t
    std::snprintf(name, sizeof name, "%zu", n);
    // Goes two levels down, to the numbered chunk and its "idx" child, so it takes two steps up to
    // return to the sequence.
    return file.addNamedSubChunk(name) && file.addNamedSubChunk("idx") && file.writeChunkUShort(code) &&
           file.gotoParentChunk() && file.gotoParentChunk();
}

}  // namespace

bool loadFontFile(const char* path, CPureGfxList& list, int32_t displayFormat)
{
    CChunkFile glyphs;
    CChunkFile index;
    // The same file is opened twice so that each sequence keeps its own read position.
    if (!path || !enterSequence(glyphs, path, "[CharSet]") || !enterSequence(index, path, "[ftIdx]")) {
        logError("font file '%s': cannot be read", path ? path : "");
        return false;
    }
    CTGAUtilityChunkFile reader;
    for (size_t n = 0; n < kMaxGlyphChunks; ++n) {
        uint16_t code = 0;
        PureGfxPtr glyph(pureGfx_alloc());
        if (!readCode(index, code) || !reader.read(glyphs, glyph.get(), glyphs.getChunkDataSize())) {
            logError("font file '%s': glyph %zu cannot be read", path, n);
            return false;
        }
        if (code > kHighestCode) {
            logWarning(1, "font file '%s': glyph %zu has the code %u above 255 and is skipped", path, n,
                       static_cast<unsigned>(code));
        } else {
            prepareGlyph(glyph.get(), displayFormat);
            // Once setAt succeeds the list holds the glyph, so the local pointer must let go of
            // it; a refused glyph stays with the local pointer.
            if (list.setAt(code, glyph.get()))
                glyph.release();
            else
                logWarning(1, "font file '%s': a second glyph for the code %u is skipped", path,
                           static_cast<unsigned>(code));
        }
        // Checked after the pair is handled, so the last one is kept: three glyphs with two codes
        // load two glyphs and still succeed.
        if (glyphs.getHeader().next == 0 || index.getHeader().next == 0)
            return true;
        if (!glyphs.gotoNextChunk() || !index.gotoNextChunk())
            return false;
    }
    logError("font file '%s': too many glyphs", path);
    return false;
}

const std::vector<std::string>& gameFontNames()
{
    // Built on the first call and shared afterwards. The order matters to CStandardFonts, which
    // uses a name's position as the index of its font.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = {"fnt_system", "fnt_small",       "fnt_tiny",  "fnt_ingame",
                                         "fnt_ingame_bold", "fnt_dialog", "fnt_digital"};
        for (int i = 0; i < 16; ++i)
            list.push_back("fnt_ig" + std::to_string(i));
        return list;
    }();
    return names;
}

std::string fontFilePath(const std::string& folder, const std::string& name)
{
    return folder + "/gfx/fonts/" + name + ".fnt";
}

bool writeFontFile(const char* path, const std::vector<FontGlyphSource>& glyphs)
{
    CChunkFile file;
    if (!file.open(path, CChunkFile::kModeCreate))
        return false;
    bool ok = file.addNamedChunk("[TGAs]") && file.addNamedSubChunk("[CharSet]");
    for (size_t n = 0; ok && n < glyphs.size(); ++n)
        ok = writeGlyph(file, glyphs[n].glyph, n);
    // Steps up from "[CharSet]" first, so that "[ftIdx]" becomes its sibling inside "[TGAs]".
    ok = ok && file.gotoParentChunk() && file.addNamedSubChunk("[ftIdx]");
    for (size_t n = 0; ok && n < glyphs.size(); ++n)
        ok = writeCode(file, glyphs[n].code, n);
    return file.close() && ok;
}

}  // namespace zq
