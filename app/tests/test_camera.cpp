// The camera's motion and the cinema-scope bars.
#include "app/control/appgameshell.h"
#include "app/frame/gametick.h"
#include "app/view/camera.h"
#include "app/view/cinescope.h"
#include "app/view/viewposition.h"
#include "map/level/levelcalls.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/tests/scriptrecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zq;

namespace {

// At 20 ms a frame, 50 updates make one game second; the frame counts and speed steps expected
// below rest on this.
constexpr int32_t kFrameMs = 20;

// Camera, bars and frame time are globals shared by the tests, so they are reset on both sides of
// a test. Setting the frame time by hand makes the motion independent of the real clock.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCamera();
        ResetCineScope();
        g_frameMs = kFrameMs;
    }
    void TearDown() override
    {
        ResetCamera();
        ResetCineScope();
        g_frameMs = 0;
        g_mapPixelSize = {};
    }
};

// The move is 1000 units long (600 by 800). Starting at 100 and gaining 30 a frame, the speed
// reaches the cap of 1200 at frame 38, after roughly 500 units, which leaves room to cruise before
// braking starts 100 units from the target.
TEST_F(CameraTest, AThousandUnitMoveAcceleratesCruisesBrakesAndEndsNearTheTarget)
{
    CameraScrollTo(0.0f, 0.0f, 600.0f, 800.0f);
    float previousSpeed = 0.0f;
    float peak = 0.0f;
    bool braking = false;
    int32_t frames = 0;
    // The frame limit makes a camera that never arrives fail the checks after the loop instead of
    // hanging the test.
    while (IsCameraMoving(g_camera) && frames < 1000) {
        // Measured before the update, because the distance at the start of the frame decides
        // whether that frame speeds up or brakes.
        const float remaining = std::hypot(g_camera.targetX - g_camera.x, g_camera.targetY - g_camera.y);
        UpdateCamera(g_camera);
        ++frames;
        if (frames == 1) {
            EXPECT_FLOAT_EQ(g_camera.speed, 100.0f);  // the floor, then 30 units/s more per 20 ms frame
        }
        // The arriving update sets the speed to 0, which would break the floor of 100 checked
        // next.
        if (g_camera.speed == 0.0f)
            break;
        EXPECT_GE(g_camera.speed, 100.0f);
        EXPECT_LE(g_camera.speed, 1200.0f);
        if (remaining > 100.0f && frames > 1) {
            // The last step up to the cap is shorter: from 1180 the gain is 20, not 30.
            EXPECT_NEAR(g_camera.speed - previousSpeed, std::min(30.0f, 1200.0f - previousSpeed), 0.01f);
        }
        if (remaining <= 100.0f) {
            braking = true;
            // Braking may not raise the speed, except that the floor of 100 still holds.
            EXPECT_LE(g_camera.speed, std::max(previousSpeed, 100.0f));
        }
        peak = std::max(peak, g_camera.speed);
        previousSpeed = g_camera.speed;
    }
    EXPECT_TRUE(braking);
    EXPECT_GT(peak, 900.0f);
    EXPECT_FALSE(IsCameraMoving(g_camera));
    EXPECT_NEAR(g_camera.x, 600.0f, 2.0f);
    EXPECT_NEAR(g_camera.y, 800.0f, 2.0f);
    EXPECT_EQ(g_camera.speed, 0.0f);
}

// The x distance is zero here, so x must stay exactly 100 while y travels 600 units.
TEST_F(CameraTest, AMoveAlongAnAxisRuns)
{
    CameraScrollTo(100.0f, 300.0f, 100.0f, 900.0f);
    for (int32_t i = 0; i < 200 && IsCameraMoving(g_camera); ++i)
        UpdateCamera(g_camera);
    EXPECT_NEAR(g_camera.y, 900.0f, 2.0f);
    EXPECT_EQ(g_camera.x, 100.0f);
}

TEST_F(CameraTest, APausedCameraStaysAndMaxSpeedCaps)
{
    CameraScrollTo(0.0f, 0.0f, 5000.0f, 0.0f);
    // A frame time of 0 stands for a pause: ten updates must not move the camera at all.
    g_frameMs = 0;
    for (int32_t i = 0; i < 10; ++i)
        UpdateCamera(g_camera);
    EXPECT_EQ(g_camera.x, 0.0f);

    g_frameMs = kFrameMs;
    g_camera.maxSpeed = 400.0f;
    // 100 frames are 2 seconds, at most 800 of the 5000 units at this cap, so braking cannot have
    // begun and the speed must sit exactly at 400.
    for (int32_t i = 0; i < 100; ++i) {
        UpdateCamera(g_camera);
        EXPECT_LE(g_camera.speed, 400.0f);
    }
    EXPECT_EQ(g_camera.speed, 400.0f);
}

TEST_F(CameraTest, TheViewShowsThePreviousPositionInsideTheMap)
{
    g_screenWidth = 800;
    g_screenHeight = 600;
    g_mapPixelSize = {4000, 4000};
    CameraScrollTo(1000.0f, 1000.0f, 2000.0f, 1000.0f);
    UpdateCameraView();
    // The view's corner is the camera less half the screen: 1000 - 400 = 600 and 1000 - 300 = 700.
    // The camera itself has already moved on, so the view lags it by one update.
    EXPECT_EQ(g_viewX, 600);
    EXPECT_EQ(g_viewY, 700);
    EXPECT_GT(g_camera.x, 1000.0f);
    CameraScrollTo(100.0f, 100.0f, 200.0f, 100.0f);
    UpdateCameraView();
    // Here 100 - 400 and 100 - 300 are negative, so the view is held at the map's edge.
    EXPECT_EQ(g_viewX, 0);
    EXPECT_EQ(g_viewY, 0);
}

TEST_F(CameraTest, TheBarsTake500GameMs)
{
    CineScopeShow(true);
    // 24 updates make 480 ms, just short of the end; the 25th must land on exactly 1 and clear the
    // direction.
    for (int32_t ms = 0; ms < 480; ms += kFrameMs)
        CineScopeUpdate();
    EXPECT_TRUE(IsCineScopeVisible());
    EXPECT_LT(g_cineScope.fraction, 1.0f);
    CineScopeUpdate();
    EXPECT_EQ(g_cineScope.fraction, 1.0f);
    EXPECT_EQ(g_cineScope.direction, 0);
    // Showing bars that are already open must not restart the motion.
    CineScopeShow(true);
    CineScopeUpdate();
    EXPECT_EQ(g_cineScope.fraction, 1.0f);
    CineScopeShow(false);
    for (int32_t ms = 0; ms < 500; ms += kFrameMs)
        CineScopeUpdate();
    EXPECT_FALSE(IsCineScopeVisible());
    EXPECT_EQ(g_cineScope.direction, 0);
}

TEST_F(CameraTest, TheBarShapes)
{
    using S = CineScopeShape;
    EXPECT_TRUE(CineScopeShapes(800, 600).empty());

    // Half open, a bar is 50 rows high, each fill followed by a one-row line on its inner edge.
    // The order of the shapes counts in the comparison.
    g_cineScope.fraction = 0.5f;
    EXPECT_EQ(CineScopeShapes(800, 600),
              (std::vector<S>{{false, 0, 0, 799, 50, 0xffa0a0a0, 0x70}, {true, 0, 50, 799, 50, 0xff808080, 0x6F},
                              {false, 0, 550, 799, 599, 0xffa0a0a0, 0x70}, {true, 0, 550, 799, 550, 0xff808080, 0x6F}}));

    g_cineScope.fraction = 0.0f;
    // With the fraction at 0 this flag alone gives the bottom bar, at its full 100 rows.
    g_cineScope.instant = 1;
    EXPECT_EQ(CineScopeShapes(800, 600), (std::vector<S>{{false, 0, 500, 799, 599, 0xffa0a0a0, 0x70},
                                                         {true, 0, 500, 799, 500, 0xff808080, 0x6F}}));
}

}  // namespace

// The scripts' camera through the application's shells: a move along x alone is a move, and a move
// ends the lock of lockTo.
TEST_F(CameraTest, ScriptMovesAlongOneAxisAreMovesAndAMoveEndsALock)
{
    // The fixture does not restore the screen size, so the test keeps it and puts it back at the
    // end.
    const int32_t width = g_screenWidth;
    const int32_t height = g_screenHeight;
    InstallAppGameShell();
    scriptRecord().clear();
    g_screenWidth = 800;
    g_screenHeight = 600;
    g_viewX = 100;
    g_viewY = 50;
    CScriptIG script;
    const bool ran = runScriptText(script, "camera::lockTo(5); record(camera::isMoving());"
                                           "camera::moveTo(800, 350); record(camera::isMoving());"
                                           "camera::setSpeed(400); camera::setCenter(0.5, 0.4); camera::setHilight(9);");
    // The shells are removed before the ASSERT, which leaves the function on failure and would
    // keep them installed for later tests.
    installGameShell(nullptr);
    installStagingShell(nullptr);
    ASSERT_TRUE(ran) << script.getError();
    // Both records are 1: a locked camera counts as moving, and so does the move whose y distance
    // is zero.
    EXPECT_EQ(scriptRecord().ints, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(g_camera.followOpsId, -1);
    // 100 + 800 / 2 = 500 and 50 + 600 / 2 = 350; no update runs in between, so the camera is
    // still at its start.
    EXPECT_FLOAT_EQ(g_camera.x, 500.0f);  // the centre of the view
    EXPECT_FLOAT_EQ(g_camera.y, 350.0f);
    EXPECT_FLOAT_EQ(g_camera.targetX, 800.0f);
    EXPECT_FLOAT_EQ(g_camera.maxSpeed, 400.0f);
    EXPECT_FLOAT_EQ(g_camera.centreY, 0.4f);
    EXPECT_EQ(g_camera.highlightOpsId, 9);
    g_viewX = 0;
    g_viewY = 0;
    g_screenWidth = width;
    g_screenHeight = height;
}
