// The order root stops answering while a customer browses the card: a FUSE file system (an
// exFAT image through exfat-fuse) whose daemon is stopped serves the order root. Needs root.
#include "BrowserVisit.h"

#include "platform/files/BoundedFiles.h"
#include "support/CardImage.h"
#include "support/FuseDaemon.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class OrderRootOutage : public BrowserVisit {
protected:
    void SetUp() override
    {
        BrowserVisit::SetUp();
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(card_.Make(Folder / "orders.img", 32LL << 20));
        std::filesystem::create_directories(Folder / "Orders");
        ASSERT_TRUE(card_.Mount(Folder / "Orders"));
        ASSERT_TRUE(Daemon.Find(card_.Device()));
    }
    void TearDown() override
    {
        Resume();
        BrowserVisit::TearDown();
        BoundFilesUnder("");
    }

    void Stop()
    {
        Daemon.Stop();
        // The kernel's cached answers run out; from then on every look waits for the daemon.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    void Resume() { Daemon.Resume(); }
    static bool OutageEnds() { return FuseDaemon::OutageEnds(); }
    std::string FirstCaption() const { return Form1->Grid.Captions[0]->Caption(); }

    CardImage card_;
    FuseDaemon Daemon;
};

// Tick after tick the browser meets the stalled order root: the customer is told once, the
// pages of the card's photos still turn, and once the order root answers the sum is back and
// nothing more is said.
TEST_F(OrderRootOutage, IsToldOnceAndTheCardsPhotosStillTurn)
{
    WritePhotos(25);
    UpToBrowser();
    ASSERT_TRUE(OnTop(Form1));
    Form1->Timer1.Tick();
    ASSERT_TRUE(Messages.empty()) << Messages.front();
    const std::string firstPage = FirstCaption();

    Stop();
    for (int tick = 0; tick < 6; ++tick)
        Form1->Timer1.Tick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("does not answer"), std::string::npos) << Messages[0];
    Form1->Image1Click();
    Form1->Timer1.Tick();
    EXPECT_NE(FirstCaption(), firstPage) << "the page did not turn";
    EXPECT_TRUE(TGrid::PhotoShown(*Form1->Grid.Cells[0]));
    EXPECT_EQ(Form1->Label6.Caption(), "2");

    Resume();
    ASSERT_TRUE(OutageEnds());
    Form1->Label2.SetCaption("");
    Form1->Timer1.Tick();
    EXPECT_EQ(Messages.size(), 1u) << Messages.back();
    EXPECT_EQ(Form1->Label2.Caption(), "0");
}

// The message box of an outage closes by itself once the order root answers again.
TEST_F(OrderRootOutage, MessageGoesOnceTheOrderRootAnswers)
{
    WritePhotos(3);
    UpToBrowser();
    Application->MessageHook = nullptr;
    Stop();
    bool shown = false;
    bool closedByTest = false;
    // Runs inside the box's own loop: the daemon goes on while the box is up.
    QTimer::singleShot(300, [&] {
        shown = QApplication::activeModalWidget() != nullptr;
        Resume();
    });
    QTimer::singleShot(20000, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            closedByTest = true;
            box->close();
        }
    });
    Form1->Timer1.Tick();
    EXPECT_TRUE(shown) << "no message was shown";
    EXPECT_FALSE(closedByTest) << "the message stayed after the order root answered";
    EXPECT_EQ(CurrentOutage(), 0u);
}

} // namespace
