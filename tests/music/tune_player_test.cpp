/*
 * Checks that frequencyOf gives 3506176 divided by the period, with 0 for period 0, and that
 * periodOf clamps note numbers below -35 to 6848 and above 48 to 57.
 */
#include "music/tune_player.h"

#include <gtest/gtest.h>

TEST(Frequency, PeriodsAndNotes) {
    EXPECT_EQ(frequencyOf(0), 0);
    EXPECT_EQ(frequencyOf(856), 4096);
    EXPECT_EQ(frequencyOf(107), 32768);
    // Above 65535 Hz the value keeps its low 16 bits.
    EXPECT_EQ(frequencyOf(57), 61511);
    EXPECT_EQ(frequencyOf(53), std::int32_t(std::uint16_t(3506176 / 53)));
    EXPECT_EQ(periodOf(-35), 6848);
    EXPECT_EQ(periodOf(0), 904);
    EXPECT_EQ(periodOf(1), 856);
    EXPECT_EQ(periodOf(48), 57);
    EXPECT_EQ(periodOf(-36), 6848);
    EXPECT_EQ(periodOf(-128), 6848);
    EXPECT_EQ(periodOf(49), 57);
    EXPECT_EQ(periodOf(127), 57);
}
