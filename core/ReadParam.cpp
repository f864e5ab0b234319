// The settings lookup lives with the store so that the media and basket rooms read settings
// without the controller and the screens it drives.
#include "core/ReadParam.h"

#include "core/Parametry.h"
#include "platform/text/Convert.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <charconv>

namespace {

std::string Tag(const std::string& Section, const std::string& Key) { return "[" + Section + "][" + Key + "]"; }

} // namespace

std::string ReadParam(const std::string& Section, const std::string& Key, bool StopAtEnd)
{
    return ReadParam(*Parametry, Section, Key, StopAtEnd);
}

std::string ReadParam(TParametry& Store, const std::string& Section, const std::string& Key, bool StopAtEnd)
{
    return Store.Lookup(Tag(Section, Key), StopAtEnd);
}

std::vector<std::string> ReadParamList(const std::string& Section, const std::string& Key, std::size_t MaxValues)
{
    return ReadParamList(*Parametry, Section, Key, MaxValues);
}

std::vector<std::string> ReadParamList(TParametry& Store, const std::string& Section, const std::string& Key,
                                       std::size_t MaxValues)
{
    std::vector<std::string> values;
    while (values.size() < MaxValues) {
        std::string value = ReadParam(Store, Section, Key, true);
        if (value.empty())
            break;
        values.push_back(std::move(value));
    }
    return values;
}

float FormatPrice(const std::string& Format)
{
    return static_cast<float>(StrToFloat(ReadParam("Orvanta", "Price" + Format, false)));
}

std::string OrderRoot() { return OrderRoot(*Parametry); }

std::string OrderRoot(TParametry& Store) { return GetCurrentDir() + ReadParam(Store, "Korzina", "Dir", false); }

std::optional<std::int32_t> SecondsValue(const std::string& Text)
{
    if (Text.empty() || Text.size() > 9 || !std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int32_t seconds = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), seconds);
    if (seconds > MaxSeconds)
        return std::nullopt;
    return seconds;
}

std::int32_t ReadSeconds(const std::string& Section, const std::string& Key, std::int32_t Default)
{
    return SecondsValue(ReadParam(Section, Key, false)).value_or(Default);
}
