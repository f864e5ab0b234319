// A FUSE file system (an exFAT image through exfat-fuse) whose daemon is stopped: the order
// root while a customer browses the card, or the card itself while the kiosk first walks it.
// Needs root.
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

// The card's own folder appears in the drive root, as an automounter makes one, with its
// reader stopped: the kiosk's first walk of it gets no answer.
class CardOutage : public BrowserVisit {
protected:
    void SetUp() override
    {
        BrowserVisit::SetUp();
        if (std::string why = CardImage::Missing(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(card_.Make(Folder / "card.img", 32LL << 20));
        const std::string staging = Folder / "staging";
        std::filesystem::create_directories(staging);
        ASSERT_TRUE(card_.Mount(staging));
        std::filesystem::create_directory(staging + "/DCIM");
        for (const char* name : {"p1.jpg", "p2.jpg"})
            std::ofstream(staging + "/DCIM/" + name, std::ios::binary) << Photo().toStdString();
        ASSERT_TRUE(card_.Unmount(staging));
    }
    void TearDown() override
    {
        Daemon.Resume();
        BrowserVisit::TearDown();
    }

    // The card goes into the drive with its reader stopped.
    void InsertStalledCard()
    {
        const std::string slot = Folder / "card/sd";
        std::filesystem::create_directories(slot);
        ASSERT_TRUE(card_.Mount(slot));
        ASSERT_TRUE(Daemon.Find(card_.Device()));
        Daemon.StopAtMost(std::chrono::seconds(30));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }

    CardImage card_;
    FuseDaemon Daemon;
};

// The poll that finds the card gives up on its walk: the start page stays, with no message
// and one journal line naming the drive root, and the next polls go on at once. Once the
// reader answers, the card is a new one: the client keypad, then its photos.
TEST_F(CardOutage, CardStalledInItsFirstWalkLeavesTheStartPageAndComesBackAsNew)
{
    CreateKiosk();
    Application->MainForm()->Show();
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(OnTop(Form3));
    InsertStalledCard();

    ::testing::internal::CaptureStderr();
    Orvanta->FTimer->Tick();
    Orvanta->FTimer->Tick();
    const std::string journal = ::testing::internal::GetCapturedStderr();
    const bool onStart = OnTop(Form3) && !Disk->IsMounted();
    const bool waited = Daemon.WentOnByItself();
    Daemon.Resume();
    ASSERT_FALSE(waited) << "the screen waited for the card's reader";
    EXPECT_TRUE(onStart);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    const std::string told = Folder / "card" + "\" gave no answer";
    EXPECT_NE(journal.find(told), std::string::npos) << journal;
    EXPECT_EQ(journal.find(told), journal.rfind(told)) << journal;

    ASSERT_TRUE(FuseDaemon::OutageEnds());
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(OnTop(Form5));
    EXPECT_EQ(Disk->LastIndex(), 1);
    Type("77K");
    ASSERT_TRUE(OnTop(Form1));
    EXPECT_TRUE(TGrid::PhotoShown(*Form1->Grid.Cells[0]));
}

} // namespace
