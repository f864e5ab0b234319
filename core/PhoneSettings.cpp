#include "core/PhoneSettings.h"

#include "core/ReadParam.h"
#include "platform/text/Convert.h"
#include "platform/system/Errors.h"
#include "platform/files/Paths.h"

#include <algorithm>

namespace {

using Lookup = std::function<std::string(const std::string& Key)>;

int Number(const Lookup& read, const char* key, int fallback, int low, int high)
{
    const std::string text = read(key);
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
    return ReadPhoneSettings([](const std::string& key) { return ReadParam("Phone", key, false); });
}

TPhoneSettings ReadPhoneSettings(const Lookup& read)
{
    TPhoneSettings s;
    s.On = read("On") == "Yes";
    s.Port = Number(read, "Port", s.Port, 1, 65535);
    s.Address = read("Address");
    s.WiFi = read("WiFi");
    s.Left = Number(read, "Left", s.Left, 0, 1024);
    s.Top = Number(read, "Top", s.Top, 0, 768);
    s.Size = Number(read, "Size", s.Size, 64, 768);
    s.Folder = FolderPath(read("Folder"));
    s.IdleSeconds = static_cast<unsigned>(Number(read, "Timeout", int(s.IdleSeconds), 1, 600));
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
