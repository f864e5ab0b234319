#pragma once
// The photo editor: one photo large, four print-format buttons, a keypad for the copies,
// and the confirm and cancel buttons.
#include "core/PrintFormats.h"
#include "platform/toolkit/Form.h"
#include "screens/FaceLoader.h"

#include <array>
#include <cstdint>
#include <string>

class TForm2 : public TForm {
public:
    // Loads the pictures and texts, reads the format list; visible from creation.
    TForm2();

    // Loads the photo at FileName into the photo box and fits the panel to it.
    void Open(const std::string& FileName);
    // One key stroke at (X, Y) inside the keypad.
    void Image2MouseDown(TMouseButton Button, int X, int Y);
    // The format buttons, in the order of PrintFormats.
    void Image7Click();
    void Image6Click();
    void Image3Click();
    void Image14Click();
    void Image4Click();  // confirm
    void Image5Click();  // cancel
    // The refresh: confirm face, sum, format, price, client number, indicators.
    void Timer1Timer();
    // Hides the confirm button and sets the count to "0".
    void FormShow();
    // Hiding or deactivating stops the refresh.
    void FormHide();
    void FormDeactivate();

    // The form's Tag: the photo is a basket line opened from the review, not a new one.
    bool EditingBasketItem() const { return Tag == 1; }
    void SetEditingBasketItem(bool Editing) { Tag = Editing ? 1 : 0; }
    // Label4's Tag: the confirm button wears its "Delete" face rather than "InAlbum".
    bool DeleteFaceShown() const { return Label4.Tag == 1; }
    void SetDeleteFaceShown(bool Shown) { Label4.Tag = Shown ? 1 : 0; }

    std::string PrintFormat;

    TPanel Panel1{this};    // frame that clips the photo
    TImage Image1{&Panel1}; // the photo
    TImage Image8{this};    // "TabCount"
    TLabel Label4{this};    // copy count; its Tag: see DeleteFaceShown
    TImage Image2{this};    // keypad
    TPanel Panel2{this};
    TImage Image10{this};   // "TabSumm"
    TLabel Label1{this};    // client number
    TLabel Label3{this};    // basket sum
    TImage Image9{this};    // "TabFormat"
    TLabel Label7{this};    // format
    TLabel Label8{this};    // price per print
    TImage Image14{this};   // 4th format button
    TImage Image15{this};   // its indicator
    TImage Image3{this};    // 3rd format button
    TImage Image13{this};
    TImage Image6{this};    // 2nd format button
    TImage Image12{this};
    TImage Image7{this};    // 1st format button
    TImage Image11{this};
    TImage Image4{this};    // confirm
    TImage Image5{this};    // cancel
    TLabel Label5{this};    // "Edit1"
    TLabel Label6{this};    // "Edit2"
    TLabel Label2{this};    // "Edit3"
    TTimer Timer1;

private:
    void PlacePhoto(const std::string& FileName, int FotoSize);
    void AddPhotoToBasket(std::int32_t Count);
    // Writes the photo shown to the order folder: its source bytes, or a JPEG where the shop asks for one.
    void SaveCopy(const std::string& Copy);
    void ChangeBasketItem(std::int32_t Count);
    // The count keeps at most three digits.
    void CutCount();
    void RefreshConfirmFace(const std::string& ImageDir, std::int32_t Count);
    void RefreshIndicators(const std::string& ImageDir);

    // The format buttons' indicators, in the order of PrintFormats.
    const std::array<TImage*, PrintFormats.size()> Marks{&Image11, &Image12, &Image13, &Image15};
    TFaceLoader Faces;
};

extern TForm2* Form2;
