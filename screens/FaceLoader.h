#pragma once
// Loads the pictures that a screen reloads on every refresh tick. A picture that cannot be
// loaded is reported once, not on every tick: its path is remembered until it loads again.
#include "platform/Forms.h"

#include <exception>
#include <set>
#include <string>

class TFaceLoader {
public:
    // Loads [Image] Key into Image; false when it failed. A path that fails for the first
    // time keeps its error for RaiseFirstFailure; one that failed before stays quiet.
    bool Load(TImage& Image, const std::string& ImageDir, const std::string& Key);
    // Raises the first new failure since the last call, if any, and forgets it.
    void RaiseFirstFailure();

private:
    std::set<std::string> FailingPaths;
    std::exception_ptr FirstFailure;
};
