#pragma once
// The application's parts that the staging and game-state script functions reach besides the game
// shell: the camera of scripted scenes, the display and input settings the scripts set, the map's
// start time and the scripts the in-game frame runs beside the game script. The application
// installs its side at start-up; tests install a fake. Without one a quiet default answers.

#include <cstdint>
#include <memory>

namespace zq {

class CMemRectBuffer;
class CScript;

class IStagingShell {
public:
    virtual ~IStagingShell() = default;

    // The camera: follows the objects of the opsid from the centre of the view (a move ends);
    // its top speed; the screen point (fractions of the screen) it keeps its position at; the
    // opsid whose objects it frames; whether it moves on either axis or follows an opsid.
    virtual void lockCamera(int32_t opsId) { (void)opsId; }
    virtual void setCameraSpeed(float speed) { (void)speed; }
    virtual void setCameraCentre(float x, float y)
    {
        (void)x;
        (void)y;
    }
    virtual void setCameraHighlight(int32_t opsId) { (void)opsId; }
    virtual bool isCameraMoving() const { return false; }

    // The current window mode applied again; the mouse button scheme (0 both buttons, 1 the left
    // button only); the view scrolling (minimum and maximum speed, increase, delay); the mini-map
    // shown.
    virtual void reapplyWindowMode() {}
    virtual void setMouseHandling(int32_t scheme) { (void)scheme; }
    virtual void setScrollSettings(int32_t minSpeed, int32_t maxSpeed, int32_t increase, int32_t delay)
    {
        (void)minSpeed;
        (void)maxSpeed;
        (void)increase;
        (void)delay;
    }
    virtual void setMiniMapVisible(bool visible) { (void)visible; }

    // The mini-map: the factor of its image (image pixels per map pixel), the map's size in
    // pixels, and the level's tile colours drawn into a 16-bit image at a scale (false without a
    // level).
    virtual float miniMapFactor() const { return 0.0f; }
    virtual int32_t mapPixelWidth() const { return 0; }
    virtual int32_t mapPixelHeight() const { return 0; }
    virtual bool renderMiniMap(CMemRectBuffer& image, float scale)
    {
        (void)image;
        (void)scale;
        return false;
    }

    // The current map's name (empty without one) and the platform clock (ms, as getTimeMsFloat)
    // when it started.
    virtual const char* currentMapName() const { return ""; }
    virtual double mapStartTimeMs() const { return 0.0; }

    // Takes a started script into the scripts the in-game frame runs beside the game script and
    // drops once their main thread has ended; false (the caller keeps it) where there are none.
    virtual bool adoptRunningScript(std::unique_ptr<CScript>& script)
    {
        (void)script;
        return false;
    }
    // Whether a script the frame runs has a main thread of that id that has not ended.
    virtual bool isRunningScriptThread(int32_t threadId) const
    {
        (void)threadId;
        return false;
    }
};

// The installed side (the quiet default when none is installed).
IStagingShell& stagingShell();
// Installs it; null restores the quiet default. The caller keeps ownership.
void installStagingShell(IStagingShell* shell);

}  // namespace zq
