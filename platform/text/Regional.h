#pragma once
// The regional settings the kiosk formats numbers, dates and times with.
#include <ctime>
#include <string>
#include <vector>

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
// What the settings in force come from, for the operator: the locale's name and the
// decimal separator, as in: locale "ru_RU.UTF-8", decimal separator ",".
std::string RegionalSettingsText();
// Each locale that the environment names for the kiosk's numbers, dates, times or text
// but that is not installed (the C library then falls back to the C locale silently), as
// one line each: the variable, the locale and what the kiosk uses instead.
std::vector<std::string> MissingLocales();

// The date of t in the short date format.
std::string DateToStr(std::time_t t);
// The time of t in the long time format.
std::string TimeToStr(std::time_t t);
