#pragma once
// The application as the game sees it: the game clock, speed and pause, the frame counter, the
// network log, the game script, the level list and the flags the message receivers set. The
// application installs its shell at start-up; tests install a fake. Without one a quiet default
// answers (tick 0, nothing logged).

#include <cstdint>
#include <string>

namespace zq {

class CMeshes;
class CScript;

// The visible map rectangle: the view origin (the map point at the screen's top-left corner) and
// its size, in map units.
struct GameView {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class IGameShell {
public:
    virtual ~IGameShell() = default;

    // Game clock.
    virtual int32_t gameTick() const = 0;
    virtual void setGameTick(int32_t tick) = 0;
    // Tick and game time back to 0 (the synchronisation at level start).
    virtual void resetGameClock() = 0;
    // Brings the clock's elapsed time up to now.
    virtual void updateGameClock() = 0;
    virtual int32_t frameCounter() const = 0;

    // Game speed: the factor, and one step up (+1) or down (-1) in the table of speed factors,
    // which prints the new speed and, on a host, records the speed message.
    virtual float gameSpeed() const = 0;
    virtual void setGameSpeed(float factor) = 0;
    virtual void stepGameSpeed(int32_t step) = 0;

    virtual bool isPaused() const = 0;
    virtual void setPaused(bool paused) = 0;

    // The network log: its mode (0 off, 1 console, 2 buffered file, 3 immediate file) and its
    // writer, which drops the text while the mode is 0.
    virtual int16_t netLogMode() const = 0;
    virtual void netLog(const char* text) = 0;
    // A line for the dedicated server's console.
    virtual void progressPrint(const char* text) = 0;
    virtual bool isDedicatedServer() const = 0;

    // The running game script, or null.
    virtual CScript* gameScript() = 0;
    // Compiles and runs code in the custom-message script of a family (host or client), a script
    // of its own whose parent is the level script; false (logged) on a compile or run error.
    virtual bool runCustomScript(bool hostFamily, const char* code) = 0;
    // Compiles code as direct code in a temporary script whose parent is the game script and runs
    // it when it compiles; false when there is no game script or the code does not compile.
    virtual bool runGameScriptText(const char* code)
    {
        (void)code;
        return false;
    }
    // Posts a game-control command with its value on the message bus.
    virtual void postGameControl(int32_t command, int32_t value)
    {
        (void)command;
        (void)value;
    }
    // Fades the game's sounds out as leaving a game does: the streams stop or fade, the music, the
    // voices and the effects go back to their configured volumes.
    virtual void fadeOutGameSounds() {}
    // When the mouse is not in its normal mode: ends pending presses and drags, puts the cursor at
    // the centre of the screen and sets the normal mode (the end of a session).
    virtual void resetMouseMode() {}
    // Posts a game-control command with a text argument on the message bus.
    virtual void postGameControlText(int32_t command, const char* text)
    {
        (void)command;
        (void)text;
    }

    // The session host and port the command line named for the scripts ("-xfjs:host:port"; empty
    // texts without the switch).
    virtual const char* commandLineSessionHost() const { return ""; }
    virtual const char* commandLineSessionPort() const { return ""; }

    // The level list (paths below "Levels" without extension) and the current level.
    virtual int32_t levelCount() const = 0;
    virtual const char* levelName(int32_t index) const = 0;
    virtual void setCurrentLevel(int32_t index) = 0;
    // Reads the level's object definitions ("ObjectFiles" of its ini) and enables the parties of
    // its start objects.
    virtual void loadLevelObjects(const char* levelName) = 0;
    virtual bool isPartyEnabled(int32_t party) const = 0;
    // The game folder's absolute path (no trailing separator).
    virtual const char* gameFolder() const = 0;

    // Game-control command 1 on the message bus: start a game with the map.
    virtual void postStartGame(const char* mapFile, const char* mapName) = 0;
    // Unpauses unless a present player sits in the in-game menu.
    virtual void resumeIfNoPlayerPaused() = 0;

    // The flags the application acts on.
    virtual void setSessionKilled() = 0;
    virtual void setForcedInterface(bool on) = 0;
    // Whether the interface is forced on (game::forceGUI, NETMSG_FORCEINTERFACE).
    virtual bool isInterfaceForced() const { return false; }
    virtual void setForcedMouse(bool on) = 0;
    virtual void setLevelInitialising(bool on) = 0;
    virtual void setScrollPos(int32_t x, int32_t y) = 0;
    // The host setting [MultiPlayer] clientDebugRequests: clients may change the speed and send
    // developer requests.
    virtual bool clientDebugRequests() const = 0;
    // The name of an object-command code ("CMD_..."), null for a code without one.
    virtual const char* commandName(int32_t code) const
    {
        (void)code;
        return nullptr;
    }
    // The developer level the developer keys raised (0: none).
    virtual int32_t developerLevel() const { return 0; }

    // Puts the map point at the centre of the view.
    virtual void centreViewOn(int32_t x, int32_t y)
    {
        (void)x;
        (void)y;
    }
    // Starts a smooth camera scroll from the centre of the view to the map point.
    virtual void startCameraMove(int32_t x, int32_t y)
    {
        (void)x;
        (void)y;
    }
    // Moves the cinema bars in or out, or with instant sets them at once.
    virtual void setCineScope(bool show, bool instant)
    {
        (void)show;
        (void)instant;
    }

    // The view the camera keeps (an empty rectangle at the origin until the camera runs).
    virtual GameView view() const { return {}; }
    // Moves the view's origin (the map point at the screen's top-left corner) as given; the caller
    // keeps it inside the map.
    virtual void setViewOrigin(int32_t x, int32_t y)
    {
        (void)x;
        (void)y;
    }
    // Whether the key of a key binding is held.
    virtual bool isKeyBindingPressed(int32_t binding) const
    {
        (void)binding;
        return false;
    }
    // The mouse pointer's screen position, and whether a drag is in progress.
    virtual int32_t mouseScreenX() const { return 0; }
    virtual int32_t mouseScreenY() const { return 0; }
    virtual bool isMouseDragging() const { return false; }
    // The application's input lock: set while something over the level (the in-game menu) holds
    // the player's input; the interface commands then choose nothing.
    virtual bool isInputLocked() const { return false; }
    // Whether mouse button 0 (left), 1 (right) or 2 (middle) is held; false for other numbers.
    virtual bool isMouseButtonDown(int32_t button) const
    {
        (void)button;
        return false;
    }
    // The script key bindings (keys::bind): replaces the bindings of the key (without regard to
    // case) whose modifiers are the attributes' low three bits by one that runs the text, on a
    // thread of its own or to its end at once.
    virtual void bindScriptKey(int32_t attributes, char key, const char* script, bool ownThread)
    {
        (void)attributes;
        (void)key;
        (void)script;
        (void)ownThread;
    }
    // Deletes every script key binding (keys::clear).
    virtual void clearScriptKeys() {}

    // The modifier word of the window procedure: 0x1 Ctrl, 0x2 Alt, 0x4 Shift held, 0x20 set by the
    // key commands (orders are appended behind the present ones).
    virtual uint32_t modifierKeys() const { return 0; }
    virtual void setModifierKeys(uint32_t keys) { (void)keys; }
    // The mouse button scheme of the settings (0 both buttons, 1 the left button only, 2).
    virtual int32_t mouseButtonScheme() const { return 0; }
    // The scripts keep the mouse commands going while player input is off.
    virtual bool isMouseCommandForced() const { return false; }
    // Ends the pressed mouse buttons as releases would; then centres the cursor (when player input
    // is switched on) or ends the selection drag (when it is switched off).
    virtual void releaseMouseInput(bool centreCursor) { (void)centreCursor; }
    // Ends the pressed mouse buttons and drags as releases would; with suspend the mouse stays
    // suspended until it is released again without.
    virtual void releaseMouseButtons(bool suspend) { (void)suspend; }

    // The settings file ("Brimel.ini" as the game reads it): the value of a key of a section, ""
    // when absent; and a write of one key (false when it cannot be written or is refused).
    virtual std::string readSetting(const char* section, const char* key) const
    {
        (void)section;
        (void)key;
        return {};
    }
    virtual bool writeSetting(const char* section, const char* key, const char* value)
    {
        (void)section;
        (void)key;
        (void)value;
        return false;
    }
    // The two-letter language codes: the language, the voice language and the installed set.
    enum class Language { Text, Voice, Set };
    virtual const char* languageCode(Language which) const
    {
        (void)which;
        return "en";
    }
    // Sets a language code (cut to two letters); the text language is also written to the settings.
    virtual void setLanguageCode(Language which, const char* code)
    {
        (void)which;
        (void)code;
    }
    // The map file and the map name of the map started last ("" before any).
    virtual const char* currentMapFile() const { return ""; }
    virtual const char* currentMapName() const { return ""; }
    // The end of a level's initialisation (game::initend): the level's globals are reset and its
    // starting resources are poured (once per level start).
    virtual void endLevelInitialisation() {}
    // Asks the shell to restart the level script from its file at its next script frame.
    virtual void requestLevelScriptReload() {}
    // The master-server address setting ("host:port" entries separated by ';').
    virtual const char* masterServers() const { return ""; }
    // The client latency setting in milliseconds.
    virtual void setClientLatency(int32_t milliseconds) { (void)milliseconds; }
    // Stores the program's version type and reports it to the master servers.
    virtual void reportVersionType(int16_t versionType) { (void)versionType; }

    // Point table `table` (0 shot pivot, 1 hit points, 2 smoke points, 3 shot points, 4 shot
    // points in operating mode 1) of the object-type group := the mesh set; false when the game
    // has no such table or group.
    virtual bool setGroupPoints(int32_t table, int32_t group, CMeshes* meshes)
    {
        (void)table;
        (void)group;
        (void)meshes;
        return false;
    }
};

// The installed shell (the quiet default when none is installed).
IGameShell& gameShell();
// Installs a shell; null restores the quiet default. The caller keeps ownership.
void installGameShell(IGameShell* shell);

}  // namespace zq
