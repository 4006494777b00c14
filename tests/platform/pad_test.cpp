// A controller's buttons and stick as the keys they stand for: each case
// walks one controller through a few states and names the key changes every
// state makes ("+" down, "-" up).
#include "platform/pad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::PadKeys;
using platform::PadState;

// Names the virtual-key codes the pad produces (0x25 left, 0x26 up, 0x27 right, 0x28 down, 0x70
// f1, 0x1B esc) so the expected strings read as words; any other code prints as its decimal
// number, so a wrong key still shows in a failure.
std::string keyName(int vk) {
    switch (vk) {
    case 0x25:
        return "left";
    case 0x27:
        return "right";
    case 0x28:
        return "down";
    case 0x26:
        return "up";
    case 0x70:
        return "f1";
    case 0x1B:
        return "esc";
    default:
        return std::to_string(vk);
    }
}

// Writes the changes in the order update or releaseAll returned them: a "+" for a press or a "-"
// for a release, then the key name, with one space between changes; no changes give "", the text a
// step expects when nothing moves.
std::string described(const std::vector<platform::KeyChange>& changes) {
    std::string out;
    for (const platform::KeyChange& change : changes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += change.down ? '+' : '-';
        out += keyName(change.virtualKey);
    }
    return out;
}

// One controller state given to update, with the described changes it must produce.
struct Step {
    PadState state;
    const char* changes;
};

// The steps run in order on one PadKeys, so each step's changes are measured against the state of
// the step before it.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

constexpr unsigned kNone = 0;
// A stick axis presses its key only when its magnitude is beyond kPress: kPress itself presses
// nothing, and kPress + 1 does.
constexpr int kPress = platform::kStickPress;
// A key held by the stick is released once the axis is at kRelease or nearer the centre; between
// the two levels the key keeps whatever state it had.
constexpr int kRelease = platform::kStickRelease;

TEST(PadKeys, ButtonsAndStickGiveCleanKeyPairs) {
    using namespace platform;
    // clang-format off
    const Case cases[] = {
        {"each button stands for its key", {
            {{kPadLeft}, "+left"}, {{kNone}, "-left"},
            {{kPadRight}, "+right"}, {{kNone}, "-right"},
            {{kPadDown}, "+down"}, {{kNone}, "-down"},
            {{kPadUp}, "+up"}, {{kNone}, "-up"},
            {{kPadA}, "+up"}, {{kNone}, "-up"},
            {{kPadB}, "+up"}, {{kNone}, "-up"},
            {{kPadStart}, "+f1"}, {{kNone}, "-f1"},
            {{kPadBack}, "+esc"}, {{kNone}, "-esc"}}},
        {"a state that holds what was held changes nothing", {
            {{kPadLeft | kPadA}, "+left +up"}, {{kPadLeft | kPadA}, ""},
            {{kPadA}, "-left"}, {{kNone}, "-up"}}},
        {"releases come before presses", {
            {{kPadLeft}, "+left"}, {{kPadRight}, "-left +right"}}},
        {"two sources of one key: up only when both let go", {
            {{kPadA}, "+up"}, {{kPadA | kPadB | kPadUp}, ""},
            {{kPadB}, ""}, {{kNone}, "-up"},
            {{kPadLeft}, "+left"}, {{kPadLeft, -kPress - 1}, ""},
            {{kNone, -kPress - 1}, ""}, {{kNone, 0}, "-left"}}},
        {"the stick inside the dead zone presses nothing", {
            {{kNone, -kRelease, kRelease}, ""}, {{kNone, kPress, kPress}, ""},
            {{kNone, kPress + 1, 0}, "+right"}}},
        {"the stick's hysteresis: press past one level, release inside the other", {
            {{kNone, -kPress - 1, 0}, "+left"},
            {{kNone, -kRelease - 1, 0}, ""},
            {{kNone, -kPress - 1, 0}, ""},
            {{kNone, -kRelease, 0}, "-left"},
            {{kNone, -kPress, 0}, ""},
            {{kNone, 0, kPress + 1}, "+down"},
            {{kNone, 0, kRelease + 1}, ""},
            {{kNone, 0, kRelease}, "-down"}}},
        {"the stick's full range, and its up, which does nothing", {
            {{kNone, -32768, 0}, "+left"}, {{kNone, 32767, 0}, "-left +right"},
            {{kNone, 0, -32768}, "-right"}, {{kNone, 0, 32767}, "+down"}}},
        {"a diagonal holds both of its keys", {
            {{kNone, -20000, 20000}, "+left +down"}, {{kNone, -20000, 0}, "-down"},
            {{kPadDown | kPadRight}, "-left +right +down"}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case gets a fresh PadKeys, which holds nothing, so the first step of every case
        // starts from rest.
        PadKeys keys;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(described(keys.update(c.steps[i].state)), c.steps[i].changes)
                << c.name << ", step " << i + 1;
        }
    }
}

TEST(PadKeys, AControllerThatGoesAwayReleasesWhatItHeldAndItsStick) {
    using namespace platform;
    PadKeys keys;
    // Buttons A and Start, with the stick at left and down, hold up, f1, left and down at once.
    keys.update({kPadA | kPadStart, -20000, 20000});
    EXPECT_TRUE(keys.holds(0x25));
    EXPECT_TRUE(keys.holds(0x70));
    EXPECT_FALSE(keys.holds(0x27));
    // releaseAll releases each held key once and forgets it, so a second call returns nothing.
    EXPECT_EQ(described(keys.releaseAll()), "-left -down -up -f1");
    EXPECT_EQ(described(keys.releaseAll()), "");
    // The stick was forgotten: back in the hysteresis band it presses nothing.
    EXPECT_EQ(described(keys.update({kNone, -kRelease - 1, 0})), "");
}

// The events a backend queues say they come from a controller, so the
// window handler can tell them from the keyboard's when both hold a key.
TEST(PadKeys, QueuedEventsAreMarkedAsTheController) {
    using namespace platform;
    std::deque<Event> out;
    // Each change becomes one event, in the order given: KeyDown for a press and KeyUp for a
    // release, with the key in a and kFromPad in b.
    queueKeyEvents({{0x25, true}, {0x70, false}}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, EventKind::KeyDown);
    EXPECT_EQ(out[0].a, 0x25);
    EXPECT_EQ(out[0].b, kFromPad);
    EXPECT_EQ(out[1].kind, EventKind::KeyUp);
    EXPECT_EQ(out[1].a, 0x70);
    EXPECT_EQ(out[1].b, kFromPad);
}

} // namespace
