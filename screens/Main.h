#pragma once
// The photo browser: pages of thumbnails of the medium's photos, paging arrows, the basket
// button, and a bottom panel with client number, basket sum, page numbers and a message.
#include "platform/toolkit/Form.h"
#include "platform/pictures/Thumbnails.h"
#include "screens/Grid.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TForm1 : public TForm {
public:
    // Loads the pictures and the first message; builds the grid; visible from creation.
    TForm1();

    // Builds the thumbnail grid (the form's creation event).
    void FormCreate();
    // Fills the current page.
    void Opn();
    void FormShow();
    void FormHide();
    // Chooses the photo under the release point.
    void FormMouseUp(TMouseButton Button, int X, int Y);
    // Exit-key check, message, sum, page numbers, arrows, basket button.
    void Timer1Timer();
    void Image1Click(); // next page
    void Image2Click(); // previous page
    void Image3Click(); // order review

    TLabel Label1{this}; // font model of the thumbnail captions, hidden
    TPanel Panel1{this};
    TImage Image1{&Panel1}; // next page
    TImage Image2{&Panel1}; // previous page
    TImage Image3{&Panel1}; // basket button
    TImage Image4{&Panel1}; // sum board
    TLabel Label10{&Panel1}; // client number
    TLabel Label2{&Panel1};  // basket sum
    TLabel Label3{&Panel1};  // message line
    TLabel Label4{&Panel1};  // page caption
    TLabel Label6{&Panel1};  // page number
    TLabel Label7{&Panel1};  // page count
    TTimer Timer1;

    // The form's Tag: the page is loaded, so showing the browser again keeps it instead of
    // opening the catalogue afresh.
    bool PageLoaded() const { return Tag == 1; }
    void SetPageLoaded(bool Loaded) { Tag = Loaded ? 1 : 0; }

    TGrid Grid;
    std::int32_t PageOffset = 0;

private:
    // Shows what became of cell k; false when a failure means the medium has gone.
    bool ShowCell(std::size_t k, const std::string& File, bool Loaded);
    // Hides every picture and marks its cell empty.
    void HidePictures();
    // Next arrow while a photo lies beyond this page, previous arrow while a page lies before.
    void ShowArrows();
    void ShowPageNumbers();
    void ShowSum();
    // Moves by Pages pages and loads the new page after painting the waiting message.
    void TurnPage(std::int32_t Pages);

    // Last, so that its workers stop before the cells they fill go.
    TThumbnails Thumbnails;
};

extern TForm1* Form1;
