// One command script applied to a host object and, as received commands, to a client object, each
// in a process of its own, gives bit-identical positions after 10,000 ticks.
#include "movementfixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace zq;
using zq::test::initMovingObject;
using zq::test::RoleMessages;

namespace {

constexpr int32_t kTicks = 10000;
constexpr int32_t kTick = 40;

struct ScriptCmd {
    int32_t time;  // absolute game time
    int16_t code;
    float value;
};

// Every 700 ms a new wanted speed and direction.
std::vector<ScriptCmd> script()
{
    std::vector<ScriptCmd> cmds;
    for (int32_t t = 13; t < kTicks * kTick; t += 700) {
        cmds.push_back({t, MOVCMD_SETSPEEDWANTED, float(20 + (t / 700) % 7 * 13) + 0.37f});
        cmds.push_back({t + 3, MOVCMD_SETDRIVEDIRECTIONWANTED, float((t / 700 * 5) % 32)});
    }
    return cmds;
}

std::vector<_vector2D> longPath()
{
    std::vector<_vector2D> points;
    for (int32_t i = 0; i < 2000; ++i)
        points.push_back({float(100 + (i * 37) % 900), float(100 + (i * 53) % 700)});
    return points;
}

struct Final {
    float x, y, speed;
    int16_t direction, count;
};

Final run(bool client)
{
    fillDirectionTables();
    RoleMessages roles;
    roles.host = !client;
    roles.client = client;
    setObjectMessages(&roles);
    _OBJECT object;
    initMovingObject(object, 500, 400, longPath());
    object.sDriveTurnPeriod = 60;
    const MotionParams params{35.5f, 61.25f};
    const std::vector<ScriptCmd> cmds = script();
    size_t next = 0;
    for (int32_t tick = 0; tick < kTicks; ++tick) {
        const int32_t now = tick * kTick;
        if (client) {
            // Commands reach the client a tick ahead, as times from now.
            while (next < cmds.size() && cmds[next].time < now + 2 * kTick) {
                tryInsertMovCmd(object, cmds[next].time - now, cmds[next].code, cmds[next].value);
                ++next;
            }
            updateObjectMovement(object, now, kTick, params);
            continue;
        }
        // The host: its commands go into the working queue of their tick behind the periodic ones.
        WorkingMovCmdQueue& working = workingMovCmdQueue();
        working.count = 0;
        insertPeriodicMovCmds(working.queue(), now, kSpeedControlPeriod, kTick, MOVCMD_SPEEDCONTROL);
        insertPeriodicMovCmds(working.queue(), now, object.sDriveTurnPeriod, kTick, MOVCMD_CHANGEDRIVEDIRECTION);
        while (next < cmds.size() && cmds[next].time < now + kTick) {
            insertMovCmd(working.queue(), cmds[next].time - now, cmds[next].code, cmds[next].value);
            ++next;
        }
        applyMovCmds(object, working.queue(), kTick, false, now, params);
    }
    const Final result{object.fSubX, object.fSubY, object.fSpeed, object.sDriveDirection, object.sPathIndex};
    freeObjectPath(object);
    setObjectMessages(nullptr);
    return result;
}

// Runs the side in a child process and reads its result back.
bool runInChild(bool client, Final& out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Final result = run(client);
        const ssize_t written = write(fds[1], &result, sizeof(result));
        close(fds[1]);
        _exit(written == ssize_t(sizeof(result)) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t got = read(fds[0], &out, sizeof(out));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid > 0 && got == ssize_t(sizeof(out)) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(MovementDeterminism, HostAndClientInTwoProcessesEndBitIdentical)
{
    Final host{};
    Final client{};
    ASSERT_TRUE(runInChild(false, host));
    ASSERT_TRUE(runInChild(true, client));
    EXPECT_EQ(std::memcmp(&host.x, &client.x, sizeof(float)), 0) << host.x << " " << client.x;
    EXPECT_EQ(std::memcmp(&host.y, &client.y, sizeof(float)), 0) << host.y << " " << client.y;
    EXPECT_EQ(std::memcmp(&host.speed, &client.speed, sizeof(float)), 0);
    EXPECT_EQ(host.direction, client.direction);
    EXPECT_EQ(host.count, client.count);
    // The object really travelled along its path.
    EXPECT_LT(host.count, 1990);
    EXPECT_GT(host.count, 0);
}
