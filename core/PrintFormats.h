#pragma once
// The four print formats: the editor's format buttons from the bottom one up, and the
// ticket's summary rows in the same order.
#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 4> PrintFormats{"10x15", "15x21", "20x30", "25x38"};
