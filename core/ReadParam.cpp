// The settings lookup lives with the store so that the media and basket rooms read settings
// without the controller and the screens it drives.
#include "core/ReadParam.h"

#include "core/Parametry.h"
#include "platform/Convert.h"

std::string ReadParam(const std::string& Section, const std::string& Key, bool StopAtEnd)
{
    return Parametry->Lookup("[" + Section + "][" + Key + "]", StopAtEnd);
}

std::vector<std::string> ReadParamList(const std::string& Section, const std::string& Key, std::size_t MaxValues)
{
    std::vector<std::string> values;
    while (values.size() < MaxValues) {
        std::string value = ReadParam(Section, Key, true);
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

