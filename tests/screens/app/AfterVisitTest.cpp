// After a customer's visit the kiosk idles on its start page: the screens of the visit refresh
// nothing any more, the start pages turn on their timer, and no file of the order or the skin
// is opened. Driven by the real timers in the message loop.
#include "support/ScreenKiosk.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

// Counts the files opened in the watched folders, by any process, since the watch began.
class OpenWatch {
public:
    explicit OpenWatch(const std::vector<std::string>& folders) : Fd(::inotify_init1(IN_NONBLOCK))
    {
        for (const std::string& folder : folders)
            EXPECT_GE(::inotify_add_watch(Fd, folder.c_str(), IN_OPEN), 0) << folder;
    }
    ~OpenWatch() { ::close(Fd); }

    int Opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(Fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++Count;
        return Count;
    }

private:
    int Fd;
    int Count = 0;
};

struct VisitEnd {
    std::string Name;
    std::function<void(KioskFolder&)> Steps; // from the browser's first page to the card's removal
};

std::string NameOf(const ::testing::TestParamInfo<VisitEnd>& info) { return info.param.Name; }

} // namespace

class IdleAfterVisit : public ScreenKiosk, public ::testing::WithParamInterface<VisitEnd> {
protected:
    // Runs the message loop until the start page has shown every page after the first.
    bool StartPagesTurn(int limitMs)
    {
        std::vector<std::string> seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const std::string shown = Form3->CppWebBrowser1.LocationPath();
            if (seen.empty() || seen.back() != shown)
                seen.push_back(shown);
            if (seen.size() >= 3)
                return true;
        }
        return false;
    }
};

// The start page's timer is longer than the browser's and the editor's, so a refresh of either
// that still ran would come between two of its ticks and send it back to the first page.
TEST_P(IdleAfterVisit, NothingRefreshesAndTheStartPagesTurn)
{
    for (const char* page : {"a.html", "b.html", "c.html"})
        Folder.Dir.Write(page, "<html><body></body></html>");
    Folder.Set("Start", "URL", {"\\a.html", "\\b.html", "\\c.html"});
    Folder.Set("Start", "Timer", {"1100"});
    CreateKiosk();
    Application->MainForm()->Show();
    Orvanta->FTimer->Tick();
    InsertMedium();
    Orvanta->FTimer->Tick();
    Korzina->SetRoot(Folder / "Orders");
    ASSERT_EQ(Korzina->CreateClientFolder(31), 31);
    Form5->Hide();
    Orvanta->ShowScreen("Main");
    ASSERT_TRUE(Form1->Visible());

    GetParam().Steps(Folder);
    RemoveMedium();
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(Form3->Active());

    OpenWatch watch({Folder / "Orders/31", Folder / "Images"});
    EXPECT_TRUE(StartPagesTurn(9000));
    EXPECT_EQ(watch.Opens(), 0);
    EXPECT_FALSE(Form1->Timer1.Running());
    EXPECT_FALSE(Form2->Timer1.Running());
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Visits, IdleAfterVisit,
    ::testing::Values(
        VisitEnd{"EndingOnTheBrowser", [](KioskFolder&) {}},
        VisitEnd{"EditorOnAPhotoWhoseFileHasGone",
                 [](KioskFolder& folder) {
                     std::filesystem::remove(folder / "card/DCIM/photo1.bmp");
                     Orvanta->PhotoFile(0);
                     Orvanta->ShowScreen("Edit");
                     ASSERT_FALSE(Form2->Visible());
                     Orvanta->ShowScreen("End");
                 }},
        VisitEnd{"FinishedWithTheEndScreen",
                 [](KioskFolder&) {
                     Orvanta->PhotoFile(0);
                     Orvanta->ShowScreen("Edit");
                     ASSERT_TRUE(Form2->Visible());
                     Form2->Image5Click();
                     Orvanta->ShowScreen("Zakaz");
                     Form4->Image5Click();
                     ASSERT_TRUE(Form6->Visible());
                 }}),
    NameOf);
