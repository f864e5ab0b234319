#include "core/ScreenSettings.h"

#include "core/ReadParam.h"
#include "platform/text/Convert.h"
#include "platform/system/Errors.h"
#include "platform/text/Regional.h"

#include <algorithm>
#include <cctype>

namespace {

// Beyond these a form is either too small to touch or larger than any screen sold.
constexpr double MinFactor = 0.25;
constexpr double MaxFactor = 5.0;

bool SameWord(const std::string& a, const char* b)
{
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

double Factor(const std::string& text)
{
    std::string regional = text;
    std::replace_if(regional.begin(), regional.end(), [](char c) { return c == '.' || c == ','; },
                    Regional().DecimalSeparator);
    double factor = 0;
    try {
        factor = double(StrToFloat(regional));
    } catch (const EConvertError&) {
    }
    if (!(factor >= MinFactor && factor <= MaxFactor))
        throw EConvertError("[Screen][Scale]: '" + text + "' is not Auto, Off or a factor from 0.25 to 5");
    return factor;
}

TColor Colour(const std::string& text)
{
    const bool hex = text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                     });
    if (!hex)
        throw EConvertError("[Screen][Bars]: '" + text + "' is not a colour RRGGBB such as 000000");
    return TColor(std::stoul(text, nullptr, 16));
}

} // namespace

TScreenScale ReadScreenScale(const std::string& Scale, const std::string& Bars)
{
    TScreenScale result;
    if (SameWord(Scale, "off"))
        result.Mode = TScreenScale::TMode::Off;
    else if (!Scale.empty() && !SameWord(Scale, "auto")) {
        result.Mode = TScreenScale::TMode::Fixed;
        result.Factor = Factor(Scale);
    }
    if (!Bars.empty())
        result.Bars = Colour(Bars);
    return result;
}

TScreenScale ReadScreenScale()
{
    const std::string scale = ReadParam("Screen", "Scale", false);
    return ReadScreenScale(scale, ReadParam("Screen", "Bars", false));
}
