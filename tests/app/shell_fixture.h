#pragma once

#include "app/shell.h"
#include "game/game.h"
#include "platform/fake/fake_platform.h"
#include "recorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A fresh fake platform, shell and key state for every test.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_platform::reset();
        resetShellState();
        resetProgramState(); // the game as at program start, no key down
        initSceneResult = true;
        boundSwapControl = {};
    }

    static fake_platform::State& fake() { return fake_platform::state(); }
    static std::vector<std::string>& calls() { return fake_platform::state().calls; }

    // Position of the first call equal to `line`, or -1.
    static int indexOf(const std::string& line) {
        auto found = std::find(calls().begin(), calls().end(), line);
        return found == calls().end() ? -1 : static_cast<int>(found - calls().begin());
    }

    // The calls from the first one starting with `prefix` on.
    static std::vector<std::string> callsFrom(const std::string& prefix) {
        auto start = std::find_if(calls().begin(), calls().end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        });
        return {start, calls().end()};
    }
};
