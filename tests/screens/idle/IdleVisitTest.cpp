// A visit nobody touches ends: the warning comes over whichever screen of the visit is shown,
// a touch takes it away and leaves that screen as it was, and the end of its countdown brings
// the start page back, ignores the card until it has left and frees the visit's pictures.
// The idle watch's timers are ticked by calling their handlers.
#include "screens/browser/BrowserVisit.h"

#include "screens/IdleWarning.h"
#include "support/CaseName.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace {

class IdleVisit : public BrowserVisit {
public:
    // The steps the cases of a table take to reach their screen.
    using BrowserVisit::Type;
    using BrowserVisit::UpToClientScreen;
    // Into the browser with enough photos for two pages.
    void UpToBrowserWithPages()
    {
        WritePhotos(25);
        UpToBrowser();
    }

protected:
    static constexpr int WarnSeconds = 3;

    void SetUp() override
    {
        BrowserVisit::SetUp();
        Folder.Set("Orvanta", "IdleTime", {"60"});
        Folder.Set("Orvanta", "IdleWarn", {std::to_string(WarnSeconds)});
        Folder.Set("Message", "Idle3.1", {"Конец через #Sec# с"});
    }

    // Touches reach the controller through the application, as the window's presses do.
    static void Touch() { Application->Dispatch(Application->OnTouch); }
    static void IdleTimePasses() { Orvanta->FIdleTimer->Tick(); }
    static void CountdownTicks(int seconds)
    {
        for (int k = 0; k < seconds; ++k)
            Orvanta->FCountdownTimer->Tick();
    }
    static bool WarningShown() { return Orvanta->Warning && Orvanta->Warning->Visible(); }
    // Idle time, then the whole countdown, the journal caught on the way.
    std::string NobodyTouches()
    {
        ::testing::internal::CaptureStderr();
        IdleTimePasses();
        CountdownTicks(WarnSeconds);
        return ::testing::internal::GetCapturedStderr();
    }

    // The start page alone, as an ended visit leaves the kiosk.
    static bool OnlyTheStartPage()
    {
        for (const TForm* form : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2), static_cast<TForm*>(Form4),
                                  static_cast<TForm*>(Form5), static_cast<TForm*>(Form6)})
            if (form->Visible())
                return false;
        return Form3->Active() && !WarningShown();
    }

    std::string OrderOf(const std::string& client) const { return TempDir::Read(Folder / ("Orders/" + client + "/Order.txt")); }
};

// --- the warning over every screen of the visit -------------------------------------------

struct VisitScreen {
    std::string Name;
    std::function<void(IdleVisit&)> Reach;       // from start-up to the screen, with some state on it
    std::function<std::string()> State;          // what a touch must leave as it was
};

void PrintTo(const VisitScreen& screen, std::ostream* out) { *out << screen.Name; }

class IdleScreen : public IdleVisit, public ::testing::WithParamInterface<VisitScreen> {};

std::string ActiveName()
{
    const TForm* active = Application->ActiveForm();
    const std::pair<const TForm*, const char*> names[] = {{Form1, "browser"}, {Form2, "editor"}, {Form3, "start"},
                                                          {Form4, "review"},  {Form5, "client"}, {Form6, "end"}};
    for (const auto& [form, name] : names)
        if (form == active)
            return name;
    return "none";
}

const VisitScreen Screens[] = {
    {"ClientNumber", [](IdleVisit& v) { 
         v.UpToClientScreen();
         v.Type("12");
     },
     [] { return ActiveName() + " " + Form5->Label1.Caption(); }},
    {"Browser",
     [](IdleVisit& v) {
         v.UpToBrowserWithPages();
         Form1->Image1Click();
     },
     [] {
         return ActiveName() + " page " + Form1->Label6.Caption() + " offset " + std::to_string(Form1->PageOffset) +
                (Form1->Timer1.Running() ? " refreshing" : "");
     }},
    {"Editor",
     [](IdleVisit& v) {
         v.UpToBrowserWithPages();
         Orvanta->PhotoFile(2);
         Orvanta->ShowScreen("Edit");
         Form2->Image6Click();
         Form2->Label4.SetCaption("4");
     },
     [] {
         return ActiveName() + " " + Form2->PrintFormat + " x" + Form2->Label4.Caption() + " " +
                Form2->Image1.Picture().FileName() + (Form2->Timer1.Running() ? " refreshing" : "");
     }},
    {"Review",
     [](IdleVisit& v) {
         v.UpToBrowserWithPages();
         Orvanta->ShowScreen("Zakaz");
     },
     [] { return ActiveName() + " " + Form4->Label3.Caption() + " " + Form4->Label6.Caption(); }},
    {"EndScreen",
     [](IdleVisit& v) {
         v.UpToBrowserWithPages();
         Orvanta->ShowScreen("Zakaz");
         Form4->Image5Click();
     },
     [] { return ActiveName() + " client " + Form6->Label5.Caption() + " sum " + Form6->Label4.Caption(); }},
};

TEST_P(IdleScreen, WarnsOverTheScreenAndATouchKeepsItAsItWas)
{
    GetParam().Reach(*this);
    const std::string before = GetParam().State();
    ASSERT_NE(ActiveName(), "start");

    IdleTimePasses();
    ASSERT_TRUE(WarningShown());
    EXPECT_EQ(Orvanta->Warning->Label1.Caption(), "Вы ещё здесь?");
    EXPECT_EQ(Orvanta->Warning->Label3.Caption(), "Конец через 3 с");
    CountdownTicks(1);
    EXPECT_EQ(Orvanta->Warning->Label3.Caption(), "Конец через 2 с");
    EXPECT_EQ(GetParam().State(), before) << "the warning is no screen: the one under it stays active";

    Touch();
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(GetParam().State(), before);
    // The idle time starts afresh, and with it the whole countdown.
    EXPECT_FALSE(Orvanta->FCountdownTimer->Running());
    EXPECT_TRUE(Orvanta->FIdleTimer->Running());
    IdleTimePasses();
    EXPECT_EQ(Orvanta->Warning->Label3.Caption(), "Конец через 3 с");
    EXPECT_TRUE(Messages.empty());
}

TEST_P(IdleScreen, NoTouchEndsTheVisit)
{
    GetParam().Reach(*this);
    const std::string journal = NobodyTouches();
    EXPECT_TRUE(OnlyTheStartPage());
    EXPECT_TRUE(Form3->Timer1.Enabled()) << "the start pages turn again";
    EXPECT_NE(journal.find("nobody touched the screen for 63 s"), std::string::npos) << journal;
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Screens, IdleScreen, ::testing::ValuesIn(Screens),
                         [](const auto& c) { return c.param.Name; });

// --- what an ended visit leaves ------------------------------------------------------------

TEST_F(IdleVisit, TheCardLeftInIsIgnoredAndTheNextInsertStartsAfresh)
{
    UpToBrowserWithPages();
    Orvanta->PhotoFile(0);
    Orvanta->ShowScreen("Edit");
    Form2->Label4.SetCaption("2");
    Form2->Image4Click();
    const std::string order = OrderOf("77");
    ASSERT_NE(order, "0\r\n");
    Form1->Image1Click();

    const std::string journal = NobodyTouches();
    EXPECT_NE(journal.find("Visit of client 77 ended"), std::string::npos) << journal;
    for (int poll = 0; poll < 3; ++poll) {
        Orvanta->FTimer->Tick();
        EXPECT_TRUE(OnlyTheStartPage()) << "poll " << poll;
    }
    EXPECT_EQ(OrderOf("77"), order) << "the order folder stays for the staff";

    RemoveMedium();
    Orvanta->FTimer->Tick();
    EXPECT_TRUE(OnlyTheStartPage());
    WritePhotos(25);
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(OnTop(Form5));
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    Type("77K");
    EXPECT_TRUE(OnTop(Form5)) << "the last customer's number is taken";
    Type("78K");
    ASSERT_TRUE(OnTop(Form1));
    EXPECT_EQ(Korzina->ClientNumberText(), "78");
    EXPECT_EQ(Form1->PageOffset, 0);
    EXPECT_EQ(Orvanta->BasketTotal(), 0.0f);
    EXPECT_EQ(OrderOf("77"), order);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(IdleVisit, TheVisitsPicturesAreFreed)
{
    UpToBrowserWithPages();
    Orvanta->PhotoFile(0);
    Orvanta->ShowScreen("Edit");
    Form2->Label4.SetCaption("1");
    Form2->Image4Click();
    Orvanta->ShowScreen("Zakaz");
    Orvanta->PhotoFile(1);
    Orvanta->ShowScreen("Edit");
    ASSERT_FALSE(Form2->Image1.Picture().Empty());
    ASSERT_FALSE(Form1->Grid.Cells[0]->Picture().Empty());
    ASSERT_FALSE(Form4->Grid.Cells[0]->Picture().Empty());

    NobodyTouches();
    EXPECT_TRUE(Form2->Image1.Picture().Empty());
    for (const auto* grid : {&Form1->Grid, &Form4->Grid})
        for (const auto& cell : grid->Cells)
            EXPECT_TRUE(cell->Picture().Empty());
}

TEST_F(IdleVisit, OnTheClientNumberScreenTheJournalNamesNoClient)
{
    UpToClientScreen();
    const std::string journal = NobodyTouches();
    EXPECT_TRUE(OnlyTheStartPage());
    EXPECT_NE(journal.find("Visit without a client number ended: nobody touched the screen for 63 s"), std::string::npos)
        << journal;
}

TEST_F(IdleVisit, WithoutAWarningTimeTheVisitEndsAtTheIdleTime)
{
    Folder.Set("Orvanta", "IdleWarn", {"0"});
    UpToBrowser();
    ::testing::internal::CaptureStderr();
    IdleTimePasses();
    const std::string journal = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(OnlyTheStartPage());
    EXPECT_NE(journal.find("nobody touched the screen for 60 s"), std::string::npos) << journal;
}

TEST_F(IdleVisit, TheCardTakenOutDuringTheWarningEndsTheVisitAsBefore)
{
    UpToBrowser();
    IdleTimePasses();
    ASSERT_TRUE(WarningShown());
    RemoveMedium();
    ::testing::internal::CaptureStderr();
    Orvanta->FTimer->Tick();
    CountdownTicks(WarnSeconds);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no idle end after the card's";
    EXPECT_TRUE(OnlyTheStartPage());
    EXPECT_FALSE(Orvanta->FIdleTimer->Running());
    InsertCard();
    Orvanta->FTimer->Tick();
    EXPECT_TRUE(OnTop(Form5));
}

TEST_F(IdleVisit, NoWatchOnTheStartPage)
{
    Folder.Set("Orvanta", "EndPage", {"No"});
    UpToBrowser();
    Orvanta->ShowScreen("Zakaz");
    Form4->Image5Click(); // finished without the end screen: the start page, the card still in
    ASSERT_TRUE(OnlyTheStartPage());
    EXPECT_FALSE(Orvanta->FIdleTimer->Running());
    Touch();
    EXPECT_FALSE(Orvanta->FIdleTimer->Running());
    EXPECT_FALSE(WarningShown());
}

// --- off, and the end asked for by another part of the kiosk -------------------------------

class IdleOff : public BrowserVisit, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(IdleOff, TheVisitGoesOnUntouched)
{
    Folder.Set("Orvanta", "IdleTime", GetParam());
    UpToBrowser();
    EXPECT_FALSE(Orvanta->FIdleTimer->Running());
    EXPECT_EQ(Orvanta->Warning, nullptr);
    Orvanta->FIdleTimer->Tick();
    EXPECT_TRUE(OnTop(Form1));
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Values, IdleOff,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"0"},
                                           std::vector<std::string>{"2 min"}),
                         [](const auto& c) { return c.param.empty() ? std::string("Empty") : CaseName(c.param[0]); });

class IdleTimeOff : public BrowserVisit {};

TEST_F(IdleTimeOff, EndVisitEndsTheVisitTheSameWay)
{
    UpToBrowser();
    ::testing::internal::CaptureStderr();
    Orvanta->EndVisit("the phone went away");
    Orvanta->EndVisit("the phone went away"); // the visit has ended already
    const std::string journal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(journal, "kiosk: Visit of client 77 ended: the phone went away\n");
    EXPECT_TRUE(Form3->Active());
    EXPECT_FALSE(Form1->Visible());
    Orvanta->FTimer->Tick();
    EXPECT_TRUE(Form3->Active()) << "the card still in starts no visit";
}

} // namespace
