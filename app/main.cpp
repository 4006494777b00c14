#include "app/options.h"
#include "app/scores.h"
#include "app/settings.h"
#include "app/shell.h"

#include "platform/process.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Help, the version and a bad command line reach the console the game
    // was started from; with none, a bad command line is shown in a box.
    platform::connectConsole();
    const ParsedOptions parsed = parseGameOptions(argc, argv, stdout, stderr);
    platform::finishStartupMessages(parsed.exitCode != 0, kWindowTitle);
    if (!parsed.run) {
        return parsed.exitCode;
    }
    if (parsed.options.printScores) {
        return printScores(stdout, stderr);
    }
    // The settings file fills in what the command line left open.
    GameOptions options = parsed.options;
    applySettings(loadSettings(stderr), options);
    if (options.saveSettings) {
        return saveSettings(options, stdout, stderr);
    }
    return runGame(options);
}
