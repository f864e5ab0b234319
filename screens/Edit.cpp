#include "screens/Edit.h"

#include "core/Orvanta.h"
#include "screens/Skin.h"

#include <array>

TForm2* Form2 = nullptr;

TForm2::TForm2() : TForm(1024, 753)
{
    SetColor(clBtnHighlight);
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnDeactivate = [this] { FormDeactivate(); };

    TSkin::Place(Panel1, 8, 8, 600, 400);
    Panel1.SetCaption("Foto");
    TSkin::Place(Image1, 0, 0, 600, 600);
    Image1.SetProportional(true);
    TSkin::Place(Image8, 688, 0, 257, 105);
    Image8.SetTransparent(true);
    TSkin::SetFont(Label4, "Arial", 24, clBlack);
    Label4.SetCaption("0");
    TSkin::Place(Label4, 736, 56);
    TSkin::Place(Image2, 696, 104, 257, 337);
    Image2.SetProportional(true);
    Image2.SetTransparent(true);
    Image2.OnMouseDown = [this](TMouseButton b, int x, int y) { Image2MouseDown(b, x, y); };
    TSkin::Place(Panel2, 864, 352, 65, 65);
    Panel2.SetColor(clWhite);
    Panel2.SetBevelOuter(TBevelCut::bvNone);
    TSkin::Place(Image10, 688, 440, 257, 113);
    TSkin::SetFont(Label1, "Arial", 21, clWindowText);
    TSkin::Place(Label1, 792, 456);
    TSkin::SetFont(Label3, "Arial", 21, clWindowText);
    TSkin::Place(Label3, 792, 488);
    TSkin::Place(Image9, 688, 536, 257, 113);
    Image9.SetTransparent(true);
    TSkin::SetFont(Label7, "Arial", 21, clWindowText);
    TSkin::Place(Label7, 792, 552);
    TSkin::SetFont(Label8, "Arial", 21, clWindowText);
    TSkin::Place(Label8, 792, 584);
    TSkin::Place(Image14, 472, 408, 161, 89);
    Image14.OnClick = [this] { Image14Click(); };
    TSkin::Place(Image15, 424, 432, 49, 49);
    TSkin::Place(Image3, 472, 488, 161, 89);
    Image3.OnClick = [this] { Image3Click(); };
    TSkin::Place(Image13, 424, 512, 49, 49);
    TSkin::Place(Image6, 472, 568, 161, 89);
    Image6.OnClick = [this] { Image6Click(); };
    TSkin::Place(Image12, 424, 592, 49, 49);
    TSkin::Place(Image7, 472, 648, 161, 89);
    Image7.OnClick = [this] { Image7Click(); };
    TSkin::Place(Image11, 424, 672, 49, 49);
    TSkin::Place(Image4, 640, 648, 201, 89);
    Image4.OnClick = [this] { Image4Click(); };
    TSkin::Place(Image5, 856, 656, 161, 89);
    Image5.OnClick = [this] { Image5Click(); };
    TSkin::SetFont(Label5, "Arial", 19, clMaroon);
    TSkin::Place(Label5, 24, 616);
    TSkin::SetFont(Label6, "Arial", 19, clMaroon);
    TSkin::Place(Label6, 24, 664);
    TSkin::SetFont(Label2, "Arial", 19, clMaroon);
    Label2.SetCaption(" ");
    TSkin::Place(Label2, 24, 712);
    Timer1.SetEnabled(false);
    Timer1.SetInterval(200);
    Timer1.OnTimer = [this] { Timer1Timer(); };

    PrintFormat.clear();
    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image2, dir, "NumKey");
    TSkin::LoadPicture(Image4, dir, "InAlbum");
    TSkin::LoadPicture(Image5, dir, "Cancel");
    TSkin::LoadPicture(Image8, dir, "TabCount");
    TSkin::LoadPicture(Image9, dir, "TabFormat");
    TSkin::LoadPicture(Image10, dir, "TabSumm");
    TSkin::SetText(Label5, "Edit1");
    TSkin::SetText(Label6, "Edit2");
    TSkin::SetText(Label2, "Edit3");
    PrintFormat = TOrvanta::ReadParam("Orvanta", "PriceDef", false);

    // Up to four lookups in a row, so they step through the list and stop after its end.
    std::array<std::string, 4> formats;
    formats[0] = TOrvanta::ReadParam("Orvanta", "Format", true);
    for (std::size_t k = 1; k < formats.size() && !formats[k - 1].empty(); ++k)
        formats[k] = TOrvanta::ReadParam("Orvanta", "Format", true);
    const std::array<TImage*, 4> buttons{&Image7, &Image6, &Image3, &Image14};
    const std::array<TImage*, 4> marks{&Image11, &Image12, &Image13, &Image15};
    for (std::size_t k = 0; k < formats.size(); ++k) {
        if (formats[k].empty()) {
            buttons[k]->Hide();
            marks[k]->Hide();
        } else {
            TSkin::LoadPicture(*buttons[k], dir, formats[k]);
        }
    }
    Show();
}

// FIXME: the photo box and panel fitting come with the photo editor.
void TForm2::Open(const std::string&) {}

// FIXME: the keypad comes with the photo editor.
void TForm2::Image2MouseDown(TMouseButton, int, int) {}

void TForm2::Image7Click() { PrintFormat = "10x15"; }
void TForm2::Image6Click() { PrintFormat = "15x21"; }
void TForm2::Image3Click() { PrintFormat = "20x30"; }
void TForm2::Image14Click() { PrintFormat = "25x38"; }

// FIXME: confirm comes with the photo editor.
void TForm2::Image4Click() {}

void TForm2::Image5Click() { Hide(); }

// FIXME: the refresh comes with the photo editor.
void TForm2::Timer1Timer() {}

// FIXME: comes with the photo editor (confirm button hidden, count "0").
void TForm2::FormShow() {}

void TForm2::FormHide() { Timer1.SetEnabled(false); }

void TForm2::FormDeactivate() { Timer1.SetEnabled(false); }
