#include "platform/pad.h"

#include <cstddef>

namespace platform {

namespace {
// The keys a controller can hold, one bit each, in the order of the table
// in pad.h.
constexpr int kPadKeyCodes[] = {0x25, 0x27, 0x28, 0x26, 0x70, 0x1B};
enum : unsigned {
    kKeyLeft = 1u << 0,
    kKeyRight = 1u << 1,
    kKeyDown = 1u << 2,
    kKeyTurn = 1u << 3,
    kKeyStart = 1u << 4,
    kKeyEnd = 1u << 5,
};

// One direction of one axis through the hysteresis: `value` is the axis
// turned so that this direction is positive.
bool latched(bool before, int value) {
    return before ? value > kStickRelease : value > kStickPress;
}
} // namespace

std::vector<KeyChange> PadKeys::update(const PadState& state) {
    // Negating -32768 in int is fine: the axis is no narrower than 16 bits.
    stickLeft_ = latched(stickLeft_, -state.stickX);
    stickRight_ = latched(stickRight_, state.stickX);
    stickDown_ = latched(stickDown_, state.stickY);
    const unsigned b = state.buttons;
    unsigned keys = 0;
    if ((b & kPadLeft) != 0 || stickLeft_) {
        keys |= kKeyLeft;
    }
    if ((b & kPadRight) != 0 || stickRight_) {
        keys |= kKeyRight;
    }
    if ((b & kPadDown) != 0 || stickDown_) {
        keys |= kKeyDown;
    }
    if ((b & (kPadUp | kPadA | kPadB)) != 0) {
        keys |= kKeyTurn;
    }
    if ((b & kPadStart) != 0) {
        keys |= kKeyStart;
    }
    if ((b & kPadBack) != 0) {
        keys |= kKeyEnd;
    }
    return changesTo(keys);
}

std::vector<KeyChange> PadKeys::releaseAll() {
    stickLeft_ = false;
    stickRight_ = false;
    stickDown_ = false;
    return changesTo(0);
}

bool PadKeys::holds(int virtualKey) const {
    for (std::size_t i = 0; i < std::size(kPadKeyCodes); ++i) {
        if (kPadKeyCodes[i] == virtualKey) {
            return (keys_ & (1u << i)) != 0;
        }
    }
    return false;
}

std::vector<KeyChange> PadKeys::changesTo(unsigned keys) {
    std::vector<KeyChange> changes;
    const unsigned released = keys_ & ~keys;
    const unsigned pressed = keys & ~keys_;
    for (std::size_t i = 0; i < std::size(kPadKeyCodes); ++i) {
        if ((released & (1u << i)) != 0) {
            changes.push_back({kPadKeyCodes[i], false});
        }
    }
    for (std::size_t i = 0; i < std::size(kPadKeyCodes); ++i) {
        if ((pressed & (1u << i)) != 0) {
            changes.push_back({kPadKeyCodes[i], true});
        }
    }
    keys_ = keys;
    return changes;
}

void queueKeyEvents(const std::vector<KeyChange>& changes, std::deque<Event>& out) {
    for (const KeyChange& change : changes) {
        out.push_back(
            {change.down ? EventKind::KeyDown : EventKind::KeyUp, change.virtualKey, kFromPad});
    }
}

} // namespace platform
