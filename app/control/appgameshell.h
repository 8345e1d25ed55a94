#pragma once
// The application's side of the game shell: the game clock, speed, pause, frame counter, network
// log, game script and level list as the game's message receivers reach them.

#include "commands/gameshell.h"
#include "commands/stagingshell.h"
#include "zqscript_lib/script.h"

#include <memory>

namespace zq {

// What the scripts set of the mouse and the view scrolling: the mouse button scheme (0 both
// buttons, 1 the left button only) and the scroll speeds, increase and delay.
struct ScriptInputSettings {
    int32_t mouseHandling = 0;
    int32_t scrollMinSpeed = 0;
    int32_t scrollMaxSpeed = 0;
    int32_t scrollIncrease = 0;
    int32_t scrollDelay = 0;
};
extern ScriptInputSettings g_scriptSettings;
// The platform clock (getTimeMsFloat) when the current map entered the game, or was restarted.
extern double g_mapStartTimeMs;

class AppGameShell final : public IGameShell, public IStagingShell {
public:
    int32_t gameTick() const override;
    void setGameTick(int32_t tick) override;
    void resetGameClock() override;
    void updateGameClock() override;
    int32_t frameCounter() const override;
    float gameSpeed() const override;
    void setGameSpeed(float factor) override;
    void stepGameSpeed(int32_t step) override;
    bool isPaused() const override;
    void setPaused(bool paused) override;
    int16_t netLogMode() const override;
    void netLog(const char* text) override;
    void progressPrint(const char* text) override;
    bool isDedicatedServer() const override;
    CScript* gameScript() override;
    bool runCustomScript(bool hostFamily, const char* code) override;
    bool runGameScriptText(const char* code) override;
    void postGameControl(int32_t command, int32_t value) override;
    void postGameControlText(int32_t command, const char* text) override;
    void resetMouseMode() override;
    void releaseMouseInput(bool centreCursor) override;
    void releaseMouseButtons(bool suspend) override;
    void fadeOutGameSounds() override;
    const char* commandLineSessionHost() const override;
    const char* commandLineSessionPort() const override;
    void centreViewOn(int32_t x, int32_t y) override;
    void startCameraMove(int32_t x, int32_t y) override;
    void setCineScope(bool show, bool instant) override;
    void lockCamera(int32_t opsId) override;
    void setCameraSpeed(float speed) override;
    void setCameraCentre(float x, float y) override;
    void setCameraHighlight(int32_t opsId) override;
    bool isCameraMoving() const override;
    void reapplyWindowMode() override;
    void setMouseHandling(int32_t scheme) override;
    void setScrollSettings(int32_t minSpeed, int32_t maxSpeed, int32_t increase, int32_t delay) override;
    void setMiniMapVisible(bool visible) override;
    double mapStartTimeMs() const override;
    float miniMapFactor() const override;
    int32_t mapPixelWidth() const override;
    int32_t mapPixelHeight() const override;
    bool renderMiniMap(CMemRectBuffer& image, float scale) override;
    const char* currentMapName() const override;
    bool adoptRunningScript(std::unique_ptr<CScript>& script) override;
    bool isRunningScriptThread(int32_t threadId) const override;
    int32_t levelCount() const override;
    const char* levelName(int32_t index) const override;
    void setCurrentLevel(int32_t index) override;
    void loadLevelObjects(const char* levelName) override;
    bool isPartyEnabled(int32_t party) const override;
    const char* gameFolder() const override;
    void postStartGame(const char* mapFile, const char* mapName) override;
    void resumeIfNoPlayerPaused() override;
    void setSessionKilled() override;
    void setForcedInterface(bool on) override;
    bool isInterfaceForced() const override { return forcedInterface; }
    void setForcedMouse(bool on) override;
    void setLevelInitialising(bool on) override;
    void setScrollPos(int32_t x, int32_t y) override;
    GameView view() const override;
    void setViewOrigin(int32_t x, int32_t y) override;
    int32_t mouseButtonScheme() const override;
    bool isKeyBindingPressed(int32_t binding) const override;
    int32_t mouseScreenX() const override;
    int32_t mouseScreenY() const override;
    bool isMouseDragging() const override;
    bool isInputLocked() const override;
    bool isMouseButtonDown(int32_t button) const override;
    void bindScriptKey(int32_t attributes, char key, const char* script, bool ownThread) override;
    void clearScriptKeys() override;
    uint32_t modifierKeys() const override;
    void setModifierKeys(uint32_t keys) override;
    bool isMouseCommandForced() const override;
    bool clientDebugRequests() const override;
    int32_t developerLevel() const override;
    const char* commandName(int32_t code) const override;
    bool setGroupPoints(int32_t table, int32_t group, CMeshes* meshes) override;
    std::string readSetting(const char* section, const char* key) const override;
    bool writeSetting(const char* section, const char* key, const char* value) override;
    const char* languageCode(Language which) const override;
    void setLanguageCode(Language which, const char* code) override;
    const char* currentMapFile() const override;
    void endLevelInitialisation() override;
    void requestLevelScriptReload() override;
    const char* masterServers() const override;
    void setClientLatency(int32_t milliseconds) override;
    void reportVersionType(int16_t versionType) override;

    // The flags the receivers set, until the frames that act on them read them from here.
    bool sessionKilled = false;
    bool forcedInterface = false;
    bool forcedMouse = false;
    int32_t scrollX = 0;
    int32_t scrollY = 0;

private:
    // The scripts of custom messages, one per family, made on first use.
    std::unique_ptr<CScript> m_customScripts[2];
    int32_t m_currentLevel = -1;
};

// Installs the application's shell (start-up).
void InstallAppGameShell();
// The scripts gave the mouse to the GUI (game::forceGUIMouse).
bool IsGuiMouseForced();

}  // namespace zq
