#include "upload/PhotoType.h"

#include <array>

namespace {

// The ISO media brands of still HEIF pictures (HEVC coded, or the generic image brands) and
// of AVIF (AV1 coded).
constexpr std::array<std::string_view, 8> HeifBrands = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
constexpr std::array<std::string_view, 2> AvifBrands = {"avif", "avis"};

template <std::size_t N>
bool OneOf(std::string_view brand, const std::array<std::string_view, N>& brands)
{
    for (std::string_view b : brands)
        if (b == brand)
            return true;
    return false;
}

} // namespace

std::string PhotoEnding(std::string_view head)
{
    if (head.size() < PhotoTypeBytes)
        return {};
    if (head.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3))
        return ".jpg";
    if (head.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8))
        return ".png";
    if (head.substr(4, 4) == "ftyp") {
        const std::string_view brand = head.substr(8, 4);
        if (OneOf(brand, AvifBrands))
            return ".avif";
        if (OneOf(brand, HeifBrands))
            return ".heic";
    }
    return {};
}
