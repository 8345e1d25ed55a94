#pragma once
// HudContext: what the in-game interface reads of the application each frame (local party,
// selection kind, pending build type, option flags, game state, mouse, view, frame times, cinema
// bars), filled by the in-game frame before the interface runs; tests fill their own. What the
// interface asks of the application (ending the selection rectangle) goes through the actions.

#include <cstdint>
#include <string>

namespace zq {

// What the interface's handlers ask the application to do. The game installs its own; scheme
// tests install a recording double.
class IHudActions {
public:
    virtual ~IHudActions() = default;
    // Ends a started selection rectangle at the mouse position (a screenshot while paused).
    virtual void endSelectionRect() {}
    // Starts a selection rectangle from the recorded start point.
    virtual void beginSelectionRect() {}
    // Records the drag start point from the view and the mouse positions.
    virtual void recordSelectionStart() {}
    // While the developer console or the script debugger is shown, its windows take a left click
    // first: every one is deactivated and the one under the point (screen pixels) activated.
    // Answers whether a window was under the point.
    virtual bool routeClickToConsole(int32_t, int32_t) { return false; }
};

// Option flags of the context.
inline constexpr uint32_t kHudOptionPointedPanel = 0x1;   // the pointed object's bottom panel is shown
inline constexpr uint32_t kHudOptionOwnHeading = 0x10;    // a move preview keeps the squad's heading
inline constexpr uint32_t kHudOptionKeepPlacing = 0x20;   // a placed building keeps its type chosen
// The same key appends orders behind the ones given: a move preview faces away from the end of
// the squad's orders instead of from where it stands.
inline constexpr uint32_t kHudOptionAppend = 0x20;
// Developer draw flags of the context: a line from the last left press to the mouse, the text
// under the mouse, the map point under the mouse.
inline constexpr uint32_t kHudDebugMouseLine = 0x1000;
inline constexpr uint32_t kHudDebugFrameText = 0x2000;
inline constexpr uint32_t kHudDebugMapPoint = 0x4000;

struct HudContext {
    // Game state.
    int16_t gameState = 0;             // 10 menu, 30 in game
    bool paused = false;
    bool levelInitPhase = false;
    bool networkGame = false;
    // Cinema bars: visible, or an instant cinema-scope set; the bottom panels and the bar hide.
    bool cinemaBars = false;
    // Screenshot rectangle being dragged (the panels are not drawn).
    bool screenshotRectDrag = false;
    // The developer variable that hides the resource bar.
    bool hideResourceBar = false;
    // The texture-cache viewer's selector (0 off).
    int16_t cacheViewer = 0;

    // Player and selection.
    int16_t localParty = 0;
    int16_t localPlayerSlot = 0;
    int16_t selectionKind = 0;          // 1: objects of the player's are selected
    int32_t pendingBuildType = 0;       // the type a placement waits for; 0 none
    uint32_t optionFlags = kHudOptionPointedPanel;

    // Mouse, in screen pixels, and how long it has rested.
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t mouseRestMs = 0;
    uint32_t mouseButtons = 0;          // bit 0 left, 1 right, 2 middle
    // The line mouse command in progress (button held since its start point, in map pixels).
    bool lineCommand = false;
    int32_t lineStartX = 0;
    int32_t lineStartY = 0;

    // View (map pixels of the screen's top-left corner) and screen size.
    int32_t viewX = 0;
    int32_t viewY = 0;
    int32_t screenWidth = 1024;
    int32_t screenHeight = 768;

    // Frame times: game milliseconds (0 while paused) and real milliseconds.
    int32_t frameMs = 0;
    int32_t realFrameMs = 0;
    // The injectable clock the pulses read (milliseconds).
    uint32_t clockMs = 0;

    // Developer aids: a line from the last left press to the mouse, the draw flags above, a watch
    // text shown beside the mouse (empty: none; the console's fixed command table has no command
    // that sets it, so only the game's own code does).
    bool debugLine = false;
    uint32_t debugDrawFlags = 0;
    std::string debugWatchText;
    // With the map-point draw flag: how many map shapes lie under the mouse.
    int32_t shapesUnderMouse = 0;

    // The local player's timed action (its input mode): progress from 0 to 1 while it runs, below
    // 0 while none runs.
    float timedActionProgress = -1.0f;

    IHudActions* actions = nullptr;
};

// The context the in-game frame fills; the interface reads only this.
extern HudContext g_hud;

// The actions installed, or ones that do nothing.
IHudActions& hudActions();

}  // namespace zq
