#include "core/PhoneSettings.h"

#include "core/ReadParam.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

#include <algorithm>

namespace {

int Number(const char* key, int fallback, int low, int high)
{
    const std::string text = ReadParam("Phone", key, false);
    if (text.empty())
        return fallback;
    int value = 0;
    try {
        value = StrToInt(text);
    } catch (const EConvertError&) {
        value = low - 1;
    }
    if (value < low || value > high)
        throw EConvertError(std::string("[Phone][") + key + "]: '" + text + "' is not a number from " +
                            IntToStr(low) + " to " + IntToStr(high));
    return value;
}

std::string FolderPath(std::string value)
{
    value = NativePath(value);
    if (value.empty())
        value = "phone/";
    if (value.back() != '/')
        value += '/';
    return value;
}

} // namespace

TPhoneSettings ReadPhoneSettings()
{
    TPhoneSettings s;
    s.On = ReadParam("Phone", "On", false) == "Yes";
    s.Port = Number("Port", s.Port, 1, 65535);
    s.Address = ReadParam("Phone", "Address", false);
    s.WiFi = ReadParam("Phone", "WiFi", false);
    s.Left = Number("Left", s.Left, 0, 1024);
    s.Top = Number("Top", s.Top, 0, 768);
    s.Size = Number("Size", s.Size, 64, 768);
    s.Folder = FolderPath(ReadParam("Phone", "Folder", false));
    s.IdleSeconds = static_cast<unsigned>(Number("Timeout", int(s.IdleSeconds), 1, 600));
    return s;
}

std::string TokenLine(const std::string& Token, bool Open) { return Token + (Open ? " open\n" : " busy\n"); }

bool ParseTokenLine(const std::string& Line, std::string& Token, bool& Open)
{
    const std::string token = Line.substr(0, 32);
    const std::string rest = Line.size() > 33 ? Line.substr(33, 4) : std::string();
    if (!IsToken(token) || Line.size() < 37 || Line[32] != ' ' || (rest != "open" && rest != "busy"))
        return false;
    Token = token;
    Open = rest == "open";
    return true;
}

bool IsToken(const std::string& Text)
{
    return Text.size() == 32 &&
           std::all_of(Text.begin(), Text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
