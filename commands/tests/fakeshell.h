/*
 * Stands in for the running application behind IGameShell, so that message code can run in a test
 * without a game. A test sets the inputs in public fields, such as the clock, the levels or the
 * settings, runs the code and then reads what was stored. Setters overwrite a field, while
 * requests such as starting a map or posting a control add a list entry or raise a counter and do
 * nothing else. Those records are not emptied between calls, so a test that wants a fresh count
 * clears them itself.
 */
#pragma once
// A game shell for the message tests: a settable clock, a net log collected in a string and records
// of what the receivers asked of the application.

#include "commands/gameshell.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace zq::test {

// The text getters return pointers into this object's own strings, so a result holds only while
// the shell lives and that string stays unchanged.
class FakeShell final : public IGameShell {
public:
    int32_t tick = 0;
    int32_t frame = 0;
    float speed = 1.0f;
    int32_t speedSteps = 0;
    bool paused = false;
    // Zero mutes netLog(), so log stays empty until a test sets another mode.
    int16_t logMode = 0;
    int32_t devLevel = 0;
    std::string log;
    std::vector<std::string> printed;
    std::vector<std::string> gameScriptTexts;
    std::vector<std::array<int32_t, 2>> gameControls;
    std::vector<std::string> gameControlTexts;
    int32_t mouseResets = 0;
    std::vector<bool> mouseReleases;  // the suspend flag of each button release
    int32_t soundFadeOuts = 0;
    std::vector<std::string> presentation;  // view, camera and cinema-bar calls
    // Not owned. Besides being returned by gameScript(), it decides the result of
    // runGameScriptText().
    CScript* script = nullptr;
    std::vector<std::string> levels;
    // Starts at -1 so that a switch to level 0 can be told from no switch at all.
    int32_t currentLevel = -1;
    std::string folder = ".";
    std::string masters;  // the master-server address setting
    std::vector<std::string> startedMaps;
    int32_t resumes = 0;
    bool sessionKilled = false;
    bool forcedInterface = false;
    bool forcedMouse = false;
    // Starts true, unlike the other flags, so that a call with false leaves a visible change.
    bool levelInitialising = true;
    int32_t scrollX = 0, scrollY = 0;
    bool debugRequests = false;
    bool dedicated = false;
    GameView gameView;
    // Object-command names by code ("CMD_...").
    std::map<int32_t, std::string> commandNames;
    std::vector<int32_t> pressedBindings;
    int32_t mouseX = 0, mouseY = 0;
    bool dragging = false;
    bool inputLocked = false;
    std::array<bool, 3> mouseButtons{};
    // keys::bind as "attributes key text[ thread]", keys::clear as "clear".
    std::vector<std::string> boundKeys;
    uint32_t modifiers = 0;
    int32_t mouseScheme = 0;
    bool mouseCommandForced = false;
    int32_t clockResets = 0;
    std::vector<std::string> customScripts;
    std::vector<std::string> loadedLevels;
    // One flag for each party from 0 to 8.
    std::array<bool, 9> enabledParties{true, true, true, true, true, true, true, true, true};

    int32_t gameTick() const override { return tick; }
    void setGameTick(int32_t t) override { tick = t; }
    void resetGameClock() override
    {
        tick = 0;
        // The counter tells a reset from a plain setGameTick(0); the frame counter is left alone.
        ++clockResets;
    }
    // Time stands still unless tick is assigned, which keeps tests independent of the real clock.
    void updateGameClock() override {}
    int32_t frameCounter() const override { return frame; }
    float gameSpeed() const override { return speed; }
    void setGameSpeed(float factor) override { speed = factor; }
    // Steps are summed and speed stays as it was: +1, +1 and -1 leave speedSteps at 1.
    void stepGameSpeed(int32_t step) override { speedSteps += step; }
    bool isPaused() const override { return paused; }
    void setPaused(bool p) override { paused = p; }
    int16_t netLogMode() const override { return logMode; }
    void netLog(const char* text) override
    {
        if (logMode != 0)
            log += text;
    }
    void progressPrint(const char* text) override { printed.emplace_back(text); }
    bool isDedicatedServer() const override { return dedicated; }
    GameView view() const override { return gameView; }
    const char* commandName(int32_t code) const override
    {
        const auto found = commandNames.find(code);
        // An unknown code gives null, whereas levelName() gives an empty string for a bad index.
        return found == commandNames.end() ? nullptr : found->second.c_str();
    }
    bool isKeyBindingPressed(int32_t binding) const override
    {
        return std::find(pressedBindings.begin(), pressedBindings.end(), binding) != pressedBindings.end();
    }
    int32_t mouseScreenX() const override { return mouseX; }
    int32_t mouseScreenY() const override { return mouseY; }
    bool isMouseDragging() const override { return dragging; }
    bool isInputLocked() const override { return inputLocked; }
    bool isMouseButtonDown(int32_t button) const override
    {
        // The range test comes before the cast, since -1 as a size_t would index far outside the
        // array.
        return button >= 0 && button < 3 && mouseButtons[size_t(button)];
    }
    void bindScriptKey(int32_t attributes, char key, const char* text, bool ownThread) override
    {
        // The key is appended as a character, not as a number: attributes 2, key 'a', text "go"
        // and an own thread give "2 a go thread".
        boundKeys.push_back(std::to_string(attributes) + " " + key + " " + text + (ownThread ? " thread" : ""));
    }
    // Goes into the same list as the bindings, which keeps the order of clears and binds; earlier
    // entries stay.
    void clearScriptKeys() override { boundKeys.push_back("clear"); }
    uint32_t modifierKeys() const override { return modifiers; }
    void setModifierKeys(uint32_t keys) override { modifiers = keys; }
    int32_t mouseButtonScheme() const override { return mouseScheme; }
    bool isMouseCommandForced() const override { return mouseCommandForced; }
    CScript* gameScript() override { return script; }
    bool runCustomScript(bool hostFamily, const char* code) override
    {
        customScripts.push_back(std::string(hostFamily ? "host: " : "client: ") + code);
        return true;
    }
    bool runGameScriptText(const char* code) override
    {
        // The text is recorded even without a script and is never run; only the result depends on
        // script.
        gameScriptTexts.emplace_back(code);
        return script != nullptr;
    }
    void postGameControl(int32_t command, int32_t value) override { gameControls.push_back({command, value}); }
    void resetMouseMode() override { ++mouseResets; }
    void fadeOutGameSounds() override { ++soundFadeOuts; }
    void centreViewOn(int32_t x, int32_t y) override
    {
        // View, camera and cinema-bar calls share one list, so a test can check their order across
        // the three kinds.
        presentation.push_back("centre " + std::to_string(x) + "," + std::to_string(y));
    }
    // Moves the origin that view() reports and leaves no entry in presentation.
    void setViewOrigin(int32_t x, int32_t y) override
    {
        gameView.left = x;
        gameView.top = y;
    }
    void releaseMouseButtons(bool suspend) override { mouseReleases.push_back(suspend); }
    void startCameraMove(int32_t x, int32_t y) override
    {
        presentation.push_back("camera " + std::to_string(x) + "," + std::to_string(y));
    }
    void setCineScope(bool show, bool instant) override
    {
        // Showing at once gives "cinescope show instant"; hiding gradually gives "cinescope hide".
        presentation.push_back(std::string("cinescope ") + (show ? "show" : "hide") + (instant ? " instant" : ""));
    }
    void postGameControlText(int32_t command, const char* text) override
    {
        // Command 5 with text "x" is kept as "5: x", so a search for part of the text still finds
        // it.
        gameControlTexts.push_back(std::to_string(command) + ": " + text);
    }
    int32_t levelCount() const override { return int32_t(levels.size()); }
    const char* levelName(int32_t index) const override
    {
        return index >= 0 && index < levelCount() ? levels[size_t(index)].c_str() : "";
    }
    // Stored without a check against levelCount().
    void setCurrentLevel(int32_t index) override { currentLevel = index; }
    void loadLevelObjects(const char* levelName) override { loadedLevels.emplace_back(levelName); }
    bool isPartyEnabled(int32_t party) const override
    {
        return party >= 0 && party < 9 && enabledParties[size_t(party)];
    }
    const char* masterServers() const override { return masters.c_str(); }
    const char* gameFolder() const override { return folder.c_str(); }
    void postStartGame(const char* mapFile, const char* mapName) override
    {
        // The file comes first, then the name, as in "Levels/Skirmish.map|Skirmish".
        startedMaps.push_back(std::string(mapFile) + "|" + mapName);
    }
    // Only counts the request; paused does not change.
    void resumeIfNoPlayerPaused() override { ++resumes; }
    void setSessionKilled() override { sessionKilled = true; }
    void setForcedInterface(bool on) override { forcedInterface = on; }
    bool isInterfaceForced() const override { return forcedInterface; }
    void setForcedMouse(bool on) override { forcedMouse = on; }
    void setLevelInitialising(bool on) override { levelInitialising = on; }
    void setScrollPos(int32_t x, int32_t y) override
    {
        scrollX = x;
        scrollY = y;
    }
    bool clientDebugRequests() const override { return debugRequests; }
    int32_t developerLevel() const override { return devLevel; }
    // The settings file as "section/key" -> value.
    std::map<std::string, std::string> settings;
    std::string readSetting(const char* section, const char* key) const override
    {
        const auto found = settings.find(std::string(section) + "/" + key);
        // A missing key and a key stored with an empty value both read as an empty string.
        return found == settings.end() ? std::string() : found->second;
    }
    bool writeSetting(const char* section, const char* key, const char* value) override
    {
        // Builds the same "section/key" string as readSetting(), so a written value can be read
        // back; a second write replaces the first.
        settings[std::string(section) + "/" + key] = value;
        return true;
    }
};

}  // namespace zq::test
