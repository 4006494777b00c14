/*
 * Reads key scripts and replays from disk with base::readFile, capped at kMaxKeyScriptBytes or
 * kMaxReplayBytes, then hands the text and the path to the game's parsers, which use the path in
 * their error messages.
 */
#include "tools/sim/sim.h"

#include "base/file.h"

bool loadKeyScript(const std::string& path, std::vector<KeyEvent>& events, std::string& error) {
    std::string text;
    if (!base::readFile(path, text, error, kMaxKeyScriptBytes)) {
        return false;
    }
    return readKeyScript(text, path, events, error);
}

bool loadReplay(const std::string& path, Replay& replay, std::string& error) {
    std::string text;
    if (!base::readFile(path, text, error, kMaxReplayBytes)) {
        return false;
    }
    return readReplay(text, path, replay, error);
}
