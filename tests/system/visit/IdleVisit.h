#pragma once
// A customer who walks away with the card still in: the real kiosk with a short idle time
// (set in its kiosk folder by demo/layout.sh), the warning over the browser, a touch that keeps
// the visit, then no touch until the start page comes back; the card is ignored until it has
// been out, and the next insert starts a visit of its own. A fixture that runs the kiosk some
// other way (in the terminal's session) reuses the steps.
#include "CustomerVisit.h"

namespace visit_test {

class IdleCustomerVisit : public CustomerVisit {
protected:
    static constexpr int IdleSeconds = 5;
    static constexpr int WarnSeconds = 3;

    std::string LayoutOptions() const override
    {
        return "--idle-time " + std::to_string(IdleSeconds) + " --idle-warn " + std::to_string(WarnSeconds);
    }

    // The warning's white panel in the middle of a dimmed screen (the browser's white corner).
    std::function<bool(const QImage&)> WarningShown(bool shown) const
    {
        return [this, shown](const QImage& shot) {
            const QColor corner = shot.pixelColor(OnScreen(4, 4));
            const QColor panel = shot.pixelColor(OnScreen(200, 272));
            const bool dimmed = corner.red() > 90 && corner.red() < 170;
            return shown == (dimmed && panel.red() > 240 && panel.green() > 240 && panel.blue() > 240);
        };
    }

    std::string KioskLog() const { return TempDir::Read(dir_ / "kiosk.log"); }

    void WalkAwayAndComeBack()
    {
        SCOPED_TRACE("card in, client number, the browser");
        ASSERT_NO_FATAL_FAILURE(CardInAndClientNumber());
        ASSERT_EQ(OrderTxt(), "0\r\n");

        SCOPED_TRACE("untouched: the warning over the browser");
        ASSERT_TRUE(Screen("04-idle-warning", {}, {}, 20s, WarningShown(true)));

        SCOPED_TRACE("a touch on a photo takes the warning away and opens nothing");
        Cell(0);
        ASSERT_TRUE(Screen("05-touch-keeps-the-browser", BrowserScreen(), {{"TabCount", 688, 0}}, 4s, WarningShown(false)));

        SCOPED_TRACE("untouched again: the start page comes back");
        ASSERT_TRUE(Screen("06-idle-warning-again", {}, {}, 20s, WarningShown(true)));
        // The dimmed screen under the warning is no start page, though neither black nor white.
        ASSERT_TRUE(Screen("07-start-after-idle", {}, {}, 20s, WarningShown(false)));
        ASSERT_TRUE(StartPage("07-start-after-idle", With(BrowserScreen(), ClientScreen())));
        const std::string ended = "Visit of client " + Client + " ended: nobody touched the screen for " +
                                  std::to_string(IdleSeconds + WarnSeconds) + " s";
        EXPECT_NE(KioskLog().find(ended), std::string::npos) << KioskLog();
        EXPECT_EQ(OrderTxt(), "0\r\n") << "the order folder stays for the staff";

        SCOPED_TRACE("the card left in starts no visit");
        std::this_thread::sleep_for(4s); // more than a media poll
        ASSERT_TRUE(StartPage("08-card-ignored", ClientScreen()));

        SCOPED_TRACE("card out and in: a visit of its own");
        ASSERT_TRUE(card_.Unmount(root_));
        std::this_thread::sleep_for(3500ms);
        ASSERT_TRUE(card_.Mount(root_));
        ASSERT_TRUE(Screen("09-client-number-again", ClientScreen()));
        for (char d : NextClient)
            ClientDigit(d);
        ClientKey(2, 0);
        ASSERT_TRUE(Screen("10-photos-next-client", BrowserScreen(), {PreviousPage(), BasketButton()}));
        EXPECT_EQ(TempDir::Read(dir_.Path() + "/kiosk/Orders/" + NextClient + "/Order.txt"), "0\r\n");
        EXPECT_EQ(OrderTxt(), "0\r\n");
        ASSERT_TRUE(card_.Unmount(root_));
    }

    static inline const std::string NextClient = "2713";
};

} // namespace visit_test
