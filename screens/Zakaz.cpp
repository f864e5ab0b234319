#include "screens/Zakaz.h"

#include "screens/Skin.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : TForm(1024, 753)
{
    SetColor(clWhite);
    OnShow = [this] { FormShow(); };
    OnActivate = [this] { FormActivate(); };
    OnHide = [this] { FormHide(); };
    OnMouseUp = [this](TMouseButton b, int x, int y) { FormMouseUp(b, x, y); };

    Panel1.SetColor(clWhite);
    Panel1.SetBevelOuter(TBevelCut::bvNone);
    Panel1.SetBounds(0, Height() - 169, Width(), 169);
    Panel1.SetAlign(TAlign::alBottom);

    TSkin::Place(Image1, 904, 40, 105, 105);
    Image1.OnClick = [this] { Image1Click(); };
    TSkin::Place(Image2, 776, 40, 105, 105);
    Image2.OnClick = [this] { Image2Click(); };
    TSkin::Place(Image3, 0, 48, 233, 81);
    Image3.OnClick = [this] { Image3Click(); };
    TSkin::Place(Image5, 192, 48, 233, 81);
    Image5.OnClick = [this] { Image5Click(); };
    TSkin::Place(Image4, 456, 48, 273, 113);

    TSkin::SetFont(Label10, "Arial", 21, clWindowText);
    TSkin::Place(Label10, 568, 64);
    TSkin::SetFont(Label2, "Arial", 24, clWindowText);
    Label2.SetCaption("0");
    TSkin::Place(Label2, 568, 96);
    TSkin::SetFont(Label3, "Arial", 19, clMaroon);
    TSkin::Place(Label3, 464, 16);
    TSkin::SetFont(Label4, "Arial", 19, clWindowText);
    Label4.SetCaption("Страница       из     ");
    TSkin::Place(Label4, 800, 128);
    TSkin::SetFont(Label6, "Arial", 27, clWindowText);
    Label6.SetCaption("0");
    TSkin::Place(Label6, 888, 120);
    TSkin::SetFont(Label7, "Arial", 27, clWindowText);
    Label7.SetCaption("0");
    TSkin::Place(Label7, 944, 120);

    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image1, dir, "Right");
    TSkin::LoadPicture(Image2, dir, "Left");
    TSkin::LoadPicture(Image3, dir, "Apply");
    TSkin::LoadPicture(Image4, dir, "TabSumm");
    TSkin::LoadPicture(Image5, dir, "Finish");
    TSkin::SetText(Label3, "Order1.1");
    PageOffset = 0;

    FormCreate();
}

void TForm4::FormCreate() { Grid.Build(*this, {"Zakaz", Panel1.Height(), 1, true}, Label3); }

// FIXME: comes with the order review.
void TForm4::Open() {}

// FIXME: comes with the order review.
void TForm4::FormShow() {}

// FIXME: comes with the order review.
void TForm4::FormActivate() {}

void TForm4::FormHide() { PageOffset = 0; }

// FIXME: comes with the order review.
void TForm4::FormMouseUp(TMouseButton, int, int) {}

// FIXME: comes with the order review.
void TForm4::Image1Click() {}

// FIXME: comes with the order review.
void TForm4::Image2Click() {}

// FIXME: comes with the order review.
void TForm4::Image3Click() {}

// FIXME: comes with the order review.
void TForm4::Image5Click() {}
