// The generator of the sample folder's graphics from their readable source.
#include "tools/gfxsource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "gfx/packs/gfxlistwriter.h"
#include "gfx/packs/gfxpack.h"
#include "gfx/sprites/spritelistwriter.h"
#include "gfx/sprites/tgachunk.h"
#include "tools/silhouettes.h"

namespace zq {

namespace {

// Both greys of a rendered shadow are non-black, because black counts as transparent and would
// leave holes in the picture.
constexpr uint32_t kShadowBackground = 0xC0C0C0;
constexpr uint32_t kShadowSilhouette = 0x404040;
// Pixels by which paintShadow moves the silhouette right and down; it is subtracted from the
// coordinates that are tested.
constexpr int32_t kShadowOffset = 2;
// An icon's figure: light steel with a white outline; its party region takes the plate's outline.
constexpr uint32_t kIconFigure = 0xA8B4C4;
constexpr uint32_t kIconFigureOutline = 0xF0F4F8;

// Whether a pixel belongs to a plain shape, worked out from the formula alone, so it can be asked
// about coordinates outside the picture too. "box" has no branch of its own and takes the final
// return; isShape is what keeps unknown words from getting that far.
bool isInside(const std::string& shape, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // A one-pixel margin stays empty on every side: with w = 8 only x = 1 to 6 can be inside. The
    // edge tests in paintShape rely on it to find an outside neighbour at the picture's border.
    if (x < 1 || y < 1 || x > w - 2 || y > h - 2)
        return false;
    // Coordinates are scaled to about -1 .. 1 around the centre. With w = 8, cx is 3.5 and rx is
    // 3, so x = 1 gives -0.83 and x = 6 gives 0.83. A width or height of 2 would make the divisor
    // zero, which readSize rules out.
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    const double rx = w / 2.0 - 1, ry = h / 2.0 - 1;
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    if (shape == "circle")
        return dx * dx + dy * dy <= 1.0;
    if (shape == "diamond")
        return std::fabs(dx) + std::fabs(dy) <= 1.0;
    if (shape == "ring") {
        // This is the squared distance, so the limit 0.6 puts the inner rim at about 0.77 of the
        // outer radius.
        const double r = dx * dx + dy * dy;
        return r <= 1.0 && r >= 0.6;
    }
    if (shape == "frame") {
        // A box's band an eighth of the shorter side wide: a frame around a see-through middle.
        const int32_t band = std::min(w, h) / 8;
        // For 64 x 32 the band is 4: x = 1 to 4 and x = 59 to 62 pass, since the margin has
        // already dropped the outermost pixels. A shorter side below 8 gives band 0, and then no
        // pixel passes.
        return x <= band || y <= band || x >= w - 1 - band || y >= h - 1 - band;
    }
    // The limit is half the stripe's width, applied to both sides of the centre: w = 64 accepts x
    // = 30 to 33, four pixels.
    if (shape == "stripe")  // a thin band down the middle, a sixteenth of the width
        return std::fabs(x - cx) <= w / 32.0;
    if (shape == "arrow") {
        // A pointer whose tip is the picture's centre: a triangle down and to the right of it,
        // two fifths of the picture high.
        const double u = x - cx, v = y - cy, tall = h * 0.4;
        // Three edges bound the triangle: a vertical one below the tip, a diagonal one where v
        // equals u, and a lower one that rises by 0.45 pixel for each pixel to the right.
        return u >= 0 && v >= u && v <= tall - u * 0.45;
    }
    return true;
}

// A silhouette's name and how it is painted: "tank" the body with its details and a dark party
// region, "tank-party" the party region alone (the part the party colour tints), "tank-solid" the
// whole outline in one colour (shadows).
enum class SilhouettePaint { Body, Party, Solid };

// Splits a shape word into a silhouette name and its paint mode; false when the remaining name is
// no known silhouette. Both outputs are set even then, so callers must look at the result before
// using them.
bool splitSilhouette(const std::string& shape, std::string& name, SilhouettePaint& paint)
{
    name = shape;
    paint = SilhouettePaint::Body;
    // The comparison is made on the full word, not on the shortened name, so at most one suffix
    // comes off. The strict size test keeps a bare "-party" from turning into an empty name.
    for (const auto& [suffix, kind] : {std::pair{"-party", SilhouettePaint::Party}, std::pair{"-solid", SilhouettePaint::Solid}}) {
        const std::string end(suffix);
        if (shape.size() > end.size() && shape.compare(shape.size() - end.size(), end.size(), end) == 0) {
            name = shape.substr(0, shape.size() - end.size());
            paint = kind;
        }
    }
    return isSilhouette(name);
}

// The plain names here must match the branches of isInside: a name added only here would be
// painted as a box.
bool isShape(const std::string& shape)
{
    std::string name;
    SilhouettePaint paint;
    return shape == "box" || shape == "circle" || shape == "diamond" || shape == "ring" || shape == "arrow" ||
           shape == "frame" || shape == "stripe" || splitSilhouette(shape, name, paint);
}

// The colour scaled by the factor, never black (black is transparent).
uint32_t scaleRgb(uint32_t rgb, double factor)
{
    uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const double channel = double((rgb >> shift) & 0xFF) * factor;
        // Rounds and limits each channel on its own, so a bright colour cannot spill into its
        // neighbour: 0xFF times 1.15 is 293 and becomes 255.
        out |= uint32_t(std::clamp(std::lround(channel), 0L, 255L)) << shift;
    }
    return out != 0 ? out : 0x010101;
}

// Writes one pixel as three bytes, red first, in rows without padding. Coordinates are not
// checked, so callers must stay within the picture, and the sprite must still be in its 24-bit
// form.
void setRgb(PUREGFX* sprite, int32_t x, int32_t y, uint32_t rgb)
{
    uint8_t* p = sprite->pData + (y * sprite->sWidth + x) * 3;
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
}

// Takes over the sprite: it is freed here once encoded, so the caller must not touch it
// afterwards.
std::vector<uint8_t> tgaOf(PUREGFX* sprite)
{
    std::vector<uint8_t> tga;
    pureGfx_encodeTGA(sprite, tga);
    pureGfx_free(sprite);
    return tga;
}

// Pads the number to four digits: base "ABC" and 7 give "ABC0007.TGA". The limit of 9999 in
// readSize keeps all names of a line equally long.
std::string frameName(const std::string& base, int32_t n)
{
    char number[12];  // any int32_t with its sign
    std::snprintf(number, sizeof number, "%04d", n);
    return base + number + ".TGA";
}

// A failed open already puts the stream into its failed state, so the single test at the end
// covers both opening and writing.
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// What the source describes, collected before anything is written.
struct Collected {
    // Kept in source order, because frame lines append to the last pack. A pack name used twice
    // makes two entries, and the later one is written over the earlier file.
    std::vector<std::pair<std::string, std::vector<GfxPackFile>>> packs;
    std::vector<std::pair<std::string, std::vector<GfxListLine>>> sections;
    // Owns the finished pictures, keyed by file name; the lists within a file keep the order in
    // which they first appear.
    std::map<std::string, std::vector<std::pair<std::string, std::vector<PureGfxPtr>>>> spriteFiles;
    // Set by "block" and used up by the next "load". A "section" line in between does not clear
    // it.
    bool nextBlock = false;
};

// Turns one source line at a time into entries of Collected, which must outlive the reader. Lines
// depend on earlier ones: frames go to the latest pack and keys to the latest section, so the
// order of calls matters.
class SourceReader {
public:
    explicit SourceReader(Collected& out) : m_out(out) {}

    // Empty on success, else the reason.
    std::string line(const std::string& text)
    {
        std::istringstream in(text);
        std::string word;
        in >> word;
        if (word.empty() || word[0] == '#')
            return "";
        if (word == "pack")
            return pack(in);
        if (word == "frames" || word == "shadows")
            return frames(in, word == "shadows");
        if (word == "section")
            return section(in);
        // The value is cut from the raw text instead of the stream because it may contain spaces.
        // Only white space can stand before the first "load", so the search finds the keyword
        // itself.
        if (word == "load")
            return load(text.substr(text.find("load") + 4));
        if (word == "block") {
            m_out.nextBlock = true;
            return "";
        }
        if (word == "sprites")
            return sprites(in);
        if (word == "icons")
            return icons(in);
        return "unknown line '" + word + "'";
    }

private:
    // Requires exactly six digits, so a missing word fails too. The digits are checked before
    // std::stoul, which would otherwise throw on bad text or accept a prefix such as "0x".
    static bool readColour(std::istream& in, uint32_t& colour)
    {
        std::string hex;
        in >> hex;
        if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        colour = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        return colour != 0;
    }

    // Reads the four fields shared by the picture lines and checks them together. Sides above 2
    // keep the half sizes used for scaling positive.
    static bool readSize(std::istream& in, int32_t& count, int32_t& w, int32_t& h, std::string& shape)
    {
        in >> count >> w >> h >> shape;
        return in && count > 0 && count <= 9999 && w > 2 && h > 2 && w <= 1024 && h <= 1024 && isShape(shape);
    }

    std::string pack(std::istream& in)
    {
        std::string name;
        in >> name;
        if (name.empty())
            return "pack without a name";
        m_out.packs.push_back({name, {}});
        return "";
    }

    std::string frames(std::istream& in, bool shadows)
    {
        if (m_out.packs.empty())
            return "frames before the first pack";
        std::string base, shape;
        int32_t count = 0, w = 0, h = 0;
        uint32_t fill = 0, outline = 0;
        in >> base;
        if (!readSize(in, count, w, h, shape))
            return "bad frame count, size or shape";
        // A shadow line carries no colours, so the short circuit leaves the stream unread for it.
        if (!shadows && (!readColour(in, fill) || !readColour(in, outline)))
            return "bad colour (RRGGBB, not black)";
        for (int32_t i = 1; i <= count; ++i) {
            // Multiplying before dividing keeps rounding errors from adding up: with 8 frames the
            // third is at 2 * 360 / 8 = 90 degrees, and with 7 the second is at 51. Shadows take
            // no angle.
            PUREGFX* picture = shadows ? CGfxSource::paintShadow(w, h, shape)
                                       : CGfxSource::paintShape(w, h, shape, fill, outline, (i - 1) * 360 / count);
            m_out.packs.back().second.push_back({frameName(base, i), tgaOf(picture)});
        }
        return "";
    }

    std::string section(std::istream& in)
    {
        std::string name;
        in >> name;
        if (name.empty())
            return "section without a name";
        m_out.sections.push_back({name, {}});
        // Keys count from the start in each section, so its first plain "load" gets key 1.
        m_key = 0;
        return "";
    }

    std::string load(const std::string& rest)
    {
        if (m_out.sections.empty())
            return "load before the first section";
        // Only the first bar separates the two values; later bars stay part of the second.
        const size_t bar = rest.find('|');
        auto trim = [](std::string s) {
            const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        // After "block" the key jumps to the next multiple of 20: 7 becomes 20, and 20 becomes 40.
        // Otherwise it grows by one.
        m_key = m_out.nextBlock ? m_key / 20 * 20 + 20 : m_key + 1;
        m_out.nextBlock = false;
        if (m_key > 254)
            return "too many keys in the section";
        m_out.sections.back().second.push_back(
            {m_key, trim(rest.substr(0, bar)), bar == std::string::npos ? "" : trim(rest.substr(bar + 1))});
        return "";
    }

    // Reads one list of pictures, paints them at evenly spread angles and hands them to addToList.
    // Nothing is added if the line is refused.
    std::string sprites(std::istream& in)
    {
        std::string file, list, shape;
        int32_t count = 0, w = 0, h = 0;
        uint32_t fill = 0, outline = 0;
        in >> file >> list;
        if (!readSize(in, count, w, h, shape) || !readColour(in, fill) || !readColour(in, outline))
            return "bad sprite list line";
        // The word is optional: at the end of the line the read fails and leaves the string empty,
        // which means no offsets are set.
        std::string placement;
        in >> placement;
        if (!placement.empty() && placement != "centred")
            return "bad sprite list line";
        std::vector<PureGfxPtr> frames;
        for (int32_t i = 0; i < count; ++i) {
            PureGfxPtr frame(CGfxSource::paintShape(w, h, shape, fill, outline, i * 360 / count));
            if (!placement.empty()) {
                // A shadow (a solid silhouette, drawn three times as large) lies a tenth of its size
                // towards the lower right, so that it shows beside its object.
                const bool shadow = shape.size() > 6 && shape.compare(shape.size() - 6, 6, "-solid") == 0;
                // An offset of minus half the size puts the centre on the drawing position. For w
                // = 64 that is -32, and a solid silhouette gets 64 / 10 = 6 more, so -26. The
                // minimum of 1 keeps the shift visible for sizes below 10.
                frame->sOffX = int16_t(-w / 2 + (shadow ? std::max(1, w / 10) : 0));
                frame->sOffY = int16_t(-h / 2 + (shadow ? std::max(1, h / 10) : 0));
            }
            // Must follow the painting, since setRgb writes three bytes per pixel.
            pureGfx_convertTo16(frame.get(), false);
            pureGfx_compress(frame.get());
            frames.push_back(std::move(frame));
        }
        addToList(file, list, std::move(frames));
        return "";
    }

    // Adds the pictures to the list of the sprite-list file (a later line of the same list adds its
    // pictures to it: lists of pictures of several sizes).
    void addToList(const std::string& file, const std::string& list, std::vector<PureGfxPtr> frames)
    {
        // Creates the file's entry on first use. The search by name is linear so that the lists
        // can stay in source order.
        auto& lists = m_out.spriteFiles[file];
        for (auto& existing : lists) {
            if (existing.first == list) {
                for (PureGfxPtr& frame : frames)
                    existing.second.push_back(std::move(frame));
                return;
            }
        }
        lists.push_back({list, std::move(frames)});
    }

    // Paints one icon for each silhouette named in the rest of the line. The list is extended only
    // after the whole line has been accepted, so an unknown name adds nothing.
    std::string icons(std::istream& in)
    {
        std::string file, list;
        int32_t w = 0, h = 0, figureW = 0, figureH = 0, angle = 0;
        uint32_t fill = 0, outline = 0;
        in >> file >> list >> w >> h;
        if (!readColour(in, fill) || !readColour(in, outline))
            return "bad icon line";
        in >> figureW >> figureH >> angle;
        // The figure must leave two pixels free on each side, one for the plate's transparent
        // margin and one for its outline. This also keeps paintIcon's copying inside the icon.
        if (!in || w < 8 || h < 8 || w > 1024 || h > 1024 || figureW < 4 || figureH < 4 || figureW > w - 4 ||
            figureH > h - 4)
            return "bad icon line";
        std::vector<PureGfxPtr> frames;
        for (std::string shape; in >> shape;) {
            // Checks the word as it stands, because paintIcon appends "-party" to it for its
            // second picture.
            if (!isSilhouette(shape))
                return "unknown icon silhouette '" + shape + "'";
            PureGfxPtr frame(CGfxSource::paintIcon(w, h, fill, outline, figureW, figureH, angle, shape));
            pureGfx_convertTo16(frame.get(), false);
            pureGfx_compress(frame.get());
            frames.push_back(std::move(frame));
        }
        if (frames.empty())
            return "icon line without silhouettes";
        addToList(file, list, std::move(frames));
        return "";
    }

    Collected& m_out;
    // The last key given out in the current section; 0 before the first.
    int32_t m_key = 0;
};

// Writes packs, then "DynGFX.ini", then sprite-list files, and stops at the first failure. Files
// written before that point stay in the folder.
bool writeAll(const Collected& c, const std::filesystem::path& folder, std::string& error)
{
    const std::filesystem::path gfx = folder / "gfx";
    std::filesystem::create_directories(gfx);
    for (const auto& [name, files] : c.packs) {
        if (!writeBytes(gfx / name, buildGfxPack(files))) {
            error = "cannot write " + (gfx / name).string();
            return false;
        }
    }
    std::string ini = "; Graphics lists of the sample folder, written by the build from tools/gamedata/graphics.txt.\n";
    for (const auto& [name, lines] : c.sections)
        ini += formatGfxListSection(name, lines);
    std::ofstream out(folder / "DynGFX.ini", std::ios::binary);
    out << ini;
    if (!out) {
        error = "cannot write DynGFX.ini";
        return false;
    }
    for (const auto& [file, lists] : c.spriteFiles) {
        std::vector<SpriteListSource> sources;
        for (const auto& [list, frames] : lists) {
            SpriteListSource source{list, {}};
            // These are borrowed pointers: the pictures still belong to Collected, which has to
            // live until the file is written.
            for (const PureGfxPtr& frame : frames)
                source.frames.push_back(frame.get());
            sources.push_back(std::move(source));
        }
        if (!writeSpriteListFile((gfx / file).string().c_str(), sources)) {
            error = "cannot write " + (gfx / file).string();
            return false;
        }
    }
    return true;
}

}  // namespace

// A silhouette turned by the angle (0: the nose up, 90: to the right), lit from the top left. The
// picture's half sizes are the silhouette's -1 .. 1, less a pixel of margin.
static PUREGFX* paintSilhouette(int32_t width, int32_t height, const std::string& shape, uint32_t fill, uint32_t outline,
                                int32_t angle)
{
    std::string name;
    SilhouettePaint paint = SilhouettePaint::Body;
    splitSilhouette(shape, name, paint);
    PUREGFX* sprite = pureGfx_new(3, width, height);
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double rx = width / 2.0 - 1, ry = height / 2.0 - 1;
    const double radians = angle * 3.14159265358979 / 180.0;
    const double sine = std::sin(radians), cosine = std::cos(radians);
    // Turns a picture point back into the silhouette's own axes, the first argument running
    // towards the nose and the second to its right. At angle 0 the top centre (nx 0, ny -1) gives
    // (1, 0); at 90 the right centre (nx 1, ny 0) gives the same point, so the nose has moved to
    // the right.
    const auto partAt = [&](int32_t x, int32_t y) {
        const double nx = (x - cx) / rx, ny = (y - cy) / ry;
        return silhouettePartAt(name, -ny * cosine + nx * sine, nx * cosine + ny * sine);
    };
    for (int32_t y = 1; y < height - 1; ++y) {
        for (int32_t x = 1; x < width - 1; ++x) {
            const SilhouettePart part = partAt(x, y);
            if (part == SilhouettePart::None)
                continue;
            // Brightness falls along the diagonal: about 1.45 at the top left, 1.15 in the centre
            // and 0.85 at the bottom right.
            const double shade = 1.15 - 0.15 * ((x - cx) / rx + (y - cy) / ry);
            // A pixel is an edge if one of its four direct neighbours lies outside the silhouette.
            // The neighbours are computed rather than read from the sprite, so the painting order
            // does not matter.
            const bool edge = partAt(x - 1, y) == SilhouettePart::None || partAt(x + 1, y) == SilhouettePart::None ||
                              partAt(x, y - 1) == SilhouettePart::None || partAt(x, y + 1) == SilhouettePart::None;
            // Solid is flat and has no outline; Party skips everything outside its region; Body
            // draws the outline first in rank, then the shaded parts. For a channel of 168 at the
            // centre, the body gets 193, a detail 97 and the party region 43.
            if (paint == SilhouettePaint::Solid)
                setRgb(sprite, x, y, fill);
            else if (paint == SilhouettePaint::Party && part == SilhouettePart::Party)
                setRgb(sprite, x, y, scaleRgb(fill, shade));
            else if (paint == SilhouettePaint::Body && edge)
                setRgb(sprite, x, y, outline);
            else if (paint == SilhouettePaint::Body)
                setRgb(sprite, x, y,
                       scaleRgb(fill, shade * (part == SilhouettePart::Body     ? 1.0
                                               : part == SilhouettePart::Detail ? 0.5
                                                                                : 0.22)));
        }
    }
    return sprite;
}

// Silhouettes are handed on and turn as a whole, while a plain shape stays upright and only its
// mark turns. The caller owns the returned sprite.
PUREGFX* CGfxSource::paintShape(int32_t width, int32_t height, const std::string& shape, uint32_t fill,
                                uint32_t outline, int32_t angle)
{
    std::string name;
    SilhouettePaint paint;
    if (splitSilhouette(shape, name, paint))
        return paintSilhouette(width, height, shape, fill, outline, angle);
    PUREGFX* sprite = pureGfx_new(3, width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!isInside(shape, x, y, width, height))
                continue;
            const bool edge = !isInside(shape, x - 1, y, width, height) || !isInside(shape, x + 1, y, width, height) ||
                              !isInside(shape, x, y - 1, width, height) || !isInside(shape, x, y + 1, width, height);
            setRgb(sprite, x, y, edge ? outline : fill);
        }
    }
    if (shape == "stripe")
        return sprite;
    // The direction mark: from the centre towards the angle (0 up, 90 right), in the outline colour.
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    // Stops the mark two pixels short of the half size, so 14 for a 32-pixel square. Below a side
    // of 4 the length is negative and no mark is drawn.
    const double length = std::min(width, height) / 2.0 - 2;
    const double radians = angle * 3.14159265358979 / 180.0;
    // Half-pixel steps are finer than the pixel grid, so rounding leaves no gaps in the line.
    for (double t = 0; t <= length; t += 0.5) {
        const int32_t x = static_cast<int32_t>(std::lround(cx + std::sin(radians) * t));
        // The cosine is subtracted because y grows downwards, which makes angle 0 point up.
        const int32_t y = static_cast<int32_t>(std::lround(cy - std::cos(radians) * t));
        // Only pixels of the shape are marked, so on a ring the mark shows just where it crosses
        // the band.
        if (isInside(shape, x, y, width, height))
            setRgb(sprite, x, y, outline);
    }
    return sprite;
}

// Paints the plate, then lays the figure over it, with the party region taking precedence. The
// returned icon belongs to the caller.
PUREGFX* CGfxSource::paintIcon(int32_t width, int32_t height, uint32_t fill, uint32_t outline, int32_t figureWidth,
                               int32_t figureHeight, int32_t angle, const std::string& silhouette)
{
    // The plate: the fill inside a one-pixel outline, a transparent pixel of margin around it.
    PUREGFX* icon = pureGfx_new(3, width, height);
    for (int32_t y = 1; y < height - 1; ++y)
        for (int32_t x = 1; x < width - 1; ++x) {
            const bool edge = x == 1 || y == 1 || x == width - 2 || y == height - 2;
            setRgb(icon, x, y, edge ? outline : fill);
        }
    PUREGFX* figure = paintSilhouette(figureWidth, figureHeight, silhouette, kIconFigure, kIconFigureOutline, angle);
    // The figure already contains the party region, but darkened. This second picture holds that
    // region alone in the plate's outline colour and replaces the dark pixels below.
    PUREGFX* party = paintSilhouette(figureWidth, figureHeight, silhouette + "-party", outline, outline, angle);
    // An odd difference leaves the spare pixel on the right or bottom: a 29-pixel figure on a
    // 40-pixel plate has 5 to the left and 6 to the right.
    const int32_t left = (width - figureWidth) / 2, top = (height - figureHeight) / 2;
    for (int32_t y = 0; y < figureHeight; ++y)
        for (int32_t x = 0; x < figureWidth; ++x) {
            const uint8_t* p = party->pData + (y * figureWidth + x) * 3;
            const uint8_t* f = figure->pData + (y * figureWidth + x) * 3;
            // Black means unpainted here, which works because scaleRgb never returns black. Where
            // both pictures are black, the plate shows through.
            const uint8_t* chosen = (p[0] | p[1] | p[2]) ? p : f;
            if (chosen[0] | chosen[1] | chosen[2])
                setRgb(icon, left + x, top + y, uint32_t(chosen[0]) << 16 | uint32_t(chosen[1]) << 8 | chosen[2]);
        }
    pureGfx_free(figure);
    pureGfx_free(party);
    return icon;
}

// Unlike the other painters this one sets every pixel, so the picture has no transparent part. The
// shifted coordinates may be negative, which isInside answers with false.
PUREGFX* CGfxSource::paintShadow(int32_t width, int32_t height, const std::string& shape)
{
    PUREGFX* sprite = pureGfx_new(3, width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool shaded = isInside(shape, x - kShadowOffset, y - kShadowOffset, width, height);
            setRgb(sprite, x, y, shaded ? kShadowSilhouette : kShadowBackground);
        }
    }
    return sprite;
}

// Parses the whole text before writing, so a bad line leaves the folder untouched.
bool CGfxSource::generateText(const std::string& text, const std::string& gameFolder)
{
    Collected collected;
    SourceReader reader(collected);
    std::istringstream in(text);
    std::string line;
    // Counts every line from 1, blank lines and remarks included, so the number in the message
    // matches the one in an editor.
    for (int32_t number = 1; std::getline(in, line); ++number) {
        const std::string failure = reader.line(line);
        if (!failure.empty()) {
            m_error = "graphics source line " + std::to_string(number) + ": " + failure;
            return false;
        }
    }
    return writeAll(collected, gameFolder, m_error);
}

// Loads the whole file into memory and passes it to generateText, which does the parsing and
// writing and sets the error for both.
bool CGfxSource::generate(const std::string& sourcePath, const std::string& gameFolder)
{
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        m_error = "cannot read " + sourcePath;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return generateText(text.str(), gameFolder);
}

}  // namespace zq
