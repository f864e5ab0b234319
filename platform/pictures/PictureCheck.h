#pragma once
// Whether a picture file would show: asked ahead of the screens that load it.
#include <string>

// "" when the file (a kiosk path) loads as TPicture loads it and all of its pixels decode;
// else the error the screens would meet, or what stops the decoder.
std::string PictureProblem(const std::string& FileName);
