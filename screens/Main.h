#pragma once
// The photo browser: pages of thumbnails of the medium's photos, paging arrows, the basket
// button, and a bottom panel with client number, basket sum, page numbers and a message.
#include "platform/Forms.h"
#include "screens/Grid.h"

#include <cstdint>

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

    TGrid Grid;
    std::int32_t PageOffset = 0;
};

extern TForm1* Form1;
