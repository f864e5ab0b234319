#pragma once
// Names for the cases of a parameterised test, so that ctest lists each case by what it is
// rather than by a dump of its bytes.
#include <cstddef>
#include <string>
#include <string_view>

// Text as a test name: ASCII letters and digits kept, every other run of characters one '_'.
inline std::string CaseName(std::string_view Text)
{
    std::string name;
    bool gap = false;
    for (const char c : Text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        name += c;
        gap = false;
    }
    return name;
}

// A case known by its data alone: its row in the table (which keeps names apart where the
// data differs only in characters a name cannot hold), then what its data reads.
inline std::string CaseName(std::size_t Row, std::string_view Text)
{
    constexpr std::size_t MaxShown = 40;
    const std::string shown = CaseName(Text).substr(0, MaxShown);
    return "Row" + std::to_string(Row) + (shown.empty() ? "" : "_" + shown);
}
