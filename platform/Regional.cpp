#include "platform/Regional.h"

#include <clocale>
#include <cstring>

TRegionalSettings& Regional()
{
    static TRegionalSettings settings;
    return settings;
}

void LoadRegionalSettings()
{
    std::setlocale(LC_ALL, "");
    const char* point = std::localeconv()->decimal_point;
    // A separator of more than one byte cannot stand in an 8-bit number text.
    Regional().DecimalSeparator = (point && std::strlen(point) == 1) ? point[0] : '.';
}

namespace {
std::string Format(const std::string& format, std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[128];
    std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, n);
}
} // namespace

std::string DateToStr(std::time_t t) { return Format(Regional().ShortDateFormat, t); }
std::string TimeToStr(std::time_t t) { return Format(Regional().LongTimeFormat, t); }
