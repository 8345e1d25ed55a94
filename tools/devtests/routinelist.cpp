// The list of built test routines and of those left out, with the reason.

#include "tools/devtests/devtests.h"

namespace zq::devtests {

// Holds the fixed table of test routines and finds one by name. Each row carries a name, a
// description, three flags and the function that runs the routine, and findRoutine searches the
// same table that routines() hands out, so a row is all it takes to make a routine findable. The
// lists are built on first use and stay unchanged afterwards, so references and pointers into them
// hold until the program ends. A second list, empty here, is kept for the routines left out.
const std::vector<Routine>& routines()
{
    // Rows are filled by position, so two swapped flags still compile; check the order against
    // Routine before adding one. Only gui and updater set the second flag, and only download sets
    // the third. Names have to be unique, because a search stops at the first match.
    static const std::vector<Routine> list = {
        {"quadratic", "solves x^2 + a x + b = 0 for five cases", false, false, false, runQuadratic},
        {"md5", "prints the MD5 digests of the standard's test texts", false, false, false, runMd5},
        {"bitset", "sets, clears and toggles ranges of an 80-bit set", false, false, false, runBitSet},
        {"locks", "two threads and the main routine share lock 1 (re-entrant, exclusive)", false, false, false, runLocks},
        {"errorlog", "threads and the main routine log errors; each keeps its own last error", false, false, false,
         runErrorLog},
        {"debughook", "points the debug output hook at the console, with a prefix filter", false, false, false, runDebugHook},
        {"pathsectors", "path sector regions and portals of a small text map, and the spiral around a cell", false,
         false, false, runPathSectors},
        {"lines", "lines and circles in several widths, colours and blend modes", true, false, false, runLines},
        {"bspline", "a B-spline through four control points, one moved to a stored position", true, false, false,
         runBSpline},
        {"pushcircles", "random circles pushed out of fixed ones, drawn filled", true, false, false, runPushCircles},
        {"clusters", "random points merged by the cluster solver, drawn as filled circles", true, false, false, runClusters},
        {"pathpoints", "random polylines with the point at a length along each", true, false, false, runPathPoints},
        {"pipe", "random rectangles through the render pipe and the scene, then a misused pipe", true, false, false,
         runPipe},
        {"text", "text in the game folder's fonts, framed by rectangles and lines of several widths", true, false,
         false, runText},
        {"splitimage", "a menu background of the game folder as a split image, in several colours and blend modes",
         true, false, false, runSplitImage},
        {"frames", "nested split frames laid out and drawn as frames of the width each has available", true, false,
         false, runFrames},
        {"markup", "a frame-layout sample with two numbers formatted into it, laid out and drawn with the game's fonts",
         true, false, false, runMarkup},
        {"video", "the intro video decoded frame by frame into a memory image and shown", true, false, false, runVideo},
        {"cursor", "the large cursor picture turned into the sprite format and into a texture, each step timed", true,
         false, false, runCursor},
        {"gui", "interface pictures on numbered screens: space steps on, escape switches a viewport (-keys: types them)",
         true, true, false, runGui},
        {"aimshot", "the sample level run headless; a selected unit aims at a point: direction, line of fire, effect, "
         "test object", true, false, false, runAimShot},
        {"battle", "two sides of the sample folder's armed types fought out by the battle-outcome estimate", false,
         false, false, runBattle},
        {"download", "fetches -url: over HTTPS, verifies its signature against -key: as the updater does, starts it",
         false, false, true, runDownload},
        {"updater",
         "the start-up updater's feed, check, question (-answer: or the terminal) and download against the settings' "
         "masters",
         false, true, false, runUpdater},
    };
    return list;
}

// An empty list is still returned as a list, so a loop over it needs no special case.
const std::vector<LeftOut>& leftOut()
{
    static const std::vector<LeftOut> list = {};
    return list;
}

// Compares whole names, case included: "md5" finds the second row, while "MD5", "md" or an empty
// name match nothing and give null, which the caller has to test for.
const Routine* findRoutine(const std::string& name)
{
    // The loop variable has to be a reference: the address returned is that of the row in the
    // static table, and a copy would be gone on return.
    for (const Routine& routine : routines())
        if (name == routine.name)
            return &routine;
    return nullptr;
}

}  // namespace zq::devtests
