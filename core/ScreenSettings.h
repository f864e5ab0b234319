#pragma once
// The [Screen] settings: how the design-size kiosk is fitted to the screen it runs on.
#include "platform/toolkit/Application.h"

#include <string>

// Scale: empty or "Auto" for the largest factor that fits, "Off" for none, or a factor such as
// 1.5 (either decimal separator). Bars: empty for black, or the colour as RRGGBB in hex.
// Raises EConvertError naming the key for any other value.
TScreenScale ReadScreenScale(const std::string& Scale, const std::string& Bars);
// The same from the store's keys [Screen][Scale] and [Screen][Bars].
TScreenScale ReadScreenScale();
