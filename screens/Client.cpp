#include "screens/Client.h"

#include "app/Orvanta.h"
#include "core/ReadParam.h"
#include "core/SkinPictures.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/text/Convert.h"
#include "platform/system/Journal.h"
#include "screens/Keypad.h"
#include "screens/Skin.h"

#include <charconv>

TForm5* Form5 = nullptr;

namespace {

// A ten-digit number above 2147483647 names no folder the basket can hold.
bool FitsClientNumber(const std::string& text)
{
    std::int32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error != std::errc::result_out_of_range;
}

} // namespace

TForm5::TForm5() : TForm(1028, 753)
{
    SetColor(clWhite);
    OnShow = [this] { FormShow(); };
    TSkin::Place(Image1, 368, 280, 265, 345);
    Image1.OnMouseDown = [this](TMouseButton b, int x, int y) { Image1MouseDown(b, x, y); };
    TSkin::Place(Image2, 360, 168, 273, 113);
    TSkin::PlaceLabel(Label1, 392, 224, "Arial", 24, clWindowText);
    Label1.SetCaption("0");
    TSkin::PlaceLabel(Label2, 360, 136, "Arial", 24, clRed);

    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image1, dir, SkinPicture::NumKey);
    TSkin::LoadPicture(Image2, dir, SkinPicture::TabOrder);
    TSkin::SetText(Label2, "Client1.1");
}

void TForm5::FormShow()
{
    if (Disk->ExitKeyFound())
        Application->Terminate();
    Label1.SetCaption("0");
}

void TForm5::Image1MouseDown(TMouseButton, int X, int Y)
{
    Label2.SetCaption("");
    const int key = TKeypad::KeyAt(X, Y, Image1.Width(), Image1.Height());
    if (key == TKeypad::Clear)
        Label1.SetCaption("0");
    else if (key == TKeypad::Confirm && Label1.Caption() != "0")
        Confirm();
    else
        Label1.SetCaption(TKeypad::Type(Label1.Caption(), key == TKeypad::Confirm ? 0 : key));
}

void TForm5::Confirm()
{
    Korzina->SetRoot(OrderRoot());
    const bool fits = FitsClientNumber(Label1.Caption());
    if (fits && Korzina->CreateClientFolder(StrToInt(Label1.Caption())) != 0) {
        Hide();
        Orvanta->ShowScreen("Main");
        return;
    }
    if (!fits)
        WriteJournal("Client number " + Label1.Caption() + " refused: it is above 2147483647");
    TSkin::SetText(Label2, "Client1.2");
    Label1.SetCaption("0");
}
