#pragma once
// The menu frame: what runs each frame while the game state is the menu. It plays the intro video
// on the first frame, dispatches the game-control commands, event sounds and key commands, keeps
// the network and chat alive, advances the clocks, the mouse and the sound, draws the menu (the
// GUI driven by the menu script's "menu_update ();") or, until the menu is ready, the loading
// screen, runs the console and menu scripts and ends the program once an exit fade has finished.
// Long operations call it without network processing to keep the screen alive.

#include <cstdint>

namespace zq {

// The wait of a frame without a graphics device.
inline constexpr uint32_t kNoDeviceFrameMs = 20;
// The shortest frame: the present waits for the display's refresh where it can; where it cannot
// (no vertical sync, an off-screen driver), the frame waits out the rest of this.
inline constexpr uint32_t kMinFrameMs = 4;
// The sound listener follows the view every 100 ms of game time.
inline constexpr int32_t kListenerStepMs = 100;
// The script time budget of the console and menu scripts per frame.
inline constexpr float kMenuScriptBudgetMs = 100.0f;
// The intro video's fast-forward: Escape after the first second jumps past any end.
inline constexpr int32_t kVideoSkipAfterMs = 999;
inline constexpr int32_t kVideoEndMs = 50000000;
inline constexpr int32_t kLoadingTextCount = 23;
// The setting that keeps the intro video from playing.
inline constexpr const char* kDisableVideosKey = "disableVideos";

void MenuFrame(bool processNetwork);

// The menu script's per-frame update and the GUI frame; false (not ready) until the menu script
// runs and its update runs without error.
bool MenuUpdate();

// The loading screen: the run's loading text at the bottom left.
void DrawLoadingScreen();
// The loading text of an index (0 … 22).
const char* LoadingText(int32_t index);

void PlayIntroVideo();

// Counts of the frames that drew the menu and the loading screen (the tests read them).
struct MenuFrameCounts {
    int32_t menu = 0;
    int32_t loading = 0;
};
extern MenuFrameCounts g_menuFrameCounts;

// What ends the program when the exit fade is done: the exit sequence unless replaced (tests).
using MenuExitHandler = void (*)();
void SetMenuExitHandler(MenuExitHandler handler);

// Back to the state of program start: first frame, scripts not started (tests).
void ResetMenuFrameState();

}  // namespace zq
