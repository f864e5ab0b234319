#include "app/Orvanta.h"

#include "core/ReadParam.h"
#include "core/PhoneSettings.h"
#include "media/Disk.h"
#include "media/Phone.h"
#include "order/Korzina.h"
#include "platform/toolkit/Application.h"
#include "platform/text/Convert.h"
#include "platform/system/Journal.h"
#include "platform/toolkit/PaintTrace.h"
#include "platform/files/Paths.h"
#include "platform/pictures/Picture.h"
#include "platform/toolkit/Timer.h"
#include "screens/Client.h"
#include "screens/Edit.h"
#include "screens/End.h"
#include "screens/IdleWarning.h"
#include "screens/Main.h"
#include "screens/Start.h"
#include "screens/Zakaz.h"

TOrvanta* Orvanta = nullptr;

namespace {

constexpr int PollInterval = 3000;
// The end screen of a phone's visit, whose medium goes when it is shown: about ten seconds.
constexpr int PhoneEndPolls = 3;
constexpr int CountdownInterval = 1000;
constexpr std::int32_t DefaultIdleWarn = 20;

// Hands up to ten values of a [Disk] list to the media catalogue.
void PassDiskList(const std::string& key)
{
    for (const std::string& value : ReadParamList("Disk", key, TDisk::SlotCount))
        Disk->SetOption(key, value);
}

// A setting of phones that does not convert leaves phones off: cards are served all the same.
TPhoneSettings PhoneSettings()
{
    try {
        return ReadPhoneSettings();
    } catch (const std::exception& e) {
        WriteJournal(std::string("Phones are off: ") + e.what());
        return {};
    }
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
    Phone = new TPhone(PhoneSettings());
    // A phone's photos left by a run that ended mid-visit are never shown to the next customer.
    Phone->Wipe();
    if (Phone->On())
        Phone->Withhold();
    FTimer = new TTimer();
    FTimer->SetInterval(PollInterval);
    FTimer->OnTimer = [this] { PollTimer(); };
    FTimer->SetEnabled(true);
    CurrentScreen.clear();
    StartIdleClock();
}

TOrvanta::~TOrvanta()
{
    if (Application)
        Application->OnTouch = nullptr;
    delete FCountdownTimer;
    delete FIdleTimer;
    delete FTimer;
    delete Phone;
}

// The idle watch's timers wait, disabled, for a visit; with IdleTime 0 nothing else is made.
void TOrvanta::StartIdleClock()
{
    IdleTime = ReadSeconds("Orvanta", "IdleTime", 0);
    IdleWarn = ReadSeconds("Orvanta", "IdleWarn", DefaultIdleWarn);
    FIdleTimer = new TTimer();
    FIdleTimer->SetEnabled(false);
    FIdleTimer->SetInterval(IdleTime * 1000);
    FIdleTimer->OnTimer = [this] { IdleTimer(); };
    FCountdownTimer = new TTimer();
    FCountdownTimer->SetEnabled(false);
    FCountdownTimer->SetInterval(CountdownInterval);
    FCountdownTimer->OnTimer = [this] { CountdownTimer(); };
    if (IdleTime == 0)
        return;
    Warning = std::make_unique<TIdleWarning>();
    if (Application)
        Application->OnTouch = [this] { Touched(); };
}

void TOrvanta::PollTimer()
{
    Disk->Poll();
    if (!Disk->IsMounted() && CurrentScreen != "Start") {
        if (PhoneEndHold > 0) {
            --PhoneEndHold;
            return;
        }
        CurrentScreen = "Start";
        Form3->Timer1.SetEnabled(true);
        ShowScreen("Start");
        OfferPhone();
    }
    if (Disk->IsMounted() && CurrentScreen == "Start") {
        CurrentScreen = "Main";
        WithholdPhone();
        InVisit = true;
        Form5->Show();
        StartIdleWatch();
        TracePainted("client");
    }
}

void TOrvanta::OfferPhone()
{
    if (!Phone->On())
        return;
    Phone->Wipe();
    Phone->Offer();
    Form3->ShowPhoneCode(*Phone);
}

void TOrvanta::WithholdPhone()
{
    if (!Phone->On())
        return;
    Phone->Withhold();
    Form3->HidePhoneCode();
}

void TOrvanta::EndVisit(const std::string& Reason)
{
    if (!InVisit)
        return;
    // Until the client number is confirmed the basket still holds the last customer's.
    const std::string client = Form5->Visible() ? "Visit without a client number" : "Visit of client " + Korzina->ClientNumberText();
    WriteJournal(client + " ended: " + Reason);
    WipePhoneVisit();
    // CurrentScreen stays "Main": the poll starts no visit until the medium has left.
    Form3->Timer1.SetEnabled(true);
    ShowScreen("Start");
}

void TOrvanta::WipePhoneVisit()
{
    if (!Phone->IsPhoneRoot(Disk->MediumRoot()))
        return;
    // The medium leaves with its photos; the next poll brings the start page and a new code.
    Phone->Wipe();
    WriteJournal("The phone's photos are wiped");
}

void TOrvanta::StartIdleWatch()
{
    if (IdleTime == 0)
        return;
    IdleWatch = true;
    FIdleTimer->SetEnabled(true);
}

void TOrvanta::StopIdleWatch()
{
    IdleWatch = false;
    FIdleTimer->SetEnabled(false);
    FCountdownTimer->SetEnabled(false);
    if (Warning)
        Warning->Hide();
}

void TOrvanta::Touched()
{
    if (!IdleWatch)
        return;
    FCountdownTimer->SetEnabled(false);
    Warning->Hide();
    // Enabling a running timer would not restart it.
    FIdleTimer->SetEnabled(false);
    FIdleTimer->SetEnabled(true);
}

void TOrvanta::IdleTimer()
{
    FIdleTimer->SetEnabled(false);
    if (!IdleWatch)
        return;
    SecondsLeft = IdleWarn;
    if (SecondsLeft == 0) {
        EndVisit(UntouchedFor());
        return;
    }
    Warning->Show(SecondsLeft);
    FCountdownTimer->SetEnabled(true);
}

void TOrvanta::CountdownTimer()
{
    if (!IdleWatch || !Warning->Visible()) {
        FCountdownTimer->SetEnabled(false);
        return;
    }
    if (--SecondsLeft > 0) {
        Warning->SetSeconds(SecondsLeft);
        return;
    }
    EndVisit(UntouchedFor());
}

std::string TOrvanta::UntouchedFor() const
{
    return "nobody touched the screen for " + IntToStr(IdleTime + IdleWarn - SecondsLeft) + " s";
}

void TOrvanta::FreeVisitPictures()
{
    Form1->Grid.ClearPictures();
    Form4->Grid.ClearPictures();
    Form2->Image1.Picture().Clear();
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
        // With the start page back no customer is left to warn, nor pictures to keep.
        InVisit = false;
        StopIdleWatch();
        FreeVisitPictures();
    } else if (Name == "Zakaz") {
        Form4->Show();
    } else if (Name == "End") {
        // A phone's visit ends here: its photos go at once, the end screen stays a while.
        if (Phone->IsPhoneRoot(Disk->MediumRoot())) {
            WipePhoneVisit();
            PhoneEndHold = PhoneEndPolls;
        }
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
