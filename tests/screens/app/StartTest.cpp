// The start screen: the idle page really rendered in the web view, the [Start] URL lines shown
// in turn on the timer's ticks, the AutoRun programs, the timer settings and the exit key.
#include "support/ScreenKiosk.h"

#include "platform/WebBrowser.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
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
