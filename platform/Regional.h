#pragma once
// The regional settings the kiosk formats numbers, dates and times with.
#include <ctime>
#include <string>

struct TRegionalSettings {
    char DecimalSeparator = '.';
    // strftime formats; "%x" and "%X" are the locale's short date and long time.
    std::string ShortDateFormat = "%x";
    std::string LongTimeFormat = "%X";
};

// The settings in force. Tests set them directly.
TRegionalSettings& Regional();
// Reads the settings from the environment's locale; called once at start.
void LoadRegionalSettings();

// The date of t in the short date format.
std::string DateToStr(std::time_t t);
// The time of t in the long time format.
std::string TimeToStr(std::time_t t);
