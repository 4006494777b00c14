// What must hold for any song source, whatever its bytes. Shared by the
// song-source fuzz target and the test that replays its corpus.
#pragma once

#include <string>
#include <string_view>

// Compiles `source` in the declared layout and as V.2 and checks the
// outcome: an error is one printable line of bounded length naming a line,
// with no module and no warnings beside it; every warning is such a line
// too; a module that compiles loads, loads again to the same image, and
// plays a few chunks through the game's tick-then-mix loop. Returns an empty
// string when all of that holds, else what did not.
std::string checkSongSource(std::string_view source);
