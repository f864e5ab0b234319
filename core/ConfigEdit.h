#pragma once
// Config.ini as a shop edits it: shown to the editor as UTF-8 with plain line ends, written
// back in code page 1251 with CR LF only when every character has a place in 1251.
#include <optional>
#include <string>
#include <string_view>

// The text an editor is given. A file already saved as UTF-8 (by an editor that knows no
// 1251) is taken as UTF-8, so that its letters come back instead of their mojibake.
std::string ConfigEditText(std::string_view FileBytes);

// A character the file cannot hold: line and column count from 1, in characters.
struct TUnfitCharacter {
    int Line = 0;
    int Column = 0;
    std::string Character; // as the editor wrote it (a stray byte that is no UTF-8, alone)
};

// The first character of the edited text that code page 1251 cannot hold, if any.
std::optional<TUnfitCharacter> FirstUnfitCharacter(std::string_view EditText);
// The file's bytes for an edited text whose every character fits: 1251, CR LF line ends.
std::string ConfigFileBytes(std::string_view EditText);
// "line 12, column 5: "₽" (U+20BD)": where it is and what it is.
std::string DescribeUnfit(const TUnfitCharacter& Unfit);
