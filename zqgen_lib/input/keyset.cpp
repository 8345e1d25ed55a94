// _keyset: key bindings, the used key range, polling the keys each frame, posting on the bus, and
// saving bindings.

#include "zqgen_lib/input/keyset.h"

#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/input/input.h"
#include "zqgen_lib/io/serialbuffer.h"
#include "zqgen_lib/messaging/messagebus.h"

#include <algorithm>

namespace zq {

namespace {

// The high bit of the asynchronous key state: the key is down now.
constexpr int32_t kKeyDownBit = 0x8000;
// Channel, usedKeys and binding count: 262 bytes that have to be present before read() takes
// anything from the buffer.
constexpr int32_t kStoredHeaderSize = 2 + 256 + 4;

void setRange(std::array<uint8_t, 256>& keys, int32_t low, int32_t high, uint8_t value)
{
    // Clamping keeps the index inside the 256 entries; a range wholly outside, such as 300 to 400,
    // becomes 300 to 255 and the loop does not run.
    low = std::max(low, 0);
    high = std::min(high, 255);
    for (int32_t code = low; code <= high; ++code)
        keys[size_t(code)] = value;
}

void writeBinding(CSerialBuffer& buffer, const _keybinding& b)
{
    // The fields add up to 4+2+2+4+4+1+1+2 = 20 bytes. That sum has to stay equal to
    // kStoredBindingSize, and the order has to stay the same as in readBinding.
    buffer.writeLong(b.keys);
    buffer.writeShort(b.messageId);
    buffer.writeShort(0);  // not used
    buffer.writeLong(b.repeat.period);
    buffer.writeLong(b.repeat.elapsed);
    buffer.writeUChar(b.repeat.repeat ? 1 : 0);
    buffer.writeUChar(b.repeat.paused ? 1 : 0);
    buffer.writeShort(b.repeat.ticks);
}

_keybinding readBinding(CSerialBuffer& buffer)
{
    _keybinding b;
    b.keys = buffer.readLong();
    b.messageId = buffer.readShort();
    buffer.readShort();  // not used
    b.repeat.period = buffer.readLong();
    b.repeat.elapsed = buffer.readLong();
    b.repeat.repeat = buffer.readUChar() != 0;
    b.repeat.paused = buffer.readUChar() != 0;
    b.repeat.ticks = buffer.readShort();
    return b;
}

}  // namespace

_keyset::_keyset() = default;

_keyset::~_keyset() = default;

void _keyset::clear()
{
    bindings.clear();
    usedKeys.fill(0);
    // Forgetting the last combination means that keys still held at the next process() count as
    // newly pressed.
    lastKeys = 0;
}

void _keyset::addBinding(const _keybinding& binding)
{
    bindings.push_back(binding);
}

void _keyset::removeBinding(int16_t messageId)
{
    std::erase_if(bindings, [messageId](const _keybinding& b) { return b.messageId == messageId; });
}

void _keyset::updateKeyMask()
{
    usedKeys.fill(0);
    for (const _keybinding& b : bindings) {
        for (int32_t i = 0; i < kMaxKeys; ++i) {
            // Takes byte i of the combination: 0x4111 gives 0x11, then 0x41, then two zeros that
            // are skipped as unused. The unsigned cast keeps the shift free of sign extension.
            const uint8_t code = uint8_t(uint32_t(b.keys) >> (8 * i));
            if (code)
                usedKeys[code] = 1;
        }
    }
}

void _keyset::setUsedKeyRange(int32_t low, int32_t high)
{
    setRange(usedKeys, low, high, 1);
}

void _keyset::clearUsedKeyRange(int32_t low, int32_t high)
{
    setRange(usedKeys, low, high, 0);
}

int32_t _keyset::makeKeys(uint8_t key1, uint8_t key2, uint8_t key3, uint8_t key4)
{
    std::array<uint8_t, kMaxKeys> codes{key1, key2, key3, key4};
    // Sorting puts the zeros first, where the loop skips them without advancing the shift, so the
    // codes stay packed from the low byte. makeKeys(0x41, 0x11) gives 0x4111, the same value
    // getPressedKeys builds, which is what lets combinations compare as whole values.
    std::sort(codes.begin(), codes.end());
    uint32_t keys = 0;
    int32_t shift = 0;
    for (uint8_t code : codes) {
        if (!code)
            continue;
        keys |= uint32_t(code) << shift;
        shift += 8;
    }
    return int32_t(keys);
}

void _keyset::makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1)
{
    makeBinding(binding, messageId, repeatPeriod, key1, 0, 0, 0);
}

void _keyset::makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1, uint8_t key2)
{
    makeBinding(binding, messageId, repeatPeriod, key1, key2, 0, 0);
}

void _keyset::makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1, uint8_t key2,
                          uint8_t key3)
{
    makeBinding(binding, messageId, repeatPeriod, key1, key2, key3, 0);
}

void _keyset::makeBinding(_keybinding& binding, int16_t messageId, int16_t repeatPeriod, uint8_t key1, uint8_t key2,
                          uint8_t key3, uint8_t key4)
{
    binding.keys = makeKeys(key1, key2, key3, key4);
    binding.messageId = messageId;
    if (repeatPeriod != 0) {
        binding.repeat.period = repeatPeriod;
        binding.repeat.elapsed = 0;
        binding.repeat.repeat = true;
    }
}

int16_t _keyset::findBinding(int32_t keys) const
{
    for (const _keybinding& b : bindings) {
        if (b.keys == keys)
            return b.messageId;
    }
    return 0;
}

int32_t _keyset::getBindingKeys(int16_t messageId) const
{
    for (const _keybinding& b : bindings) {
        if (b.messageId == messageId)
            return b.keys;
    }
    return 0;
}

int32_t _keyset::getPressedKeys() const
{
    uint32_t keys = 0;
    int32_t found = 0;
    // Scanning upwards yields the ascending byte order that makeKeys produces. The scan stops at
    // four codes, so a fifth, higher key held at the same time does not change the result.
    for (int32_t code = 0; code < 256 && found < kMaxKeys; ++code) {
        if (!usedKeys[size_t(code)] || !(isKeyDown(code) & kKeyDownBit))
            continue;
        keys |= uint32_t(code) << (8 * found);
        ++found;
    }
    return int32_t(keys);
}

void _keyset::post(int16_t messageId) const
{
    _message::getInstance().postValues(int16_t(channel), messageId, 0);
}

void _keyset::process(int32_t elapsedMs)
{
    const int32_t pressed = getPressedKeys();
    // Codes fill from the low byte, so an empty low byte means no used key is held.
    if ((pressed & 0xff) != 0) {
        // Runs from the newest binding to the oldest and does not stop at a match, so several
        // bindings with the same keys each get their turn.
        for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
            _keybinding& binding = *it;
            if (binding.keys != pressed)
                continue;
            if (binding.repeat.isRunning()) {
                // One long frame can complete several periods; the message is then posted once for
                // each of them.
                const int16_t periods = binding.repeat.advance(elapsedMs);
                for (int16_t i = 0; i < periods; ++i)
                    post(binding.messageId);
            } else if (pressed != lastKeys) {
                // Without a running ticker only a change of combination posts, so holding the keys
                // over many frames gives one message.
                post(binding.messageId);
            }
        }
    }
    // Stored even when nothing is held, so releasing and pressing the same keys again counts as a
    // change.
    lastKeys = pressed;
}

bool _keyset::write(CSerialBuffer& buffer)
{
    buffer.writeUShort(channel);
    buffer.writeBlock(usedKeys.data(), int32_t(usedKeys.size()));
    buffer.writeLong(int32_t(bindings.size()));
    for (const _keybinding& b : bindings)
        writeBinding(buffer, b);
    return true;
}

bool _keyset::read(CSerialBuffer& buffer)
{
    // Clearing first is what leaves the set empty on both failure paths below; the channel keeps
    // its old value there.
    clear();
    if (buffer.getRemaining() < kStoredHeaderSize) {
        _exception::raise("_keyset::read; the stored key set is cut short...");
        return false;
    }
    const uint16_t storedChannel = buffer.readUShort();
    std::array<uint8_t, 256> storedKeys{};
    buffer.readBlock(storedKeys.data(), int32_t(storedKeys.size()));
    const int32_t count = buffer.readLong();
    // Dividing the remaining bytes avoids the overflow that multiplying a huge count could cause,
    // and it bounds the reserve below. With 50 bytes left, at most 2 bindings are accepted.
    if (count < 0 || count > buffer.getRemaining() / kStoredBindingSize) {
        _exception::raise("_keyset::read; the binding count does not fit the stored key set...");
        return false;
    }
    std::vector<_keybinding> stored;
    stored.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        stored.push_back(readBinding(buffer));

    channel = storedChannel;
    usedKeys = storedKeys;
    bindings = std::move(stored);
    return true;
}

bool isKeyBindingPressed(const _keyset& set, int16_t messageId)
{
    const int32_t pressed = set.getPressedKeys();
    // Stops here because a binding without keys also holds 0 and would otherwise compare equal to
    // nothing being held.
    if (pressed == 0)
        return false;
    // The first binding with the id decides; a later one with the same id but other keys is not
    // looked at.
    for (const _keybinding& b : set.bindings) {
        if (b.messageId == messageId)
            return b.keys == pressed;
    }
    return false;
}

}  // namespace zq
