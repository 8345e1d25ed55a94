// The write buffers, package framing, flushing, the receive queue and the due rule.
#include "commands/protocol/netmsglayer.h"

#include "commands/gameshell.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "net/trafficlog.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/io/littleendian.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zq {

namespace {

void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // The text is cut to 255 characters before it is raised, so a long report loses its end but
    // stays terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _exception::raise(text);
}

uint16_t objectPrefix(int16_t objnr)
{
    // The high bit marks a prefix and the low 15 bits carry the number: object 5 becomes 0x8005.
    // selectFromPrefix in the dispatcher undoes this.
    return uint16_t(0x8000 | (uint16_t(objnr) & 0x7FFF));
}

bool immediate(NetStream stream)
{
    return stream == NetStream::Immediate;
}

}  // namespace

// The queue's bytes are allocated once at full capacity. Later inserts move data inside that block
// without growing it, so receive has to check the room first.
CNetMsgLayer::CNetMsgLayer(IGameShell* shell)
    : m_shell(shell), m_queue(kNetMsgQueueCapacity)
{
    // A layer made where another one was takes none of its steps.
    netmsgForgetSteps(this, false);
}

IGameShell& CNetMsgLayer::shell() const
{
    return m_shell ? *m_shell : gameShell();
}

bool CNetMsgLayer::netLogOn() const
{
    return shell().netLogMode() != 0;
}

void CNetMsgLayer::netLog(const char* format, ...)
{
    // Tested before formatting, so that a switched-off log costs no text building. With the log
    // on, a line is cut at 2047 characters.
    if (!netLogOn())
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    shell().netLog(text);
}

void CNetMsgLayer::dump(const uint8_t* msg, int32_t length)
{
    if (!netLogOn())
        return;
    // The finished line goes straight to the shell and not through netLog, so it is neither
    // formatted a second time nor cut at that function's limit.
    shell().netLog(netmsgFormatDump(msg, length).c_str());
}

// ---- writing ----

bool CNetMsgLayer::begin(NetStream stream, uint16_t opcode)
{
    NetMsgWriteBuffer& b = buf(stream);
    // A count other than 0 means the previous message did not get all its bytes, since advance
    // zeroes the count when a message is complete. Both counters are cleared so the new message
    // starts fresh.
    if (b.counted != 0) {
        report("Corrupt netmsg found: this: 0x%04X, last: 0x%04X, cnmlnn: %d", opcode, b.lastOpcode, b.counted);
        b.expected = 0;
        b.counted = 0;
    }
    int32_t expected = b.preset;
    if (expected == 0) {
        const NetMsgCatalogueRow* row = netmsgCatalogueRow(opcode);
        // The length includes the two opcode bytes: a payload of 4 gives 6. An opcode without a
        // catalogue row counts as a bare opcode of 2 bytes.
        expected = (row ? row->payloadSize : 0) + 2;
    }
    // The preset serves one message and is used up even if that message is refused below.
    b.preset = 0;
    if (expected > kNetMsgMaxMessage) {
        dbgLog("[netmsg] message 0x%04X of %d bytes refused: a message stays below %d bytes\n", opcode, expected,
               kNetMsgFlushThreshold);
        return false;
    }
    // The extra 2 bytes are room for the PACKAGEEND that flush appends. A buffer that has passed
    // the threshold is sent here, when the next message begins, and not while one is being
    // written.
    if (b.length >= kNetMsgFlushThreshold || b.length + expected + 2 > kNetMsgMaxPackage)
        flushBefore(stream, opcode);
    b.lastOpcode = opcode;
    b.expected = int16_t(expected);
    b.counted = 0;
    putLE16(b.bytes.data() + b.length, opcode);
    b.length += 2;
    // The opcode counts towards the message. With an expected length of 2 the message is already
    // complete here, and advance resets the counters.
    advance(stream, 2);
    return true;
}

void CNetMsgLayer::setLength(NetStream stream, int16_t length)
{
    // The length covers the whole message, opcode included, and replaces the catalogue's size at
    // the next begin. Call it directly before that begin: a prefix written by selectObject in
    // between would use it up.
    buf(stream).preset = length;
}

void CNetMsgLayer::advance(NetStream stream, int16_t n)
{
    NetMsgWriteBuffer& b = buf(stream);
    b.counted = int16_t(b.counted + n);
    if (b.counted > b.expected) {
        report(immediate(stream) ? "corrupt imm. message found (too long): 0x%04X"
                                 : "corrupt message found (too long): 0x%04X",
               b.lastOpcode);
    }
    // Zero counters mean that the stream stands between two messages, which begin and flush both
    // test. With 6 expected, the opcode brings the count to 2 and an i32 to 6, and both counters
    // return to 0.
    if (b.counted == b.expected) {
        b.expected = 0;
        b.counted = 0;
    }
}

uint8_t* CNetMsgLayer::writeSpace(NetStream stream)
{
    NetMsgWriteBuffer& b = buf(stream);
    // Bytes written through this pointer move nothing by themselves. advance adds to the message's
    // count but not to the buffer's length, and a flush makes the pointer stale.
    return b.bytes.data() + b.length;
}

template <typename T>
static int32_t putValue(CNetMsgLayer& layer, NetMsgWriteBuffer& b, NetStream stream, T value)
{
    // The message limit keeps every message inside the buffer; a writer that overruns its message
    // is reported and stops at the buffer's end.
    if (b.length + int32_t(sizeof(T)) > kNetMsgPackageCapacity - 2)
        return 0;
    // The value is stored in little-endian order, then the length moves, and the count is updated
    // last, so a report from advance finds the bytes already in the buffer.
    toLE(b.bytes.data() + b.length, value);
    b.length += int32_t(sizeof(T));
    layer.advance(stream, int16_t(sizeof(T)));
    return 0;
}

int32_t CNetMsgLayer::putChar(NetStream stream, int8_t value)
{
    return putValue(*this, buf(stream), stream, value);
}

int32_t CNetMsgLayer::putUChar(NetStream stream, uint8_t value)
{
    return putValue(*this, buf(stream), stream, value);
}

int32_t CNetMsgLayer::putShort(NetStream stream, int16_t value)
{
    return putValue(*this, buf(stream), stream, value);
}

int32_t CNetMsgLayer::putUShort(NetStream stream, uint16_t value)
{
    return putValue(*this, buf(stream), stream, value);
}

int32_t CNetMsgLayer::putLong(NetStream stream, int32_t value)
{
    return putValue(*this, buf(stream), stream, value);
}

int32_t CNetMsgLayer::putFloat(NetStream stream, float value)
{
    return putValue(*this, buf(stream), stream, value);
}

int32_t CNetMsgLayer::putBytes(NetStream stream, const void* data, int32_t count)
{
    NetMsgWriteBuffer& b = buf(stream);
    // A block goes in whole or not at all, with 2 bytes kept free for PACKAGEEND. The bytes are
    // copied as they are, so any byte order inside them is the caller's matter.
    if (count <= 0 || b.length + count > kNetMsgPackageCapacity - 2)
        return 0;
    std::memcpy(b.bytes.data() + b.length, data, size_t(count));
    b.length += count;
    advance(stream, int16_t(count));
    return 0;
}

int32_t CNetMsgLayer::selectObject(NetStream stream, int16_t objnr)
{
    // Naming the object that is already current writes nothing and answers 0; 1 means that a
    // prefix went into the buffer.
    if (objnr == buf(stream).lastObject)
        return 0;
    begin(stream, objectPrefix(objnr));
    // Set after begin because begin may flush, and a flush resets lastObject to -1. Set earlier,
    // the value would be lost and the next call would repeat the prefix.
    buf(stream).lastObject = objnr;
    return 1;
}

void CNetMsgLayer::flushBefore(NetStream stream, uint16_t opcode)
{
    NetMsgWriteBuffer& b = buf(stream);
    // Saved before the flush, which forgets the current objects of both streams.
    const int16_t object = b.lastObject;
    flush(stream);
    if (netmsgIsObjectPrefix(opcode) || object < 0)
        return;
    // The message may act on the current object: the new package names it again.
    const uint16_t prefix = objectPrefix(object);
    // Written past begin and advance on purpose of the count: the prefix is a message of its own
    // and must not be added to the length of the one that begin is about to open.
    putLE16(b.bytes.data() + b.length, prefix);
    b.length += 2;
    b.lastObject = object;
}

void CNetMsgLayer::forgetObjects()
{
    m_buffers[0].lastObject = -1;
    m_buffers[1].lastObject = -1;
}

void CNetMsgLayer::reset(NetStream stream)
{
    NetMsgWriteBuffer& b = buf(stream);
    // Writing starts behind the header, whose opcode and stamp flush fills in. lastObject is left
    // alone here; flush clears it separately.
    b.length = kNetMsgHeaderSize;
    b.counted = 0;
    b.expected = 0;
    b.preset = 0;
}

void CNetMsgLayer::logPackage(const char* prefix, const uint8_t* package, int32_t length)
{
    int32_t pos = kNetMsgHeaderSize;
    while (pos < length) {
        const int32_t msgLength = netmsgMessageLength(package + pos, length - pos);
        if (msgLength < 0)
            return;
        netLog("%s", prefix);
        dump(package + pos, msgLength);
        pos += msgLength;
    }
}

void CNetMsgLayer::flush(NetStream stream)
{
    NetMsgWriteBuffer& b = buf(stream);
    // Nothing but the header's room means there is nothing to send, and the current objects stay
    // as they are.
    if (b.length <= kNetMsgHeaderSize)
        return;
    if (b.counted != 0) {
        if (immediate(stream))
            report("SIP: Corrupt imm. netmsg found: this: 0x%04X, cmilen: %d", b.lastOpcode, b.counted);
        else
            report("SP: Corrupt netmsg found: last: 0x%04X, cnmlnn: %d", b.lastOpcode, b.counted);
    }
    // Stamp 0 tells the receiver to run the package as an immediate one. A scheduled package
    // carries the tick at which it is flushed, not the ticks at which its messages were written.
    const int32_t stamp = immediate(stream) ? 0 : shell().gameTick();
    putLE16(b.bytes.data(), NETMSG_PACKAGEBEGIN);
    putLE32(b.bytes.data() + 2, uint32_t(stamp));
    putLE16(b.bytes.data() + b.length, NETMSG_PACKAGEEND);
    b.length += 2;
    if (!immediate(stream)) {
        b.packagesSent += 1;
        b.bytesSent += b.length;
    }
    if (netLogOn()) {
        netLog(immediate(stream) ? "\n[SEND IMM. %ld b.] @ ct:%ld @ frame:%d\n" : "\n[SEND %ld b.] @ ct:%ld @ frame:%d\n",
               long(b.length), long(shell().gameTick()), shell().frameCounter());
        logPackage("s   ", b.bytes.data(), b.length);
    }
    // A failed send is logged and the buffer is reset all the same, so the package is not kept for
    // another try.
    if (!m_transport || !m_transport->send(b.bytes.data(), b.length))
        dbgLog("[E] css_send failed: %s\n", "");
    reset(stream);
    // A receiver may have missed or reordered the package that carried the last prefix: the next
    // package of each stream names its objects again.
    forgetObjects();
}

// ---- receiving ----

bool CNetMsgLayer::parsePackage(const uint8_t* data, int32_t length, int32_t& stamp) const
{
    // The shortest acceptable package is a header and the two bytes of PACKAGEEND.
    if (length < kNetMsgHeaderSize + 2 || getLE16(data) != NETMSG_PACKAGEBEGIN)
        return false;
    stamp = int32_t(getLE32(data + 2));
    int32_t pos = kNetMsgHeaderSize;
    while (pos < length) {
        const int32_t msgLength = netmsgMessageLength(data + pos, length - pos);
        if (msgLength < 0)
            return false;
        // The end mark must close the package exactly: bytes after it make the whole package
        // malformed, as does running out of bytes without meeting it.
        if (getLE16(data + pos) == NETMSG_PACKAGEEND)
            return pos + msgLength == length;
        pos += msgLength;
    }
    return false;
}

bool CNetMsgLayer::receive(const uint8_t* data, int32_t length, int16_t senderSlot)
{
    int32_t stamp = 0;
    if (m_session.quitOnEmpty) {
        trafficLog().log("[netmsg] package of %d bytes from slot %d dropped: the session is ending\n", length, senderSlot);
        return false;
    }
    if (!data || !parsePackage(data, length, stamp)) {
        trafficLog().log("[netmsg] malformed package of %d bytes from slot %d dropped\n", length, senderSlot);
        return false;
    }
    // Clients may send the host immediate packages only; a stamp other than 0 from a client slot
    // drops the package.
    if (m_session.host && senderSlot >= 0 && stamp != 0) {
        trafficLog().log("[netmsg] package with stamp %d from client slot %d dropped\n", stamp, senderSlot);
        return false;
    }
    // queueInsert moves and copies without a bounds check of its own, so this test has to come
    // before it.
    if (m_queueLength + length > kNetMsgQueueCapacity) {
        trafficLog().log("[netmsg] receive queue full (%d bytes): package of %d bytes dropped\n", m_queueLength, length);
        return false;
    }
    queueInsert(data, length, stamp, senderSlot);
    return true;
}

void CNetMsgLayer::queueInsert(const uint8_t* data, int32_t length, int32_t stamp, int16_t senderSlot)
{
    // offset and index advance together: the bytes of a package begin at the sum of the lengths of
    // the records before it, so m_queue and m_queued must keep the same order.
    int32_t offset = 0;
    size_t index = 0;
    // A head package that ran in part stays the head.
    if (netmsgHeadResumeOffset(this) > 0 && !m_queued.empty()) {
        offset = m_queued.front().length;
        index = 1;
    }
    // A client stepped by the host's frames runs the host's packages in the order the host sent
    // them, immediate ones too: they belong where the host wrote them between its frame steps.
    if (netmsgStepsFromHost(this)) {
        offset = m_queueLength;
        index = m_queued.size();
    }
    // Equal stamps are passed over, which keeps arrival order among them. In a queue stamped 0, 5,
    // 5, 9 a new 5 goes in before the 9, and a new 0 right after the first entry.
    while (index < m_queued.size() && m_queued[index].stamp <= stamp) {
        offset += m_queued[index].length;
        ++index;
    }
    uint8_t* at = m_queue.data() + offset;
    std::memmove(at + length, at, size_t(m_queueLength - offset));
    std::memcpy(at, data, size_t(length));
    m_queueLength += length;
    m_queued.insert(m_queued.begin() + std::ptrdiff_t(index),
                    NetMsgQueuedPackage{length, stamp, senderSlot, m_arrivals++});
}

void CNetMsgLayer::removeHead()
{
    const int32_t length = m_queued.front().length;
    std::memmove(m_queue.data(), m_queue.data() + length, size_t(m_queueLength - length));
    m_queueLength -= length;
    m_queued.erase(m_queued.begin());
    // The offset belonged to the package just removed; left in place, it would make the next one
    // start in its middle.
    netmsgSetHeadResumeOffset(this, 0);
}

void CNetMsgLayer::clearQueue()
{
    m_queueLength = 0;
    m_queued.clear();
    m_dropBefore = false;
    netmsgForgetSteps(this, true);
}

void CNetMsgLayer::dropQueuedBeforeCurrent()
{
    // The call comes while a package is running and the dispatcher is still reading the queue's
    // bytes, so nothing is moved yet. processQueue acts on the mark after removing that package.
    m_dropBefore = true;
}

bool CNetMsgLayer::processQueue(bool onePackage)
{
    if (m_queued.empty() || m_session.quitOnEmpty)
        return false;
    while (!m_queued.empty()) {
        // A head that is not due ends the round. In a queue ordered by stamp, the packages behind
        // it are not due either.
        if (!executePackage())
            return false;
        if (netmsgHeadResumeOffset(this) > 0) {
            // A frame step: the frame runs the host's tick before the package goes on.
            return true;
        }
        removeHead();
        if (m_dropBefore) {
            m_dropBefore = false;
            size_t dropped = 0;
            for (size_t i = 0; i < m_queued.size();) {
                // The signed difference tells older from newer: with package 5 running, arrival 3
                // gives -2 and is dropped, while 7 gives 2 and stays. Arrival is used because old
                // packages may carry later stamps.
                if (int32_t(m_queued[i].arrival - m_executingArrival) >= 0) {
                    ++i;
                    continue;
                }
                int32_t offset = 0;
                for (size_t j = 0; j < i; ++j)
                    offset += m_queued[j].length;
                const int32_t length = m_queued[i].length;
                std::memmove(m_queue.data() + offset, m_queue.data() + offset + length,
                             size_t(m_queueLength - offset - length));
                m_queueLength -= length;
                // The index stays put after an erase, since the next record has moved into its
                // place.
                m_queued.erase(m_queued.begin() + std::ptrdiff_t(i));
                ++dropped;
            }
            if (dropped > 0)
                netLog("%d package(s) of the host's last level dropped\n", int(dropped));
        }
        if (onePackage)
            return true;
    }
    return false;
}

bool CNetMsgLayer::executePackage()
{
    if (m_queued.empty())
        return false;
    // A copy, so that the length and slot used below do not depend on the queue's records while
    // actions run.
    const NetMsgQueuedPackage head = m_queued.front();
    const int32_t tick = shell().gameTick();
    m_executingStamp = head.stamp;
    m_executingArrival = head.arrival;
    if (!m_executionSync) {
        // Without execution sync a package runs whatever its stamp says, and as an immediate one,
        // so its prefixes select the immediate stream's object.
        m_executingStamp = 0;
        netLog("\n[REC IMM.] @ ct:%ld", long(tick));
    } else {
        // A package stamped 120 waits at tick 118 and runs from tick 120 on. A client stepped by
        // the host's frames does not wait, because the order of the packages sets its pace.
        if (tick < head.stamp && !netmsgStepsFromHost(this))
            return false;
        if (head.stamp == 0)
            netLog("\n[REC IMM.] @ ct:%ld", long(tick));
        else
            netLog("\n[REC (st:%d)] @ ct:%ld", head.stamp, long(tick));
    }
    netLog("\n");
    // A package that stopped at a frame step goes on with its next message: the dispatcher gets the
    // bytes from there behind a header's room (it reads from that offset on).
    const int32_t resume = netmsgHeadResumeOffset(this);
    // With a header of 6 bytes and a resume offset of 40, 34 bytes are skipped; the dispatcher
    // starts reading at 6 and so lands on byte 40.
    const int32_t skipped = resume > kNetMsgHeaderSize ? resume - kNetMsgHeaderSize : 0;
    // Clears any offset left from before, so the value taken after execute comes from this run.
    netmsgTakeStoppedAt(this);
    m_dispatcher.execute(*this, m_queue.data() + skipped, head.length - skipped, head.senderSlot, m_executingStamp != 0);
    const int32_t stopped = netmsgTakeStoppedAt(this);
    // The dispatcher counts from the shifted start, so the skipped bytes are added back: 34
    // skipped and a stop at 20 give 54 in the whole package. 0 tells processQueue that the package
    // is finished.
    netmsgSetHeadResumeOffset(this, stopped > 0 ? skipped + stopped : 0);
    return true;
}

void CNetMsgLayer::setExecutionSync(bool on)
{
    // The objects are forgotten just on the change from off to on; a repeated call with true must
    // not drop the selection in use.
    if (on && !m_executionSync) {
        // Packages ran as immediate ones until now: the scheduled stream starts with no object.
        m_dispatcher.forgetCurrentObjects();
    }
    m_executionSync = on;
}

void CNetMsgLayer::resetForLevel()
{
    // With sync off, packages run without waiting for their stamps until setExecutionSync turns it
    // on. The steps are forgotten entirely here, including the host-step mode that clearQueue
    // keeps, and queued packages are left in place.
    m_executionSync = false;
    netmsgForgetSteps(this, false);
    m_dispatcher.reset();
    m_dispatcher.setLevelStarted(false);
}

}  // namespace zq
