#include "platform/text/Regional.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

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

std::string RegionalSettingsText()
{
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    return "locale \"" + std::string(name ? name : "C") + "\", decimal separator \"" +
           std::string(1, Regional().DecimalSeparator) + "\"";
}

namespace {
// The variable that names the locale of a category, as the C library chooses it.
const char* NamingVariable(const char* category)
{
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return name;
    }
    return nullptr;
}

bool LocaleInstalled(const char* name)
{
    locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale)
        return false;
    ::freelocale(locale);
    return true;
}
} // namespace

std::vector<std::string> MissingLocales()
{
    std::vector<std::string> missing;
    for (const char* category : {"LC_NUMERIC", "LC_TIME", "LC_CTYPE"}) {
        const char* variable = NamingVariable(category);
        if (!variable)
            continue;
        const std::string line = std::string("the locale \"") + std::getenv(variable) + "\" named by " + variable +
                                 " is not installed: numbers, dates and file names follow the C locale";
        if (!LocaleInstalled(std::getenv(variable)) && std::find(missing.begin(), missing.end(), line) == missing.end())
            missing.push_back(line);
    }
    return missing;
}
