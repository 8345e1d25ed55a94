#pragma once
// Queues of timed movement commands: a count and a capacity before the entries, kept sorted by
// time. The object's own queue (8 entries, in the record), the per-tick working queue (1,024, one
// for the program, empty between object updates) and prediction queues (1,024, on the stack).

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// Command codes.
inline constexpr int16_t MOVCMD_SETSPEEDWANTED = 1;
inline constexpr int16_t MOVCMD_SETDRIVEDIRECTIONWANTED = 2;
inline constexpr int16_t MOVCMD_SETX = 4;
inline constexpr int16_t MOVCMD_SETY = 5;
inline constexpr int16_t MOVCMD_CHANGEDRIVEDIRECTION = 6;
inline constexpr int16_t MOVCMD_SPEEDCONTROL = 7;
inline constexpr int16_t MOVCMD_CHANGEDRIVEDIRECTION2 = 100;
inline constexpr int16_t MOVCMD_SETDRIVEDIRECTIONWANTED2 = 101;
inline constexpr int16_t MOVCMD_SETSPEEDWANTED2 = 102;
// A client's copy takes the path changes the host made at this command's date
// (objects/motion/heldpath.h).
inline constexpr int16_t MOVCMD_HELDPATH = 110;

inline constexpr int16_t kWorkingMovCmdCapacity = 1024;
// Speed control runs every 100 ms of game time.
inline constexpr int32_t kSpeedControlPeriod = 100;

// A queue seen through its header: count, capacity and entries.
struct MovCmdQueue {
    int16_t* count;
    int16_t capacity;
    _MOVCMD* cmds;
};

// A queue with its own entries.
template <int16_t N>
struct MovCmdBuffer {
    int16_t count = 0;
    int16_t capacity = N;
    _MOVCMD cmds[N];

    MovCmdQueue queue() { return {&count, capacity, cmds}; }
};
using WorkingMovCmdQueue = MovCmdBuffer<kWorkingMovCmdCapacity>;

// The object's own queue (at most 8 entries, whatever the stored capacity says).
MovCmdQueue objectMovCmdQueue(_OBJECT& object);
// The program's working queue; empties it.
WorkingMovCmdQueue& workingMovCmdQueue();
void resetWorkingMovCmdQueue();

// Behind every entry whose time is less than or equal to time; false (nothing inserted) when the
// queue is full.
bool insertMovCmd(MovCmdQueue queue, int32_t time, int16_t code, float value);
// The object's own queue, for commands received from the host; a full queue drops the command.
bool tryInsertMovCmd(_OBJECT& object, int32_t time, int16_t code, float value);
// The code with value 0 at the offsets below span that fall on multiples of period in absolute
// game time (t0 at offset 0).
void insertPeriodicMovCmds(MovCmdQueue queue, int32_t t0, int32_t period, int32_t span, int16_t code);
// Moves the own queue's commands due within the tick into the working queue and counts the times
// of the others down by the tick.
void takeDueMovCmds(_OBJECT& object, MovCmdQueue working, int32_t tick);

}  // namespace zq
