#include "app/options.h"
#include "app/shell.h"

#include <cstdio>

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseGameOptions(argc, argv, stdout, stderr);
    if (!parsed.run) {
        return parsed.exitCode;
    }
    return runGame(parsed.options);
}
