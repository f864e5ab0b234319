#include "screens/End.h"

#include "app/Orvanta.h"
#include "core/SkinPictures.h"
#include "order/Korzina.h"
#include "platform/text/Convert.h"
#include "screens/Skin.h"

TForm6* Form6 = nullptr;

TForm6::TForm6() : TForm(1024, 753)
{
    SetColor(clWhite);
    OnActivate = [this] { FormActivate(); };
    TSkin::PlaceLabel(Label1, 328, 240, "Tahoma", 21, clMaroon);
    TSkin::PlaceLabel(Label2, 328, 280, "Tahoma", 21, clMaroon);
    TSkin::PlaceLabel(Label3, 328, 320, "Tahoma", 21, clMaroon);
    TSkin::Place(Image1, 328, 464, 273, 113);
    TSkin::PlaceLabel(Label5, 432, 480, "Tahoma", 21, clWindowText);
    Label5.SetCaption("0");
    TSkin::PlaceLabel(Label4, 432, 520, "Tahoma", 21, clWindowText);
    Label4.SetCaption("0");

    const std::string dir = TSkin::ImageDir();
    TSkin::SetText(Label1, "End1.1");
    TSkin::SetText(Label2, "End2.1");
    TSkin::SetText(Label3, "End3.1");
    TSkin::LoadPicture(Image1, dir, SkinPicture::TabSumm);
}

void TForm6::FormActivate()
{
    // Both are read first, so a total that does not convert leaves both labels as they were.
    const std::string sum = MoneyToStr(Orvanta->BasketTotal());
    const std::string client = Korzina->ClientNumberText();
    Label4.SetCaption(sum);
    Label5.SetCaption(client);
}
