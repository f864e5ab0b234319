#pragma once
// The page grid of thumbnail cells shared by the photo browser and the order review: how
// many cells a page has and where each cell and its caption sit.
#include <cstdint>
#include <vector>

class TThumbnailGrid {
public:
    // The screens' own rooms: the form has controls for this many cells and no more.
    static constexpr std::int32_t MaxCells = 30;

    struct TCell {
        std::int32_t Left = 0, Top = 0, Width = 0, Height = 0; // the picture
        std::int32_t CaptionLeft = 0, CaptionTop = 0;          // its caption label
    };

    // The options that tell the order review's grid from the browser's.
    struct TStyle {
        bool ExtraRowGap = false;     // rows one more distance apart
        bool CaptionAtQuarter = false; // caption a quarter of the width in, not one distance
    };

    // Cells of size S (S x (S div 3)·2) at distance D on a form Width x Height whose
    // bottom panel is Panel high. A configuration that gives no whole cell (or a zero
    // divisor) gives an empty grid; more than MaxCells are cut to MaxCells.
    static std::vector<TCell> Build(std::int32_t S, std::int32_t D, std::int32_t Width,
                                    std::int32_t Height, std::int32_t Panel, TStyle Style);
    // The cell count the arithmetic gives before any cut: rows x columns, 0 when a divisor
    // is 0 or a factor is not positive.
    static std::int64_t Count(std::int32_t S, std::int32_t D, std::int32_t Width,
                              std::int32_t Height, std::int32_t Panel);
};
