#include "screens/Main.h"

#include "screens/Skin.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() : TForm(1024, 753)
{
    SetColor(clWhite);
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnMouseUp = [this](TMouseButton b, int x, int y) { FormMouseUp(b, x, y); };

    TSkin::SetFont(Label1, "Arial", 16, clGray);
    Label1.Hide();
    Panel1.SetColor(clWhite);
    Panel1.SetBevelOuter(TBevelCut::bvNone);
    Panel1.SetBounds(0, Height() - 153, Width(), 153);
    Panel1.SetAlign(TAlign::alBottom);

    TSkin::Place(Image1, 880, 32, 105, 89);
    Image1.Hide();
    Image1.OnClick = [this] { Image1Click(); };
    TSkin::Place(Image2, 776, 32, 105, 89);
    Image2.Hide();
    Image2.OnClick = [this] { Image2Click(); };
    TSkin::Place(Image3, 8, 32, 225, 89);
    Image3.Hide();
    Image3.OnClick = [this] { Image3Click(); };
    TSkin::Place(Image4, 248, 32, 273, 105);

    TSkin::SetFont(Label10, "Arial", 21, clWindowText);
    TSkin::Place(Label10, 352, 48);
    TSkin::SetFont(Label2, "Arial", 24, clBlack);
    Label2.SetCaption("0");
    TSkin::Place(Label2, 352, 80);
    TSkin::SetFont(Label3, "Arial", 19, clMaroon);
    Label3.SetCaption("ПОДОЖДИТЕ !  ИДЕТ ЗАГРУЗКА.");
    TSkin::Place(Label3, 256, 8);
    TSkin::SetFont(Label4, "Arial", 19, clWindowText);
    Label4.SetCaption("Страница             из");
    TSkin::Place(Label4, 776, 120);
    TSkin::SetFont(Label6, "Arial", 27, clWindowText);
    Label6.SetCaption("0");
    TSkin::Place(Label6, 872, 112);
    TSkin::SetFont(Label7, "Arial", 27, clWindowText);
    Label7.SetCaption("0");
    TSkin::Place(Label7, 960, 112);

    Timer1.SetEnabled(false);
    Timer1.SetInterval(1000);
    Timer1.OnTimer = [this] { Timer1Timer(); };

    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image1, dir, "Right");
    TSkin::LoadPicture(Image2, dir, "Left");
    TSkin::LoadPicture(Image3, dir, "MyAlbum");
    TSkin::LoadPicture(Image4, dir, "TabSumm");
    TSkin::SetText(Label3, "Main1.1");
    PageOffset = 0;

    FormCreate();
    Show();
}

void TForm1::FormCreate() { Grid.Build(*this, {"Main", Panel1.Height(), 2, false}, Label1); }

// FIXME: the page filling comes with the photo browser.
void TForm1::Opn() {}

// FIXME: comes with the photo browser.
void TForm1::FormShow() {}

void TForm1::FormHide() { PageOffset = 0; }

// FIXME: comes with the photo browser.
void TForm1::FormMouseUp(TMouseButton, int, int) {}

// FIXME: comes with the photo browser.
void TForm1::Timer1Timer() {}

// FIXME: comes with the photo browser.
void TForm1::Image1Click() {}

// FIXME: comes with the photo browser.
void TForm1::Image2Click() {}

// FIXME: comes with the photo browser.
void TForm1::Image3Click() {}
