#include "app/Orvanta.h"

#include "core/ReadParam.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/Convert.h"
#include "platform/PaintTrace.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "platform/Timer.h"
#include "screens/Client.h"
#include "screens/Edit.h"
#include "screens/End.h"
#include "screens/Main.h"
#include "screens/Start.h"
#include "screens/Zakaz.h"

TOrvanta* Orvanta = nullptr;

namespace {

constexpr std::size_t MaxListValues = 10;
constexpr int PollInterval = 3000;

// Hands up to ten values of a [Disk] list to the media catalogue.
void PassDiskList(const std::string& key)
{
    for (const std::string& value : ReadParamList("Disk", key, MaxListValues))
        Disk->SetOption(key, value);
}

} // namespace

TOrvanta::TOrvanta()
{
    PassDiskList("Drv");
    PassDiskList("Ext");
    Disk->SetOption("FileMinSize", IntToStr(StrToInt(ReadParam("Disk", "FileMinSize", false))));
    Korzina->SetOption("flDir", ReadParam("Orvanta", "flDir", false));
    Korzina->SetOption("Ticket", ReadParam("Orvanta", "Ticket", false));
    HeifToJpeg = ReadParam("Orvanta", "HeifToJpeg", false) == "Yes";
    FTimer = new TTimer();
    FTimer->SetInterval(PollInterval);
    FTimer->OnTimer = [this] { PollTimer(); };
    FTimer->SetEnabled(true);
    CurrentScreen.clear();
}

TOrvanta::~TOrvanta() { delete FTimer; }

void TOrvanta::PollTimer()
{
    Disk->Poll();
    if (!Disk->IsMounted() && CurrentScreen != "Start") {
        CurrentScreen = "Start";
        Form3->Timer1.SetEnabled(true);
        ShowScreen("Start");
    }
    if (Disk->IsMounted() && CurrentScreen == "Start") {
        CurrentScreen = "Main";
        Form5->Show();
        TracePainted("client");
    }
}

void TOrvanta::ShowScreen(const std::string& Name)
{
    if (Name == "Main") {
        Form3->Timer1.SetEnabled(false);
        Form1->Show();
        if (!Form1->PageLoaded()) {
            Form1->Opn();
            Form1->Refresh();
        }
        Form1->SetPageLoaded(true);
        Form1->Timer1.SetEnabled(true);
    } else if (Name == "Edit") {
        Form2->PrintFormat = ReadParam("Orvanta", "PriceDef", false);
        Form2->Show();
        Form2->Open(PhotoFile(CurrentPhoto));
        Form2->SetEditingBasketItem(false);
        Form2->Timer1.SetEnabled(true);
    } else if (Name == "EditKorzina") {
        const std::string line = Korzina->CurrentItem();
        if (line.empty())
            return;
        Form2->Show();
        Form2->SetEditingBasketItem(true);
        Form2->PrintFormat = TKorzina::Field(line, 2);
        Form2->Label4.SetCaption(IntToStr(StrToInt(TKorzina::Field(line, 1))));
        Form2->Open(Korzina->ClientFolder() + TKorzina::Field(line, 0));
        Form2->Timer1.SetEnabled(true);
    } else if (Name == "Start") {
        Form1->SetPageLoaded(false);
        Form3->Show();
        for (TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form5), static_cast<TForm*>(Form6),
                            static_cast<TForm*>(Form2), static_cast<TForm*>(Form4)})
            form->Hide();
    } else if (Name == "Zakaz") {
        Form4->Show();
    } else if (Name == "End") {
        Form6->Show();
        for (TForm* form : {static_cast<TForm*>(Form3), static_cast<TForm*>(Form1), static_cast<TForm*>(Form5),
                            static_cast<TForm*>(Form2), static_cast<TForm*>(Form4)})
            form->Hide();
    }
}

std::string TOrvanta::PhotoFile(std::int32_t Index)
{
    CurrentPhoto = Index;
    return Disk->FileName(Index);
}

std::string TOrvanta::AddToBasket(std::int32_t Count, const std::string& Format)
{
    return Korzina->AddItem(ItemPhoto(PhotoFile(CurrentPhoto)), Count, Format, FormatPrice(Format));
}

std::string TOrvanta::AddToBasket(std::int32_t Count, const std::string& Format,
                                  const std::function<void(const std::string& Path)>& StoreCopy)
{
    return Korzina->AddItem(ItemPhoto(PhotoFile(CurrentPhoto)), Count, Format, FormatPrice(Format), StoreCopy);
}

std::string TOrvanta::ItemPhoto(const std::string& Photo) const
{
    if (!CopiesAsJpeg(Photo))
        return Photo;
    // The item's name takes the ending of the file that will be written.
    return Photo.substr(0, Photo.size() - ExtractFileExt(Photo).size()) + ".jpg";
}

bool TOrvanta::CopiesAsJpeg(const std::string& Photo) const { return HeifToJpeg && TPicture::IsHeif(Photo); }

float TOrvanta::BasketTotal() { return Korzina->Total(); }
