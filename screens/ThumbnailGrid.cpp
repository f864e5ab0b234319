#include "screens/ThumbnailGrid.h"

#include <algorithm>

std::int64_t TThumbnailGrid::Count(std::int32_t S, std::int32_t D, std::int32_t Width,
                                   std::int32_t Height, std::int32_t Panel)
{
    std::int64_t rowPitch = std::int64_t(2) * S / 3 + D;
    std::int64_t columnPitch = std::int64_t(S) + D;
    if (rowPitch == 0 || columnPitch == 0)
        return 0;
    std::int64_t rows = (std::int64_t(Height) - Panel) / rowPitch;
    std::int64_t columns = Width / columnPitch;
    return rows > 0 && columns > 0 ? rows * columns : 0;
}

std::vector<TThumbnailGrid::TCell> TThumbnailGrid::Build(std::int32_t S, std::int32_t D, std::int32_t Width,
                                                         std::int32_t Height, std::int32_t Panel, TStyle Style)
{
    std::int64_t count = std::min<std::int64_t>(Count(S, D, Width, Height, Panel), MaxCells);
    std::vector<TCell> cells;
    for (std::int64_t k = 0; k < count; ++k) {
        TCell cell;
        cell.Width = S;
        cell.Height = (S / 3) * 2;
        if (k == 0) {
            cell.Left = D;
            cell.Top = D;
        } else {
            const TCell& before = cells.back();
            cell.Left = before.Left + before.Width + D;
            cell.Top = before.Top;
            if (cell.Left + cell.Width + 2 * D > Width) {
                cell.Top += cell.Height + 2 * D + (Style.ExtraRowGap ? D : 0);
                cell.Left = D;
            }
        }
        cell.CaptionTop = cell.Top + cell.Height;
        cell.CaptionLeft = cell.Left + (Style.CaptionAtQuarter ? cell.Width / 4 : D);
        cells.push_back(cell);
    }
    return cells;
}
