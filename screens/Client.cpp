#include "screens/Client.h"

#include "screens/Skin.h"

TForm5* Form5 = nullptr;

TForm5::TForm5() : TForm(1028, 753)
{
    SetColor(clWhite);
    OnShow = [this] { FormShow(); };
    TSkin::Place(Image1, 368, 280, 265, 345);
    Image1.OnMouseDown = [this](TMouseButton b, int x, int y) { Image1MouseDown(b, x, y); };
    TSkin::Place(Image2, 360, 168, 273, 113);
    TSkin::Place(Label1, 392, 224);
    TSkin::SetFont(Label1, "Arial", 24, clWindowText);
    Label1.SetCaption("0");
    TSkin::Place(Label2, 360, 136);
    TSkin::SetFont(Label2, "Arial", 24, clRed);

    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image1, dir, "NumKey");
    TSkin::LoadPicture(Image2, dir, "TabOrder");
    TSkin::SetText(Label2, "Client1.1");
}

// FIXME: exit-key check and number reset come with the client number screen.
void TForm5::FormShow() {}

// FIXME: the keypad comes with the client number screen.
void TForm5::Image1MouseDown(TMouseButton, int, int) {}
