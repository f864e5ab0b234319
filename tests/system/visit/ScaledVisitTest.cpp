// The real kiosk on the screens shops buy: every screen drawn scaled to fit and centred between
// plain bars, the skin where the scaled design puts it, and a visit driven by clicks at the
// scaled positions that leaves the same order as on the design's own screen.
#include "CustomerVisit.h"

namespace visit_test {
namespace {

struct ScreenCase {
    const char* Name;
    int Width, Height;
    const char* BarsSetting; // [Screen][Bars], or "" for none
    QColor Bars;
    const char* ScaleSetting = ""; // [Screen][Scale], or "" for none
    double Factor = 0;             // the factor it sets; 0 for the automatic fit
    bool InCage = false;           // in the terminal's session rather than on the screen itself
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.Name; }

class ScaledVisit : public CustomerVisit, public ::testing::WithParamInterface<ScreenCase> {
protected:
    QSize ScreenSize() const override { return {GetParam().Width, GetParam().Height}; }
    bool InSession() const override { return GetParam().InCage; }
    std::string ConfigLines() const override
    {
        const std::string bars = GetParam().BarsSetting, scale = GetParam().ScaleSetting;
        return (bars.empty() ? std::string() : "\r\n[Screen][Bars]\r\n" + bars + "\r\n") +
               (scale.empty() ? std::string() : "\r\n[Screen][Scale]\r\n" + scale + "\r\n");
    }
    double Factor(QSize screen) const override
    {
        return GetParam().Factor > 0 ? GetParam().Factor : CustomerVisit::Factor(screen);
    }

    // The leftover beside (or above and below) the design area shows the bars' colour.
    std::function<bool(const QImage&)> BarsShow() const
    {
        return [this](const QImage& shot) {
            const ScreenCase& c = GetParam();
            std::vector<QPoint> spots;
            if (stage_.x() > 0)
                spots.insert(spots.end(), {QPoint(stage_.x() / 2, c.Height / 2), QPoint(c.Width - 1 - stage_.x() / 2, c.Height / 2)});
            if (stage_.y() > 0)
                spots.insert(spots.end(), {QPoint(c.Width / 2, stage_.y() / 2), QPoint(c.Width / 2, c.Height - 1 - stage_.y() / 2)});
            return std::all_of(spots.begin(), spots.end(), [&](QPoint p) { return shot.pixelColor(p) == c.Bars; });
        };
    }
};

TEST_P(ScaledVisit, SkinAtScaledPlacesAndClicksThereMakeTheDesignScreensOrder)
{
    const std::string photo = photos_[1];
    const std::string file = "15x21\\1_2_15x21" + Extension(photo);

    SCOPED_TRACE("start screen, card in, client number at the scaled keypad");
    ASSERT_NO_FATAL_FAILURE(CardInAndClientNumber());
    EXPECT_EQ(OrderTxt(), "0\r\n");

    SCOPED_TRACE("a photo: 2 copies 15x21");
    Cell(1);
    ASSERT_TRUE(Screen("04-editor", With(EditorScreen(), Checked(0)), {Confirm()}, 15s, BarsShow()));
    Click(552, 612); // the 15x21 button
    EditorDigit('2');
    ASSERT_TRUE(Screen("05-editor-two-copies", With(EditorScreen(), With(Checked(1), {Confirm()}))));
    Click(740, 692);
    ASSERT_TRUE(Screen("06-photos-basket", With(BrowserScreen(), {BasketButton()}), {}, 15s, BarsShow()));

    SCOPED_TRACE("basket, review, finish");
    Click(120, BrowserPanelTop + 32 + 44);
    ASSERT_TRUE(Screen("07-review", ReviewScreen(), {}, 15s, BarsShow()));
    Click(308, ReviewPanelTop + 48 + 40);
    ASSERT_TRUE(Screen("08-end", EndScreen(), ReviewScreen(), 15s, BarsShow()));

    // Byte for byte the same on every screen, the design's own included.
    EXPECT_EQ(OrderTxt(), "36\r\n" + Item(file, 2, "15x21", "36"));
    std::string native = file;
    std::replace(native.begin(), native.end(), '\\', '/');
    EXPECT_TRUE(SameBytes(native, photo));
    EXPECT_TRUE(fs::exists(Order() + "/ticket.txt"));
}

// A card whose first photo is one-pixel black and white columns, 253 pixels wide: the width of
// a 180-pixel cell at 1920 x 1080. Decoded for the screen's pixels it is drawn column for
// column; decoded at the design's 180 pixels and enlarged, its columns turn grey.
class SharpThumbnails : public CustomerVisit {
protected:
    QSize ScreenSize() const override { return {1920, 1080}; }
    void AddToCard(const std::string& staging) override
    {
        QImage stripes(253, 150, QImage::Format_RGB888);
        for (int y = 0; y < stripes.height(); ++y)
            for (int x = 0; x < stripes.width(); ++x)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        ASSERT_TRUE(stripes.save(QString::fromStdString(staging + "/stripes.bmp"), "BMP"));
    }
};

TEST_F(SharpThumbnails, ThumbnailIsDecodedAtTheScaledCellSize)
{
    const auto at = std::find(photos_.begin(), photos_.end(), "stripes.bmp");
    ASSERT_NE(at, photos_.end());
    const int k = int(at - photos_.begin());
    ASSERT_LT(k, 20) << "the pattern is not on the first page";
    // Cells are 180 x 120, 190 apart across and 140 down, five to a row.
    const int left = 10 + 190 * (k % 5), top = 10 + 140 * (k / 5);
    ASSERT_NO_FATAL_FAILURE(CardInAndClientNumber());

    std::string seen;
    const bool sharp = Screen("04-sharp-thumbnail", BrowserScreen(), {}, 15s, [&](const QImage& shot) {
        // The middle row of the cell, away from its two edge columns.
        const QPoint from = OnScreen(left, top + 60) + QPoint(3, 0), to = OnScreen(left + 180, top + 60) - QPoint(3, 0);
        int black = 0, white = 0, grey = 0;
        for (int x = from.x(); x < to.x(); ++x) {
            const int v = qGray(shot.pixel(x, from.y()));
            (v < 40 ? black : v > 215 ? white : grey) += 1;
        }
        seen = std::to_string(black) + " black, " + std::to_string(white) + " white, " + std::to_string(grey) + " grey";
        return grey == 0 && black > 100 && white > 100;
    });
    EXPECT_TRUE(sharp) << seen;
}

INSTANTIATE_TEST_SUITE_P(Screens, ScaledVisit,
                         ::testing::Values(ScreenCase{"Design1024x768", 1024, 768, "", QColor(0, 0, 0)},
                                           ScreenCase{"Wide1920x1080", 1920, 1080, "", QColor(0, 0, 0)},
                                           ScreenCase{"Portrait1080x1920", 1080, 1920, "203040", QColor(0x20, 0x30, 0x40)},
                                           ScreenCase{"Square1280x1024", 1280, 1024, "", QColor(0, 0, 0)},
                                           ScreenCase{"Small800x600", 800, 600, "", QColor(0, 0, 0)},
                                           ScreenCase{"FixedFactorOn1920x1080", 1920, 1080, "", QColor(0, 0, 0), "1,25", 1.25},
                                           ScreenCase{"InCage1920x1080", 1920, 1080, "", QColor(0, 0, 0), "", 0, true}),
                         [](const auto& c) { return std::string(c.param.Name); });

} // namespace
} // namespace visit_test
