#pragma once
// The thumbnail grid of the photo browser and the order review: cells of a picture box and a
// caption, laid out from a cell size and a distance when the form is created.
#include "platform/toolkit/Form.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TGrid {
public:
    // The form has room for this many cells and no more.
    static constexpr std::int32_t MaxCells = 30;

    struct TLayout {
        std::string Section;     // where FotoSize and FotoDist are read
        int PanelHeight = 0;     // the bottom panel's height
        int RowDistances = 2;    // distances between a row and the next one's top
        bool CaptionQuarter = false; // caption left: cell left + width div 4 (else + distance)
    };

    // Builds the cells on Form with the caption font of Model. Raises the conversion error of
    // FotoSize or FotoDist, and a clear error when the values give no cell at all.
    void Build(TForm& Form, const TLayout& Layout, const TLabel& Model);

    // A browser cell's Tag: a photo is shown there and can be opened.
    static bool PhotoShown(const TImage& Cell) { return Cell.Tag == 1; }
    static void SetPhotoShown(TImage& Cell, bool Shown) { Cell.Tag = Shown ? 1 : 0; }
    // A review cell's Tag: the copy count of the basket line it shows, 0 for none.
    static std::int32_t CopyCount(const TImage& Cell) { return Cell.Tag; }
    static void SetCopyCount(TImage& Cell, std::int32_t Copies) { Cell.Tag = Copies; }

    // Drops every cell's picture, its decoded copies included, and hides the cell.
    void ClearPictures();

    // True when (X, Y) lies strictly inside cell K, edges excluded.
    bool Contains(std::size_t K, int X, int Y) const;

    std::int32_t CellCount = 0;
    std::vector<std::unique_ptr<TImage>> Cells;
    std::vector<std::unique_ptr<TLabel>> Captions;
};
