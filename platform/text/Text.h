#pragma once
// Text services: code page 1251 on disk, UTF-8 inside the program.
#include <string>
#include <string_view>
#include <vector>

// Decodes code page 1251 bytes to UTF-8. The one byte 1251 leaves undefined, 0x98, becomes
// U+0098, and encodes back to itself: every byte survives a round trip.
std::string Cp1251ToUtf8(std::string_view bytes);
// Encodes UTF-8 to code page 1251. A character 1251 cannot hold becomes "?" (U+0098 is 0x98).
std::string Utf8ToCp1251(std::string_view text);
// The byte offset of the first character of a UTF-8 text that code page 1251 cannot hold (a
// byte that is no UTF-8 counts as one), or npos when every character fits.
std::size_t FirstUnfitForCp1251(std::string_view text);
// The length in bytes of the UTF-8 character that begins at text[at] (1 for a stray byte).
std::size_t Utf8CharLength(std::string_view text, std::size_t at);
// True for well-formed UTF-8 holding at least one character beyond ASCII: text that is no
// code page 1251, whose letters do not line up as UTF-8 sequences.
bool IsUtf8BeyondAscii(std::string_view bytes);

// Splits text into lines at CR LF, a lone LF or a lone CR. A NUL ends the text; a line end
// after the last line adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Joins lines, each one followed by CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

// Removes every character of code 0 to 32 from both ends.
std::string Trim(std::string_view text);
// Lower-cases ASCII and Cyrillic letters of a UTF-8 text; everything else stays.
std::string AnsiLowerCase(std::string_view text);
// The last n characters (code points) of a UTF-8 text, or the whole text when shorter.
std::string LastChars(std::string_view text, std::size_t n);
