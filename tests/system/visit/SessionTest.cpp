// The kiosk in the terminal's session: cage on its x11 backend drawing into an Xvfb window, the
// kiosk run by an unprivileged user with a clean environment, driven by real clicks through
// cage; what a customer would see is the screenshot of the Xvfb screen.
#include "CustomerVisit.h"
#include "HeifWriter.h"
#include "IdleVisit.h"

#include <set>

namespace visit_test {
namespace {

class SessionVisit : public CustomerVisit {
protected:
    bool InSession() const override { return true; }

    // Which of the demo's start pages a screenshot shows, by the colour of its top left corner:
    // 1 for the blue of the card page, 2 for the purple of the price list, 0 for anything else.
    int StartPageShown(const QImage& shot) const
    {
        const QColor c = shot.pixelColor(OnScreen(4, 4));
        if (c.blue() > c.red() + 60 && c.blue() > 150)
            return 1;
        if (c.red() > c.green() + 60 && c.blue() > c.green() + 30)
            return 2;
        return 0;
    }
};

// The demo's two start pages: one still, one whose card moves; both in turn.
struct StartPages {
    const char* Name;
    std::vector<std::string> Urls;
    std::set<int> Shown; // the pages a screenshot may show
};

void PrintTo(const StartPages& c, std::ostream* os) { *os << c.Name; }

class SessionStartPage : public SessionVisit, public ::testing::WithParamInterface<StartPages> {
protected:
    std::map<std::string, std::vector<std::string>> Settings() const override
    {
        // Pages in turn every 1.5 s, so that a few seconds show both.
        return {{"[Start][URL]", GetParam().Urls}, {"[Start][Timer]", {"1500"}}};
    }

    // Screenshots until every page the case names has shown; only those may show.
    ::testing::AssertionResult PagesTurn(const std::string& name)
    {
        std::set<int> seen;
        return Screen(name, {}, ClientScreen(), 20s, [&](const QImage& shot) {
            const int page = StartPageShown(shot);
            if (page != 0)
                seen.insert(page);
            return seen == GetParam().Shown;
        });
    }
};

// The page draws and turns, a card brings the keypad over it however it moves, and the card
// out brings it back, drawn and turning again: a covered page that pauses must not stop the
// window from presenting the screens above it, nor stay paused once it is on top again.
TEST_P(SessionStartPage, DrawsTurnsGivesWayToTheKeypadAndComesBack)
{
    ASSERT_TRUE(StartPage("01-start", ClientScreen()));
    ASSERT_TRUE(PagesTurn("02-start-turned"));
    std::this_thread::sleep_for(3500ms);
    ASSERT_TRUE(card_.Mount(root_));
    ASSERT_TRUE(Screen("03-client-number", ClientScreen()));
    // Covered for several of the page timer's ticks.
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(Screen("04-client-number-still", ClientScreen()));
    ClientDigit('7');
    ASSERT_TRUE(card_.Unmount(root_));
    ASSERT_TRUE(StartPage("05-start-again", ClientScreen()));
    EXPECT_TRUE(PagesTurn("06-start-turned-again"));
}

INSTANTIATE_TEST_SUITE_P(Pages, SessionStartPage,
                         ::testing::Values(StartPages{"Static", {"\\pages\\start2.html"}, {2}},
                                           StartPages{"Animated", {"\\pages\\start1.html"}, {1}},
                                           StartPages{"BothInTurn", {"\\pages\\start1.html", "\\pages\\start2.html"}, {1, 2}}),
                         [](const auto& c) { return std::string(c.param.Name); });

// Six customers in a row, none of whom types a number: each card brings the keypad and each
// card out the start page, in that order, and the kiosk stays up.
TEST_F(SessionVisit, CardInAndOutSixTimesInARow)
{
    ASSERT_TRUE(StartPage("00-start", ClientScreen()));
    std::this_thread::sleep_for(3500ms);
    for (int customer = 1; customer <= 6; ++customer) {
        SCOPED_TRACE("card " + std::to_string(customer));
        const std::string n = std::to_string(customer);
        ASSERT_TRUE(card_.Mount(root_));
        ASSERT_TRUE(Screen(n + "-client-number", ClientScreen()));
        ASSERT_TRUE(card_.Unmount(root_));
        ASSERT_TRUE(StartPage(n + "-start", ClientScreen()));
    }
    EXPECT_TRUE(Kiosk().Running());
    EXPECT_TRUE(fs::is_empty(kiosk_ + "/Orders")) << "nobody typed a number";
}

// A phone's photo on the card: a HEIC file stored on its side with the tag that shows it
// upright. The unprivileged kiosk decodes them in its decoder processes, draws the thumbnail
// upright, and a whole visit puts the photo into the basket byte for byte.
class HeicCard : public SessionVisit {
protected:
    static inline const QColor Top{220, 40, 40}, Bottom{40, 60, 220};

    void AddToCard(const std::string& staging) override
    {
        // Grain over the two halves, as a camera gives, so the file is no smaller than a photo.
        QImage upright(1200, 900, QImage::Format_RGB32);
        std::uint32_t seed = 1;
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 27) - 16;
                const QColor c = y < upright.height() / 2 ? Top : Bottom;
                upright.setPixel(x, y, qRgb(std::clamp(c.red() + grain, 0, 255), std::clamp(c.green() + grain, 0, 255),
                                            std::clamp(c.blue() + grain, 0, 255)));
            }
        HeifWriter::Picture picture;
        picture.Stored = upright.transformed(QTransform().rotate(270));
        picture.Orientation = 6;
        const QByteArray bytes = HeifWriter::Encode(picture);
        ASSERT_FALSE(bytes.isEmpty());
        std::ofstream(staging + "/IMG_0001.HEIC", std::ios::binary).write(bytes.constData(), bytes.size());
    }

    // Cells are 180 x 120, 190 apart across and 140 down, five to a row.
    static QPoint CellAt(int k) { return {10 + 190 * (k % 5), 10 + 140 * (k / 5)}; }

    // The colour of the photo's cell a third and two thirds down its height.
    bool ThumbnailUpright(const QImage& shot, int k) const
    {
        const QPoint cell = CellAt(k);
        auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
                   std::abs(a.blue() - b.blue()) < 40;
        };
        return near(shot.pixelColor(OnScreen(cell.x() + 90, cell.y() + 35)), Top) &&
               near(shot.pixelColor(OnScreen(cell.x() + 90, cell.y() + 85)), Bottom);
    }
};

TEST_F(HeicCard, ThumbnailIsUprightAndThePhotoGoesIntoTheBasketAsItIs)
{
    const auto at = std::find(photos_.begin(), photos_.end(), "IMG_0001.HEIC");
    ASSERT_NE(at, photos_.end());
    const int k = int(at - photos_.begin());
    ASSERT_LT(k, 20) << "the photo is not on the first page";
    ASSERT_NO_FATAL_FAILURE(CardInAndClientNumber());
    ASSERT_TRUE(Screen("04-heic-thumbnail", BrowserScreen(), {}, 15s, [&](const QImage& shot) {
        return ThumbnailUpright(shot, k);
    }));
    Click(CellAt(k).x() + 90, CellAt(k).y() + 60);
    ASSERT_TRUE(Screen("05-editor", With(EditorScreen(), Checked(0)), {Confirm()}));
    Click(552, 692); // 10x15
    EditorDigit('1');
    ASSERT_TRUE(Screen("06-editor-one-copy", With(EditorScreen(), {Confirm()})));
    Click(740, 692);
    ASSERT_TRUE(Screen("07-photos-basket", With(BrowserScreen(), {BasketButton()})));
    EXPECT_EQ(OrderTxt(), "7.5\r\n" + Item("10x15\\1_1_10x15.HEIC", 1, "10x15", "7.5"));
    EXPECT_TRUE(SameBytes("10x15/1_1_10x15.HEIC", photos_[std::size_t(k)]));
    Click(120, BrowserPanelTop + 32 + 44);
    ASSERT_TRUE(Screen("08-review", ReviewScreen()));
    Click(308, ReviewPanelTop + 48 + 40);
    ASSERT_TRUE(Screen("09-end", EndScreen(), ReviewScreen()));
    EXPECT_TRUE(fs::exists(Order() + "/ticket.txt"));
    ASSERT_TRUE(card_.Unmount(root_));
    ASSERT_TRUE(StartPage("10-start-again", With(EndScreen(), ClientScreen())));
}

// A customer who walks away with the card in, in the session: with a 5 s idle time the
// warning, a touch through cage that keeps the visit, then the start page by itself.
class IdleSessionVisit : public IdleCustomerVisit {
protected:
    bool InSession() const override { return true; }
};

TEST_F(IdleSessionVisit, WalkedAwayWithTheCardInThenTheNextCustomer) { WalkAwayAndComeBack(); }

} // namespace
} // namespace visit_test
