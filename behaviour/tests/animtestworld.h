/*
 * Gives animation tests a complete small world. A test describes cells with set and setState, and
 * load builds a database image from them and reads it into g_itemDb, where the code under test
 * looks them up; cells set later need another load. SetUp installs the object pool and the message
 * layer as globals, and TearDown detaches them. The layer starts with no role chosen by the
 * fixture, so a test calls beHost or beClient first, then checks the scheduled stream through
 * written and tail.
 */
#pragma once
// Test support for animation states, channels, timers and dme entries: an item database built
// in memory with nested cells, a small main pool, and a message layer whose role the test sets.

#include "behaviour/events/eventservice.h"
#include "behaviour/events/events.h"
#include "commands/protocol/netmsgcatalogue.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/tests/fakeshell.h"
#include "objects/world/mainpool.h"
#include "objects/messages/objectmessages.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/itemdb/itemdb.h"
#include "zqgen_lib/itemdb/itemdbwriter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zq::test {

using Cells = std::vector<CIdbWriterCell>;

// Wraps the values in one nested list cell; no values give an empty list, not a zero.
inline CIdbWriterCell longs(const std::vector<int32_t>& values)
{
    Cells cells;
    for (int32_t v : values)
        cells.push_back(CIdbWriterCell::makeLong(v));
    return CIdbWriterCell::makeList(cells);
}

inline Cells operator+(Cells a, const Cells& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One twelve-value line of an animation state.
struct StateLine {
    std::vector<int32_t> frames = {};
    int32_t channel = 0;
    int32_t frameTime = 100;
    int32_t endMode = 0;
    int32_t next = 0;
    int32_t endEvent = 0;
    int32_t timeSource = 0;
    int32_t directionMode = 0;
    std::vector<int32_t> offsetsX = {};

    // The order is the layout: frames at 0, offsetsX at 1, directionMode at 4, timeSource at 5,
    // frameTime at 6, channel at 7, endMode at 9, next at 10 and endEvent at 11. Positions 2, 3
    // and 8 hold zero.
    Cells cells() const
    {
        const CIdbWriterCell none = CIdbWriterCell::makeLong(0);
        return {longs(frames),
                offsetsX.empty() ? none : longs(offsetsX),
                none,
                none,
                CIdbWriterCell::makeLong(directionMode),
                CIdbWriterCell::makeLong(timeSource),
                CIdbWriterCell::makeLong(frameTime),
                CIdbWriterCell::makeLong(channel),
                none,
                CIdbWriterCell::makeLong(endMode),
                CIdbWriterCell::makeLong(next),
                CIdbWriterCell::makeLong(endEvent)};
    }
};

class AnimWorldTest : public ::testing::Test {
protected:
    static constexpr int16_t kType = 1;
    static constexpr int32_t kPoolSize = 4;

    void SetUp() override
    {
        for (int32_t i = 0; i < kPoolSize; ++i) {
            // Pool index, object number and host number agree, so a test can use one number for
            // all three.
            m_pool[size_t(i)].sObjNr = int16_t(i);
            m_pool[size_t(i)].sHostObjNr = int16_t(i);
            m_pool[size_t(i)].lUniqueId = 66000 + i;
            m_pool[size_t(i)].sGroup = kType;
            for (int16_t& frame : m_pool[size_t(i)].sAnimFrames)
                frame = -1;
            for (_ANIMCNT& counter : m_pool[size_t(i)].animChannels)
                counter.sMode = -1;
        }
        // The pool is handed over by pointer, so m_pool must not be resized during a test.
        setMainPool(m_pool.data(), kPoolSize);
        setObjectMessages(&messages);
        firedEvents().clear();
        setGameTime(0);
    }
    void TearDown() override
    {
        // The globals point into this fixture, so they are cleared before its members are
        // destroyed.
        setObjectMessages(nullptr);
        setMainPool(nullptr, 0);
        setGameTime(0);
        g_itemDb.clear();
    }

    void set(int16_t row, int16_t column, CIdbWriterCell cell) { m_rows[row][column] = std::move(cell); }
    // The lines are joined into one flat list: two lines give 24 cells, and line n starts at cell
    // 12 * n.
    void setState(int16_t column, const std::vector<StateLine>& lines, int16_t row = kType)
    {
        Cells cells;
        for (const StateLine& line : lines)
            cells = cells + line.cells();
        set(row, column, CIdbWriterCell::makeList(cells));
    }
    // Writes the rows into g_itemDb (rows up to `rows` exist).
    void load(int16_t rows = 2)
    {
        CItemDbWriter writer;
        writer.propertyNames.assign(1000, "");
        const int16_t empty = writer.addClass({});
        for (int16_t row = 0; row < rows; ++row) {
            // A row without cells still gets an empty item, which keeps item numbers equal to row
            // numbers. With the default of 2 only rows 0 and 1 are written; a cell in row 5 needs
            // load(6).
            const auto found = m_rows.find(row);
            if (found == m_rows.end()) {
                writer.addItem("", empty, {});
                continue;
            }
            std::vector<int16_t> properties;
            Cells cells;
            // Both lists grow together, so each cell stays paired with its column.
            for (const auto& [column, cell] : found->second) {
                properties.push_back(column);
                cells.push_back(cell);
            }
            writer.addItem("T" + std::to_string(row), writer.addClass(properties), cells);
        }
        const std::vector<uint8_t> bytes = writer.build();
        // A failed assertion leaves only this function; the test body goes on unless it checks.
        ASSERT_TRUE(g_itemDb.readBytes(bytes.data(), bytes.size()));
    }

    _OBJECT& object(int32_t i = 0) { return m_pool[size_t(i)]; }
    void frame(int32_t ms) { advanceGameTime(ms); }
    void beHost() { layer.session().host = true; }
    void beClient() { layer.session().client = true; }

    int32_t written() const { return layer.buffer(NetStream::Scheduled).length; }
    // The last n bytes of the scheduled stream.
    std::vector<uint8_t> tail(int32_t n) const
    {
        // The end is the written length, not the end of the byte storage. n must not exceed
        // written().
        const NetMsgWriteBuffer& b = layer.buffer(NetStream::Scheduled);
        return {b.bytes.begin() + (b.length - n), b.bytes.begin() + b.length};
    }

    FakeShell shell;
    // Declared after the shell and before the messages, because members are built in this order
    // and each takes the one before it.
    CNetMsgLayer layer{&shell};
    CNetMsgObjectMessages messages{layer};
    std::vector<_OBJECT> m_pool = std::vector<_OBJECT>(kPoolSize);
    std::map<int16_t, std::map<int16_t, CIdbWriterCell>> m_rows;
};

}  // namespace zq::test
