#include "app/options.h"
#include "app/scores.h"
#include "app/settings.h"
#include "app/shell.h"

#include <cstdio>

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseGameOptions(argc, argv, stdout, stderr);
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
