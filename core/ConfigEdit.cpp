#include "core/ConfigEdit.h"

#include "platform/text/Text.h"

#include <cstdio>
#include <vector>

namespace {

std::string JoinLines(const std::vector<std::string>& lines, const char* end)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// The code point of one well-formed UTF-8 character; -1 for a stray byte.
long CodePoint(std::string_view c)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    switch (c.size()) {
    case 1: return b(0) < 0x80 ? b(0) : -1;
    case 2: return long(b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return long(b(0) & 0x0F) << 12 | long(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    case 4: return long(b(0) & 0x07) << 18 | long(b(1) & 0x3F) << 12 | long(b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    default: return -1;
    }
}

} // namespace

std::string ConfigEditText(std::string_view FileBytes)
{
    const std::string text = IsUtf8BeyondAscii(FileBytes) ? std::string(FileBytes) : Cp1251ToUtf8(FileBytes);
    return JoinLines(SplitLines(text), "\n");
}

std::optional<TUnfitCharacter> FirstUnfitCharacter(std::string_view EditText)
{
    const std::vector<std::string> lines = SplitLines(EditText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t at = FirstUnfitForCp1251(line);
        if (at == std::string::npos)
            continue;
        int column = 1;
        for (std::size_t k = 0; k < at; k += Utf8CharLength(line, k))
            ++column;
        return TUnfitCharacter{int(i + 1), column, line.substr(at, Utf8CharLength(line, at))};
    }
    return std::nullopt;
}

std::string ConfigFileBytes(std::string_view EditText) { return Utf8ToCp1251(JoinLines(SplitLines(EditText), "\r\n")); }

std::string DescribeUnfit(const TUnfitCharacter& Unfit)
{
    const long code = Unfit.Character.size() == 1 ? -1 : CodePoint(Unfit.Character);
    char what[48];
    if (code < 0)
        std::snprintf(what, sizeof what, "the byte 0x%02X, which is no UTF-8",
                      unsigned(static_cast<unsigned char>(Unfit.Character[0])));
    else
        std::snprintf(what, sizeof what, "(U+%04lX)", code);
    const std::string shown = code < 0 ? what : "\"" + Unfit.Character + "\" " + what;
    return "line " + std::to_string(Unfit.Line) + ", column " + std::to_string(Unfit.Column) + ": " + shown;
}
