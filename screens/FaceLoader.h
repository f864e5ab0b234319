#pragma once
// Loads the pictures that a screen reloads on every refresh tick. A picture that cannot be
// loaded is reported once, not on every tick: its path is remembered until it loads again.
// The file is read at every load, so a changed picture shows at once; the same bytes already
// shown in the same box are neither decoded nor painted again.
#include "platform/toolkit/Form.h"

#include <exception>
#include <map>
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
    struct TShown {
        std::string Path;
        std::string Bytes;
    };
    // True when Image already shows the picture of Path as Bytes.
    bool Showing(const TImage& Image, const std::string& Path, const std::string& Bytes) const;

    std::set<std::string> FailingPaths;
    std::exception_ptr FirstFailure;
    std::map<const TImage*, TShown> Shown;
};
