#include "screens/End.h"

#include "core/Orvanta.h"
#include "order/Korzina.h"
#include "platform/Convert.h"
#include "screens/Skin.h"

TForm6* Form6 = nullptr;

TForm6::TForm6() : TForm(1024, 753)
{
    SetColor(clWhite);
    OnActivate = [this] { FormActivate(); };
    for (TLabel* label : {&Label1, &Label2, &Label3})
        TSkin::SetFont(*label, "Tahoma", 21, clMaroon);
    TSkin::Place(Label1, 328, 240);
    TSkin::Place(Label2, 328, 280);
    TSkin::Place(Label3, 328, 320);
    TSkin::Place(Image1, 328, 464, 273, 113);
    for (TLabel* label : {&Label5, &Label4}) {
        TSkin::SetFont(*label, "Tahoma", 21, clWindowText);
        label->SetCaption("0");
    }
    TSkin::Place(Label5, 432, 480);
    TSkin::Place(Label4, 432, 520);

    const std::string dir = TSkin::ImageDir();
    TSkin::SetText(Label1, "End1.1");
    TSkin::SetText(Label2, "End2.1");
    TSkin::SetText(Label3, "End3.1");
    TSkin::LoadPicture(Image1, dir, "TabSumm");
}

void TForm6::FormActivate()
{
    // Both are read first, so a total that does not convert leaves both labels as they were.
    const std::string sum = FloatToStr(Orvanta->BasketTotal());
    const std::string client = Korzina->ClientNumberText();
    Label4.SetCaption(sum);
    Label5.SetCaption(client);
}
