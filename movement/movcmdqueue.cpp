// Sorted insertion of movement commands, periodic commands and the client's due commands.
#include "movement/movcmdqueue.h"

#include <algorithm>

namespace zq {

MovCmdQueue objectMovCmdQueue(_OBJECT& object)
{
    const int16_t capacity = int16_t(std::clamp<int32_t>(object.sMovCmdCapacity, 0, kMovCmdCapacity));
    // The clamped count goes back into the record, so loops over the queue stay within its entries
    // even when the stored numbers are out of range.
    object.sMovCmdCount = int16_t(std::clamp<int32_t>(object.sMovCmdCount, 0, capacity));
    return {&object.sMovCmdCount, capacity, object.movCmds};
}

WorkingMovCmdQueue& workingMovCmdQueue()
{
    static WorkingMovCmdQueue queue;
    return queue;
}

void resetWorkingMovCmdQueue()
{
    workingMovCmdQueue().count = 0;
}

bool insertMovCmd(MovCmdQueue queue, int32_t time, int16_t code, float value)
{
    int16_t& count = *queue.count;
    if (count >= queue.capacity)
        return false;
    int32_t at = count;
    // The strict comparison files a new command behind those of equal time, so commands of one
    // date run in the order they were inserted.
    while (at > 0 && queue.cmds[at - 1].sTime > time) {
        queue.cmds[at] = queue.cmds[at - 1];
        --at;
    }
    queue.cmds[at] = {int16_t(time), code, value};
    ++count;
    return true;
}

bool tryInsertMovCmd(_OBJECT& object, int32_t time, int16_t code, float value)
{
    return insertMovCmd(objectMovCmdQueue(object), time, code, value);
}

void insertPeriodicMovCmds(MovCmdQueue queue, int32_t t0, int32_t period, int32_t span, int16_t code)
{
    if (period <= 0)
        return;
    // The second modulo keeps the phase non-negative for a negative t0. With t0 250 and period 100
    // the phase is 50 and the offsets are 50, 150 and so on, short of span.
    const int32_t phase = ((t0 % period) + period) % period;
    for (int32_t offset = phase == 0 ? 0 : period - phase; offset < span; offset += period) {
        if (!insertMovCmd(queue, offset, code, 0.0f))
            return;
    }
}

void takeDueMovCmds(_OBJECT& object, MovCmdQueue working, int32_t tick)
{
    MovCmdQueue own = objectMovCmdQueue(object);
    int16_t kept = 0;
    for (int16_t i = 0; i < *own.count; ++i) {
        _MOVCMD cmd = own.cmds[i];
        if (cmd.sTime < tick) {
            insertMovCmd(working, cmd.sTime, cmd.sCode, cmd.fValue);
            continue;
        }
        cmd.sTime = int16_t(cmd.sTime - tick);
        // As kept never passes i, only entries already read are overwritten. A command dated
        // exactly at tick stays, with time 0.
        own.cmds[kept++] = cmd;
    }
    *own.count = kept;
}

}  // namespace zq
