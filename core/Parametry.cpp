#include "core/Parametry.h"

#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/text/Text.h"

TParametry* Parametry = nullptr;

TParametry::TParametry() : TParametry(ExeFolder() + "Config.ini") {}

TParametry::TParametry(const std::string& path)
{
    // Cut and trim the raw 1251 bytes, so the cut counts characters, then decode.
    for (const std::string& raw : SplitLines(ReadFileBytes(path))) {
        if (LineCount == MaxLines)
            break;
        Lines[static_cast<std::size_t>(LineCount++)] = Cp1251ToUtf8(Trim(raw.substr(0, MaxLineChars)));
    }
}

const std::string& TParametry::LineAt(std::int32_t index) const
{
    static const std::string empty;
    return index < LineCount ? Lines[static_cast<std::size_t>(index)] : empty;
}

std::string TParametry::FreshSearch(const std::string& tagText)
{
    for (std::int32_t i = 0; i < LineCount; ++i) {
        if (Lines[static_cast<std::size_t>(i)] == tagText) {
            Cursor = i + 1;
            return LineAt(Cursor);
        }
    }
    return {};
}

std::string TParametry::Lookup(const std::string& tagText, bool stopAtEnd)
{
    if (tagText != LastTag)
        Cursor = 0;
    LastTag = tagText;
    if (Cursor == 0)
        return FreshSearch(tagText);
    ++Cursor;
    const std::string& line = LineAt(Cursor);
    if (line.empty() || line[0] == '[') {
        Cursor = 0;
        return stopAtEnd ? std::string() : FreshSearch(tagText);
    }
    return line;
}
