#include "screens/Grid.h"

#include "core/ReadParam.h"
#include "platform/text/Convert.h"
#include "platform/system/Errors.h"

#include <algorithm>

namespace {

void PlaceCell(TImage& cell, const TImage* previous, int s, int d, int w, int rowDistances)
{
    cell.SetBounds(d, d, s, (s / 3) * 2);
    if (!previous)
        return;
    int left = previous->Left() + previous->Width() + d;
    int top = previous->Top();
    if (left + cell.Width() + 2 * d > w) {
        top = top + cell.Height() + rowDistances * d;
        left = d;
    }
    cell.SetBounds(left, top, cell.Width(), cell.Height());
}

} // namespace

void TGrid::Build(TForm& Form, const TLayout& Layout, const TLabel& Model)
{
    const int s = StrToInt(ReadParam(Layout.Section, "FotoSize", false));
    const int d = StrToInt(ReadParam(Layout.Section, "FotoDist", false));
    const int h = Form.Height();
    const int w = Form.Width();
    // Wide arithmetic: absurd configured sizes must give the clear error below, not overflow.
    const std::int64_t rowPitch = (2 * std::int64_t{s}) / 3 + d;
    const std::int64_t columnPitch = std::int64_t{s} + d;
    const std::int64_t rows = rowPitch > 0 ? (h - Layout.PanelHeight) / rowPitch : 0;
    const std::int64_t columns = columnPitch > 0 ? w / columnPitch : 0;
    if (s <= 0 || d < 0 || rows <= 0 || columns <= 0)
        throw Exception("[" + Layout.Section + "] FotoSize " + IntToStr(s) + " and FotoDist " + IntToStr(d) +
                        " give no thumbnail cell");
    CellCount = static_cast<std::int32_t>(std::min<std::int64_t>(rows * columns, MaxCells));

    for (std::int32_t k = 0; k < CellCount; ++k) {
        auto cell = std::make_unique<TImage>(&Form);
        cell->SetProportional(true);
        cell->SetCenter(true);
        // Presses over a cell reach the form's own release handler.
        cell->SetEnabled(false);
        PlaceCell(*cell, Cells.empty() ? nullptr : Cells.back().get(), s, d, w, Layout.RowDistances);
        Cells.push_back(std::move(cell));
    }
    for (const auto& cell : Cells) {
        auto caption = std::make_unique<TLabel>(&Form);
        caption->SetFont(Model.Font());
        const int left = cell->Left() + (Layout.CaptionQuarter ? cell->Width() / 4 : d);
        caption->SetBounds(left, cell->Top() + cell->Height(), caption->Width(), caption->Height());
        Captions.push_back(std::move(caption));
    }
}

bool TGrid::Contains(std::size_t K, int X, int Y) const
{
    const TImage& cell = *Cells[K];
    return cell.Left() < X && X < cell.Left() + cell.Width() && cell.Top() < Y && Y < cell.Top() + cell.Height();
}

void TGrid::ClearPictures()
{
    for (const auto& cell : Cells) {
        cell->Hide();
        cell->Picture().Clear();
    }
}
