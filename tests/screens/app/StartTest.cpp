// The start screen: the idle page really rendered in the web view, the [Start] URL lines shown
// in turn on the timer's ticks, the AutoRun programs, the timer settings and the exit key.
#include "support/ScreenKiosk.h"

#include "platform/toolkit/WebBrowser.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

class StartScreen : public ScreenKiosk {
protected:
    void SetUp() override
    {
        ScreenKiosk::SetUp();
        Application->ShowWindow();
        for (const auto& [name, colour] : {std::pair{"a.html", "#ff0000"}, {"b.html", "#00ff00"}, {"c.html", "#0000ff"}})
            Folder.Dir.Write(name, std::string("<html><body style='margin:0;background:") + colour +
                                       "'></body></html>");
    }

    // The colour in the middle of the start form once the page has been drawn, or the last
    // colour seen when it does not come within the time a web view needs to start.
    QColor WaitForColour(QColor want)
    {
        QElapsedTimer clock;
        clock.start();
        QColor seen;
        while (clock.elapsed() < 30000) {
            QTest::qWait(50);
            const QImage shot = Form3->Widget()->grab().toImage();
            seen = shot.pixelColor(shot.width() / 2, shot.height() / 2);
            if (seen == want)
                break;
        }
        return seen;
    }

    static std::string ReadWhenWritten(const std::string& file)
    {
        for (int i = 0; i < 400 && TempDir::Read(file).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return TempDir::Read(file);
    }
};

TEST_F(StartScreen, PageOfOneColourIsRenderedOverTheWholeForm)
{
    Folder.Set("Start", "URL", {"\\a.html"});
    CreateKiosk();
    Form3->Show();
    EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), Folder / "a.html");
    EXPECT_EQ(Form3->CppWebBrowser1.Width(), Form3->Width());
    EXPECT_EQ(Form3->CppWebBrowser1.Height(), Form3->Height());
    EXPECT_EQ(WaitForColour(Qt::red), QColor(Qt::red));
}

TEST_F(StartScreen, UrlLinesAreShownInTurnOnePerTick)
{
    Folder.Set("Start", "URL", {"\\a.html", "\\b.html", "\\c.html"});
    Folder.Set("Start", "Timer", {"10000"});
    CreateKiosk();
    Form3->Show();
    EXPECT_EQ(Form3->Timer1.Interval(), 10000);
    EXPECT_TRUE(Form3->Timer1.Enabled());
    EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), Folder / "a.html");

    const std::vector<std::pair<std::string, QColor>> ticks = {
        {"a.html", Qt::red}, {"b.html", Qt::green}, {"c.html", Qt::blue}, {"a.html", Qt::red}};
    for (const auto& [page, colour] : ticks) {
        Form3->Timer1.Tick();
        EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), Folder / page);
        EXPECT_EQ(WaitForColour(colour), colour) << page;
    }
    EXPECT_TRUE(Messages.empty());
}

// The path is not cut to a fixed buffer: a long working folder still shows its page.
TEST_F(StartScreen, LongPagePathIsShownWhole)
{
    Folder.Set("Start", "URL", {"\\b.html"});
    CreateObjects();
    const std::string deep = Folder / std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(Folder / "b.html", deep + "/b.html");
    std::filesystem::current_path(deep);
    Form3 = new TForm3();
    Form3->Show();
    EXPECT_GT(Form3->CppWebBrowser1.LocationPath().size(), 130u);
    EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), deep + "/b.html");
    EXPECT_EQ(WaitForColour(Qt::green), QColor(Qt::green));
}

TEST_F(StartScreen, WithoutUrlNoPageIsLoadedAndTicksOnlyCheckTheExitKey)
{
    Folder.Set("Start", "Timer", {"5000"});
    CreateKiosk();
    Form3->Timer1.Tick();
    EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), "");
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(StartScreen, EmptyTimerNeverRuns)
{
    CreateKiosk();
    EXPECT_EQ(Form3->Timer1.Interval(), 0);
    Form3->Show();
    EXPECT_TRUE(Form3->Timer1.Enabled());
    EXPECT_FALSE(Form3->Timer1.Running());
}

TEST_F(StartScreen, ExitKeyOnTheMediumEndsTheKioskAtTheNextTickWhichStillRuns)
{
    Folder.Set("Start", "URL", {"\\a.html", "\\b.html"});
    Folder.Set("Start", "Timer", {"10000"});
    Folder.Dir.Write("card/exit.key", "");
    Folder.Dir.Write("card/a.jpg", "photo");
    CreateKiosk();
    Orvanta->PollTimer();
    ASSERT_TRUE(Disk->ExitKeyFound());
    EXPECT_FALSE(Application->Terminated());

    Form3->Timer1.Tick();

    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), Folder / "a.html");
}

// Each line records the process id of the program it started: ids rise in start order.
TEST_F(StartScreen, AutoRunLinesStartOnceInOrderWhenTheStartScreenIsCreated)
{
    Folder.Set("Start", "AutoRun", {"sh -c \"echo $$ >> first.pid\"", "sh -c \"echo $$ >> second.pid\""});
    CreateObjects();
    Form3 = new TForm3();
    const std::string first = ReadWhenWritten(Folder / "first.pid");
    const std::string second = ReadWhenWritten(Folder / "second.pid");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    Form1 = new TForm1();
    Form2 = new TForm2();
    Form4 = new TForm4();
    Form5 = new TForm5();
    Form6 = new TForm6();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    EXPECT_EQ(TempDir::Read(Folder / "first.pid"), first);
    EXPECT_EQ(TempDir::Read(Folder / "second.pid"), second);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
    EXPECT_LT(std::stol(first), std::stol(second));
}

TEST_F(StartScreen, AutoRunLineThatCannotStartIsPassedOver)
{
    Folder.Set("Start", "AutoRun", {"/nonexistent/program", "sh -c \"echo ran > ran.txt\""});
    CreateKiosk();
    EXPECT_EQ(ReadWhenWritten(Folder / "ran.txt"), "ran\n");
    EXPECT_TRUE(Messages.empty());
}

} // namespace

namespace {

QWebEngineView* ViewOf(TWebBrowser& browser) { return static_cast<QWebEngineView*>(browser.Widget()); }

// Runs the message loop until the condition holds or the time is up.
template <class Condition> bool WaitUntil(Condition condition, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < limitMs)
        QTest::qWait(20);
    return condition();
}

} // namespace

// Covered by the client number screen the page is frozen: its script stops and the rotation's
// next page waits. On top again it shows the page the rotation has reached.
TEST_F(StartScreen, CoveredPageIsFrozenAndResumesWithTheRotation)
{
    Folder.Dir.Write("count.html", "<html><body style='margin:0;background:#ff0000'><script>"
                                   "let n = 0; setInterval(() => document.title = 't' + ++n, 20);"
                                   "</script></body></html>");
    Folder.Set("Start", "URL", {"\\count.html", "\\b.html"});
    Folder.Set("Start", "Timer", {"10000"});
    CreateKiosk();
    Application->MainForm()->Show();
    Orvanta->FTimer->Tick();
    QWebEngineView* view = ViewOf(Form3->CppWebBrowser1);
    ASSERT_TRUE(WaitUntil([&] { return view->page()->title().startsWith('t'); }));
    const QString running = view->page()->title();
    ASSERT_TRUE(WaitUntil([&] { return view->page()->title() != running; })) << "the page's script runs";

    InsertMedium();
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(Form5->Active());
    EXPECT_TRUE(Form3->CppWebBrowser1.Paused());
    EXPECT_EQ(view->page()->lifecycleState(), QWebEnginePage::LifecycleState::Frozen);
    // The client number screen read its texts, so the rotation starts again at the first page.
    Form3->Timer1.Tick();
    Form3->Timer1.Tick();
    EXPECT_EQ(Form3->CppWebBrowser1.LocationPath(), Folder / "b.html");
    // A running script counts 25 in half a second; one title sent before the freeze may still come.
    const auto count = [&] { return view->page()->title().mid(1).toInt(); };
    const int frozen = count();
    QTest::qWait(500);
    EXPECT_LE(count() - frozen, 1) << "no script runs while covered";
    EXPECT_EQ(view->url().toLocalFile().toStdString(), Folder / "count.html") << "the next page waits";

    RemoveMedium();
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(Form3->Active());
    EXPECT_FALSE(Form3->CppWebBrowser1.Paused());
    EXPECT_EQ(view->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    EXPECT_EQ(view->url().toLocalFile().toStdString(), Folder / "b.html");
    EXPECT_EQ(WaitForColour(Qt::green), QColor(Qt::green));
    EXPECT_TRUE(Messages.empty());
}
