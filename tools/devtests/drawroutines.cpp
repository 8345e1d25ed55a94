// The drawing test routines: each opens a headless graphics engine of its own (SDL's offscreen
// driver), steps its screens in the engine's frame order and keeps the last frame as a JPEG file.

#include "tools/devtests/devtests.h"
#include "tools/devtests/screen.h"

#include "gfx/display/savejpeg.h"
#include "gfx/engine/gfxcache.h"
#include "gfx/engine/gfxengine.h"
#include "gfx/fonts/font.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/puregfxsplitimg.h"
#include "movement/bsplinefuncs.h"
#include "movement/clustersolver.h"
#include "movement/polyline.h"
#include "movement/pushcircles.h"
#include "zqgapi_lib/glheadless.h"
#include "zqgen_lib/geometry/direction32.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace zq::devtests {

namespace {

// Each routine opens a local Screen, gives up with 1 if it is not ok(), and passes lambdas to
// frame() that set blend mode and colour before drawing; finish() then supplies the exit code.
// Random figures come from a generator seeded with context.seed, so running the program again with
// the same seed repeats them. Solvers and curves work on local arrays that the lambdas capture by
// reference, which lets one lambda show each new state. Line width stays set between calls, so
// routines that widen it put it back to 1.
constexpr int32_t kWidth = kScreenWidth;
constexpr int32_t kHeight = kScreenHeight;
constexpr int16_t kBlendPlain = 0;
constexpr int16_t kBlendAdditive = 1;
constexpr int16_t kBlendAlpha = 3;
constexpr int16_t kBlendOpaque = 7;
// The automatic mode: untextured shapes whatever texture the last sprite or glyph left bound.
constexpr int16_t kBlendAuto = 110;

// Alpha is always full, and the last OR sets a bit worth 64 in each colour channel, so no figure
// comes out too dark to see: random bits 0x123456 give 0xFF527456.
uint32_t rgb(std::mt19937& random)
{
    return 0xFF000000u | (random() & 0xFFFFFFu) | 0x404040u;
}

}  // namespace

int32_t runLines(Context& context)
{
    Screen screen(context, "lines");
    if (!screen.ok())
        return 1;
    static const int16_t kBlends[] = {kBlendPlain, kBlendAdditive, kBlendAlpha, kBlendOpaque};
    for (int32_t step = 0; step < 8; ++step) {
        screen.frame([&](CGfxEngine& e) {
            // A fan of lines, one blend mode and width per quarter.
            for (int32_t i = 0; i < 24; ++i) {
                // 0.2618 radians is 15 degrees, so 24 lines make a full turn and each step turns
                // the fan on by one line.
                const float a = float(i + step) * 0.2618f;
                e.setBlendFx(kBlends[(i / 6) % 4]);
                e.setLineWidth(1 + i % 4);
                e.setColor(i % 2 ? 0xC0FF8000u : 0x8000C0FFu);
                e.drawLine(160, 240, 160 + int32_t(140.0f * std::cos(a)), 240 + int32_t(140.0f * std::sin(a)), 0);
            }
            e.setLineWidth(1);
            // Rings, discs and arcs with their detail and squeeze.
            for (int32_t i = 0; i < 4; ++i) {
                e.setBlendFx(kBlends[i]);
                e.setColor(0xFF40FF40u - uint32_t(i) * 0x00300030u);
                e.drawCircle(440, 120, 20 + 18 * i, 4 + 4 * i, 1.0f);
                // Green and blue climb together from 0x40 to 0xD0 over the four discs, which never
                // carries into the red byte.
                e.setColor(0x80FF4040u + uint32_t(i) * 0x00003030u);
                e.drawCircleFilled(360 + 80 * i, 300, 30, 8, 0.5f);
                e.setColor(0xFFFFFF00u);
                e.drawCircleRotated(360 + 80 * i, 400, 30, 45 * (step + i), 8, 1.0f);
            }
        });
    }
    return screen.finish();
}

int32_t runBSpline(Context& context)
{
    Screen screen(context, "bspline");
    if (!screen.ok())
        return 1;
    _curvepoint points[4] = {{80.0f, 400.0f, 0.0f}, {220.0f, 120.0f, 0.0f}, {420.0f, 360.0f, 0.0f}, {560.0f, 80.0f, 0.0f}};
    // The stored screen position the companion step moves the second point to.
    const _curvepoint stored{300.0f, 60.0f, 0.0f};
    // The second point is overwritten in every step, so its starting place is kept apart;
    // interpolating from the moved point would add up the shifts.
    const _curvepoint start = points[1];
    CBSplineFuncs curve;
    curve.setParams(0.4f, 200.0f);
    constexpr int32_t kSteps = 6;
    for (int32_t step = 0; step <= kSteps; ++step) {
        const float f = float(step) / float(kSteps);
        points[1] = {start.x + (stored.x - start.x) * f, start.y + (stored.y - start.y) * f, 0.0f};
        // Ten entries: the 4 points themselves and 2 handles for each of the 3 spans between them.
        _curvepoint* control = curve.allocScratch(3 * 4 - 2);
        const int32_t entries = curve.bsplineSmooth(points, 4, control);
        // Leave the first point towards the second and arrive at the last from the third.
        curve.bsplineSetStartTangent(
            control, CDirection32::vectorToAngle(points[1].x - points[0].x, points[1].y - points[0].y), 1.0f);
        // Both tangents are set after bsplineSmooth() has filled control. This vector runs
        // backwards from the last point to the third: (420 - 560, 360 - 80) = (-140, 280).
        curve.bsplineSetEndTangent(
            control, entries, CDirection32::vectorToAngle(points[2].x - points[3].x, points[2].y - points[3].y), 1.0f);
        screen.frame([&](CGfxEngine& e) {
            e.setBlendFx(kBlendPlain);
            e.setColor(0xFFFFFFFFu);
            for (int32_t span = 0; span + 1 < 4; ++span) {
                // Neighbouring spans share a point, so they start at entries 0, 3 and 6, and the
                // last one ends at entry 9.
                const _curvepoint* c = control + 3 * span;
                curve.setControlPoints(c[0], c[1], c[2], &c[3]);
                _curvepoint previous = c[0];
                // Starts at 1 because previous already holds the span's first point; k = 20 gives
                // exactly 1.0, the end of the span.
                for (int32_t k = 1; k <= 20; ++k) {
                    const _curvepoint p = curve.bsplineEval(float(k) / 20.0f);
                    e.drawLine(int32_t(previous.x), int32_t(previous.y), int32_t(p.x), int32_t(p.y), 0);
                    previous = p;
                }
            }
            e.setColor(0xFFFF4040u);
            for (const _curvepoint& p : points)
                e.drawCircle(int32_t(p.x), int32_t(p.y), 6, 4, 1.0f);
        });
    }
    return screen.finish();
}

int32_t runPushCircles(Context& context)
{
    Screen screen(context, "pushcircles");
    if (!screen.ok())
        return 1;
    std::mt19937 random(context.seed);
    // Values inside braces are evaluated from left to right, so x, y and radius take their random
    // numbers in a fixed order.
    std::vector<_PUSHCIRCLE> fixed;
    for (int32_t i = 0; i < 6; ++i)
        fixed.push_back({float(120 + random() % 400), float(100 + random() % 280), float(20 + random() % 30)});
    // Sixteen circles of radius 10 to 24 are crowded into a box of 120 x 120, which lies inside
    // the area of the fixed ones, so that there is something to push apart.
    std::vector<_PUSHCIRCLE> moving;
    for (int32_t i = 0; i < 16; ++i)
        moving.push_back({float(260 + random() % 120), float(180 + random() % 120), float(10 + random() % 15)});
    auto draw = [&](CGfxEngine& e) {
        e.setBlendFx(kBlendAlpha);
        e.setColor(0xC0808080u);
        for (const _PUSHCIRCLE& c : fixed)
            e.drawCircleFilled(int32_t(c.x), int32_t(c.y), int32_t(c.r), 8, 1.0f);
        e.setColor(0xA040C0FFu);
        for (const _PUSHCIRCLE& c : moving)
            e.drawCircleFilled(int32_t(c.x), int32_t(c.y), int32_t(c.r), 8, 1.0f);
    };
    screen.frame(draw);
    CPushCircleFuncs push;
    for (int32_t round = 0; round < 3; ++round) {
        // Each round goes on from the positions the last one left in moving, and draw then shows
        // them.
        push.pushCircleSet(moving.data(), int32_t(moving.size()), fixed.data(), int32_t(fixed.size()));
        screen.frame(draw);
    }
    // How far the moving circles still reach into the fixed ones.
    float overlap = 0.0f;
    // Overlap is the sum of the radii minus the distance of the centres: radii 12 and 30 at a
    // distance of 40 give 2. Pairs that do not touch give a negative value and leave the 0. Moving
    // circles are not compared with each other.
    for (const _PUSHCIRCLE& m : moving)
        for (const _PUSHCIRCLE& f : fixed)
            overlap = std::max(overlap, m.r + f.r - std::hypot(m.x - f.x, m.y - f.y));
    char line[96];
    std::snprintf(line, sizeof line, "pushcircles: deepest overlap left %.2f\n", overlap);
    context.out << line;
    return screen.finish();
}

int32_t runClusters(Context& context)
{
    Screen screen(context, "clusters");
    if (!screen.ok())
        return 1;
    std::mt19937 random(context.seed);
    std::vector<float> xy;
    for (int32_t i = 0; i < 80; ++i) {
        xy.push_back(float(40 + random() % 560));
        xy.push_back(float(40 + random() % 400));
    }
    _clusterSolver solver;
    // The array holds x and y in turn, 160 floats, but the count passed is that of the points.
    solver.initialise(xy.data(), 80, 70.0f);
    auto draw = [&](CGfxEngine& e) {
        e.setBlendFx(kBlendAlpha);
        for (int32_t i = 0; i < solver.clusterCount(); ++i) {
            const _cluster* c = solver.cluster(i);
            e.setColor(0x6000FF80u);
            // A cluster with a radius below 3 is drawn with 3, so that it stays visible.
            e.drawCircleFilled(int32_t(c->x()), int32_t(c->y()), std::max(3, int32_t(c->radius())), 8, 1.0f);
        }
    };
    int32_t rounds = 0;
    double solveMs = 0.0;
    // The limit of 200 rounds ends the routine even if the solver never settles.
    while (!solver.isSolved() && rounds < 200) {
        const auto before = std::chrono::steady_clock::now();
        solver.process(4);
        // Only process() is timed; the frame drawn after each round would otherwise swamp the
        // figure.
        solveMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        ++rounds;
        screen.frame(draw);
    }
    char line[128];
    std::snprintf(line, sizeof line, "clusters: %d rounds, %.2f ms solving, %d clusters\n", rounds, solveMs,
                  solver.clusterCount());
    context.out << line;
    for (int32_t i = 0; i < solver.clusterCount(); ++i) {
        std::snprintf(line, sizeof line, "%.2f\n", solver.cluster(i)->radius());
        context.out << line;
    }
    // A solver that ran into the round limit makes the routine fail, and finish() is not called.
    return solver.isSolved() ? screen.finish() : 1;
}

int32_t runPathPoints(Context& context)
{
    Screen screen(context, "pathpoints");
    if (!screen.ok())
        return 1;
    std::mt19937 random(context.seed);
    std::vector<_spline2D> lines(4);
    for (_spline2D& line : lines)
        for (int32_t i = 0; i < 6; ++i)
            line.points.emplace_back(float(20 + random() % 600), float(20 + random() % 440));
    constexpr int32_t kSteps = 10;
    for (int32_t step = 0; step <= kSteps; ++step) {
        screen.frame([&](CGfxEngine& e) {
            e.setBlendFx(kBlendPlain);
            for (const _spline2D& line : lines) {
                e.setColor(0xFF8080FFu);
                for (size_t i = 1; i < line.points.size(); ++i)
                    e.drawLine(int32_t(line.points[i - 1].x), int32_t(line.points[i - 1].y), int32_t(line.points[i].x),
                               int32_t(line.points[i].y), 0);
                const _vector2D at = pointAtLength(line, polylineLength(line) * float(step) / float(kSteps));
                e.setColor(0xFFFFFF00u);
                e.drawCircleFilled(int32_t(at.x), int32_t(at.y), 5, 4, 1.0f);
            }
        });
    }
    return screen.finish();
}

int32_t runPipe(Context& context)
{
    Screen screen(context, "pipe");
    if (!screen.ok())
        return 1;
    std::mt19937 random(context.seed);
    size_t recorded = 0;
    for (int32_t step = 0; step < 5; ++step) {
        screen.frame([&](CGfxEngine& e) {
            e.setBlendFx(kBlendAlpha);
            for (int32_t i = 0; i < 200; ++i) {
                const int32_t x = int32_t(random() % kWidth);
                const int32_t y = int32_t(random() % kHeight);
                // rgb() returns full alpha; the mask lowers it to 0xA0 and leaves the colour
                // alone, so overlapping rectangles show through.
                e.setColor(rgb(random) & 0xA0FFFFFFu);
                e.drawRect(x, y, x + int32_t(random() % 80), y + int32_t(random() % 60));
            }
            // Taken inside the frame after its last rectangle. Each frame overwrites the number,
            // so the one printed belongs to the fifth.
            recorded = e.pipe().size();
        });
    }
    context.out << "pipe: " << recorded << " commands in the last frame\n";
    // The pipe misused: its report goes to the error box.
    screen.gfx().endPipe();
    return screen.finish();
}

int32_t runText(Context& context)
{
    // Fonts of the game folder, as the game loads them (display format 1555).
    static const char* const kFonts[] = {"fnt_system", "fnt_small", "fnt_dialog", "fnt_digital", "fnt_ig8"};
    // CFont gets a plain pointer to its glyph list. The lists sit behind unique_ptrs, so they stay
    // in place when the vector grows, and glyphs is declared first so that it is destroyed after
    // fonts.
    std::vector<std::unique_ptr<CPureGfxList>> glyphs;
    std::vector<std::unique_ptr<CFont>> fonts;
    for (const char* name : kFonts) {
        auto list = std::make_unique<CPureGfxList>();
        const std::string path = fontFilePath(context.gameFolder, name);
        if (!loadFontFile(path.c_str(), *list, 2)) {
            context.out << "text: cannot load " << path << " (run in the game folder or give -gamedir:)\n";
            return 1;
        }
        fonts.push_back(std::make_unique<CFont>(list.get()));
        glyphs.push_back(std::move(list));
    }
    // Opened only after the fonts are loaded, so a missing file ends the routine before an engine
    // is started.
    Screen screen(context, "text");
    if (!screen.ok())
        return 1;
    for (int32_t step = 0; step < 3; ++step) {
        screen.frame([&](CGfxEngine& e) {
            int32_t y = 16;
            for (size_t i = 0; i < fonts.size(); ++i) {
                const CFont& font = *fonts[i];
                char text[96];
                std::snprintf(text, sizeof text, "%s: The quick brown fox 0123456789 (%d)", kFonts[i], step);
                const int32_t w = font.getTextWidth(int32_t(std::strlen(text)), text);
                const int32_t h = font.getLineHeight();
                // A frame of the measured size, one pixel wider per font, and a rule below.
                e.setBlendFx(kBlendAuto);
                e.setLineWidth(int32_t(i) + 1);
                e.setColor(0xFF4060A0u);
                // The frame moves outwards by one pixel per font as its line gets thicker: the
                // third font (i = 2) has width 3 and a left edge at 12 - 2 - 1 = 9.
                e.drawFrame(12 - int32_t(i) - 1, y - int32_t(i) - 1, 12 + w + int32_t(i), y + h + int32_t(i), 0);
                e.setLineWidth(1);
                e.setColor(0xFFA0A040u);
                e.drawLine(12, y + h + int32_t(i) + 6, 12 + w, y + h + int32_t(i) + 6, 0);
                e.setFont(&font);
                e.setBlendFx(kBlendPlain);
                e.setColor(0xFFFFFFFFu);
                e.drawText(text, 12, y);
                // The extra 2 * i makes room for the growing frames: the next frame's top edge
                // always lies 12 pixels below this font's rule.
                y += h + 2 * int32_t(i) + 20;
            }
        });
    }
    return screen.finish();
}

int32_t runSplitImage(Context& context)
{
    Screen screen(context, "splitimage");
    if (!screen.ok())
        return 1;
    // A menu background of the game folder, larger than a piece, cut into 128-pixel pieces.
    static const char kImage[] = "GUI\\background_4_3.tga";
    // Declared after screen, so the image is destroyed while the engine still exists.
    CPureGfxSplitImg image;
    if (!image.load(kImage, 128, nullptr, true)) {
        context.out << "splitimage: cannot load " << kImage << " (run in the game folder)\n";
        return 1;
    }
    context.out << "splitimage: " << kImage << " in " << image.sRows << " x " << image.sCols << " pieces of "
                << image.sPieceSize << "\n";
    // Colours and modes are indexed by step, so both arrays need as many entries as the loop has
    // steps. The last pair, a translucent blue with kBlendAlpha, is the one in the final frame.
    static const uint32_t kColors[] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u, 0xC08080FFu};
    static const int16_t kBlends[] = {kBlendOpaque, kBlendOpaque, kBlendAdditive, kBlendAlpha};
    for (int32_t step = 0; step < 4; ++step) {
        screen.frame([&](CGfxEngine& e) {
            e.setBlendFx(kBlends[step]);
            e.setColor(kColors[step]);
            e.drawPureGfxSplitImg(&image, float(40 + 8 * step), float(30 + 8 * step), false);
        });
    }
    return screen.finish();
}

}  // namespace zq::devtests
