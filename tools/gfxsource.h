#pragma once
// The readable source of the sample folder's graphics (tools/gamedata/graphics.txt) and its
// generator: graphics packs of coloured shapes with outlines, their rendered shadows, the
// sections of "DynGFX.ini" and sprite-list files of interface pictures.
//
// Lines (blank lines and lines starting with '#' are skipped):
//   pack <file>                                   starts a pack in gfx\ ("NAME.MTU")
//   frames <base> <count> <w> <h> <shape> <fill> <outline>
//                                                 frames <base>0001 .. of the current pack; each
//                                                 turns a direction mark by 360 / count degrees
//   shadows <base> <count> <w> <h> <shape>        rendered-shadow pictures of the same shape
//   section <name>                                starts a section of "DynGFX.ini"
//   load <Load value> [| <Data value>]            the next key of the section
//   block                                         the next key starts a new block of 20
//   sprites <file> <list> <count> <w> <h> <shape> <fill> <outline> [centred]
//                                                 a list of a sprite-list file in gfx; "centred"
//                                                 puts the pictures' hot spot at their centre (the
//                                                 object sprites: drawn centred on the object; a
//                                                 solid silhouette, a shadow, a tenth of its size
//                                                 towards the lower right)
//   icons <file> <list> <w> <h> <fill> <outline> <figure w> <figure h> <angle> <silhouette>...
//                                                 command-menu icons added to a list: one plate per
//                                                 silhouette, the figure centred on it, turned by
//                                                 the angle, its party region in the outline colour
// Shapes: box, circle, diamond, ring (a circle's band), arrow (a pointer whose tip is the centre),
// frame (a box's band, an eighth of the shorter side wide), stripe (a thin band down the middle, a
// sixteenth of the width), and the silhouettes of tools/silhouettes.h: "<name>" the body with its
// details and its party region dark, "<name>-party" the party region alone, "<name>-solid" the whole
// outline in the fill colour (shadows). The silhouettes turn with the frames; the plain shapes
// turn only their direction mark.
// Colours: six hexadecimal digits RRGGBB (not black, which is
// transparent).

#include <cstdint>
#include <string>

#include "gfx/sprites/puregfx.h"

namespace zq {

class CGfxSource {
public:
    // Reads the source and writes the files into the game folder; false with error() set.
    bool generate(const std::string& sourcePath, const std::string& gameFolder);
    bool generateText(const std::string& text, const std::string& gameFolder);
    const std::string& error() const { return m_error; }

    // A 24-bit picture of a shape with its outline and a direction mark at the angle (degrees).
    static PUREGFX* paintShape(int32_t width, int32_t height, const std::string& shape, uint32_t fill,
                               uint32_t outline, int32_t angle);
    // A command-menu icon: a plate of the fill colour with an outline and the silhouette centred on it.
    static PUREGFX* paintIcon(int32_t width, int32_t height, uint32_t fill, uint32_t outline, int32_t figureWidth,
                              int32_t figureHeight, int32_t angle, const std::string& silhouette);
    // The rendered shadow of a shape: its silhouette, offset, on a plain grey background.
    static PUREGFX* paintShadow(int32_t width, int32_t height, const std::string& shape);

private:
    std::string m_error;
};

}  // namespace zq
