#pragma once
// The order review: the basket's items as pages of thumbnails with copies and format,
// paging arrows, back to the photos, finish the order.
#include "platform/pictures/Thumbnails.h"
#include "platform/toolkit/Form.h"
#include "screens/Grid.h"

#include <cstdint>
#include <string>

class TForm4 : public TForm {
public:
    // Loads the pictures and the first message; builds the grid; hidden.
    TForm4();

    // Builds the item grid (the form's creation event).
    void FormCreate();
    // Fills the current page.
    void Open();
    // Panel, client number, arrows; empties the cells.
    void FormShow();
    // Message, sum, page numbers, arrows, then the page.
    void FormActivate();
    // Back to the first page.
    void FormHide();
    // Opens the item under the release point in the editor.
    void FormMouseUp(TMouseButton Button, int X, int Y);
    void Image1Click(); // next page
    void Image2Click(); // previous page
    void Image3Click(); // back to the photos
    void Image5Click(); // finish the order

    TPanel Panel1{this};
    TImage Image1{&Panel1}; // next page
    TImage Image2{&Panel1}; // previous page
    TImage Image3{&Panel1}; // back to the photos
    TImage Image5{&Panel1}; // finish, over the right part of Image3
    TImage Image4{&Panel1}; // sum board
    TLabel Label10{&Panel1}; // client number
    TLabel Label2{&Panel1};  // basket sum
    TLabel Label3{&Panel1};  // message line, font model of the item captions
    TLabel Label4{&Panel1};  // page caption
    TLabel Label6{&Panel1};  // page number
    TLabel Label7{&Panel1};  // page count

    TGrid Grid;
    std::int32_t PageOffset = 0;

private:
    // Caption, copies and the cell shown for an item whose copy is in its box.
    void FillCell(std::int32_t K, const std::string& Item);
    void EmptyCell(std::int32_t K);
    void ResetCells();
    void UpdateArrows();
    std::string PageNumberText() const;
    void ShowPageNumbers();
    void TurnPage(std::int32_t Step);

    TThumbnails Thumbnails;
};

extern TForm4* Form4;
