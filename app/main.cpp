#include "app/shell.h"

// The game takes no command line.
int main() {
    return runGame();
}
