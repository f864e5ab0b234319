/*
 * Turns the file name a phone sends into the name a photo is stored under. CleanShownName takes
 * the last path part and puts underscores for what it does not keep; SpoolName sets the photo's
 * number before that label and the caller's ending after it. For photo 7 and the ending ".jpg",
 * "C:\My photo.png" gives "0007-My_photo.jpg".
 */
#include "upload/SafeName.h"

#include <cstdint>

namespace {

// Counted in bytes: twenty Cyrillic letters of two bytes each fill it.
constexpr std::size_t MaxLabel = 40;

// The length of the well-formed UTF-8 sequence of a character past ASCII at text[0], 0 when
// it is broken, overlong or a surrogate.
std::size_t Utf8Length(std::string_view text)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // The size is checked before the loop, which reads up to text[n - 1].
    if (n == 0 || text.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    // The second byte tells these cases: ED A0 80 would be the surrogate U+D800, and F4 90 80 80
    // lies past U+10FFFF.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) >= 0xA0) || (lead == 0xF0 && b(1) < 0x90) ||
        (lead == 0xF4 && b(1) >= 0x90))
        return 0;
    return n;
}

bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The part after the last separator of either kind, without its ending.
std::string_view Stem(std::string_view raw)
{
    const std::size_t slash = raw.find_last_of("/\\");
    if (slash != std::string_view::npos)
        raw.remove_prefix(slash + 1);
    const std::size_t dot = raw.rfind('.');
    // A name whose only dot comes first is kept whole, as ".jpg" would otherwise leave nothing;
    // "a.b.jpg" gives "a.b".
    return dot == std::string_view::npos || dot == 0 ? raw : raw.substr(0, dot);
}

} // namespace

std::string CleanShownName(std::string_view raw)
{
    std::string label;
    std::string_view rest = Stem(raw);
    while (!rest.empty()) {
        std::size_t take = 1;
        std::string piece = "_";
        if (Plain(rest[0])) {
            piece = std::string(1, rest[0]);
        } else if (static_cast<unsigned char>(rest[0]) >= 0x80) {
            if (std::size_t n = Utf8Length(rest)) {
                take = n;
                piece = std::string(rest.substr(0, n));
            }
        }
        rest.remove_prefix(take);
        // A run of replaced characters leaves one underscore, and underscores of the name itself
        // join the run.
        if (piece == "_" && !label.empty() && label.back() == '_')
            continue;
        // Pieces go in whole, so a character is not cut: at 39 bytes a two-byte letter ends the
        // label.
        if (label.size() + piece.size() > MaxLabel)
            break;
        label += piece;
    }
    while (!label.empty() && label.back() == '_')
        label.pop_back();
    while (!label.empty() && label.front() == '_')
        label.erase(0, 1);
    return label.empty() ? "photo" : label;
}

std::string SpoolName(int Index, std::string_view Raw, const std::string& Ending)
{
    std::string number = std::to_string(Index);
    // Pads to four digits, so 7 becomes 0007; longer numbers stay as they are.
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
    return number + "-" + CleanShownName(Raw) + Ending;
}
