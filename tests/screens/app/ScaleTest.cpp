// The kiosk on screens of other sizes: the design-size forms drawn scaled by the largest factor
// that fits, centred between plain bars; presses mapped back to design coordinates; text and
// pictures drawn at the screen's pixels; the operator's fixed factor and scaling turned off.
#include "support/ModalGuard.h"
#include "support/OffscreenApplication.h"
#include "support/TempDir.h"

#include "platform/toolkit/Form.h"
#include "platform/pictures/Thumbnails.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TColor Bars = 0x203040;
constexpr TColor Blue = 0x0000FF;

struct ScreenCase {
    const char* Name;
    int Width, Height;
    double Scale;      // what the kiosk must choose
    int StageX, StageY; // where the design area's top-left corner lands
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.Name; }

bool Near(QColor seen, TColor want, int tolerance = 24)
{
    return std::abs(seen.red() - int((want >> 16) & 0xFF)) <= tolerance &&
           std::abs(seen.green() - int((want >> 8) & 0xFF)) <= tolerance &&
           std::abs(seen.blue() - int(want & 0xFF)) <= tolerance;
}

std::string SavePng(const TempDir& dir, const std::string& name, const QImage& image)
{
    const std::string path = dir.Path() + "/" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

QImage Filled(int w, int h, TColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(colour));
    return image;
}

// One-pixel black and white columns: any resampling of it turns the columns grey.
QImage Stripes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

class ScaledScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartOffscreenApplication(true); }
    void TearDown() override
    {
        Form.reset();
        Application->SetScreenScale({});
        Application->ResizeWindow(1024, 768);
    }

    // A shown white form on a window of that size, fitted by Rules.
    void Open(int width, int height, TScreenScale rules = {TScreenScale::TMode::Auto, 1.0, Bars})
    {
        Application->ResizeWindow(width, height);
        Application->SetScreenScale(rules);
        Form = std::make_unique<TForm>(1024, 753);
        Form->SetColor(clWhite);
        Form->Show();
    }

    QImage Shot() const { return Form->Widget()->window()->grab().toImage(); }
    QWindow* Window() const { return Form->Widget()->window()->windowHandle(); }

    // The window pixel where a design point is drawn, for the case's stage and scale.
    static QPoint Device(const ScreenCase& c, int x, int y)
    {
        return QPoint(c.StageX + int(std::lround(x * c.Scale)), c.StageY + int(std::lround(y * c.Scale)));
    }

    TempDir Dir;
    std::unique_ptr<TForm> Form;
};

class ScreenSizes : public ScaledScreen, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenSizes, DesignLayoutIsDrawnScaledAndCentredBetweenBars)
{
    const ScreenCase& c = GetParam();
    Open(c.Width, c.Height);
    TPanel panel(Form.get());
    panel.SetBounds(0, 600, 1024, 153);
    panel.SetAlign(TAlign::alBottom);
    panel.SetColor(Blue);
    panel.SetBevelOuter(TBevelCut::bvNone);
    TImage keypad(Form.get());
    keypad.SetBounds(368, 280, 265, 300);
    keypad.Picture().LoadFromFile(SavePng(Dir, "red.png", Filled(265, 300, clRed)));

    // The screens see the design, whatever the screen.
    EXPECT_EQ(Form->Width(), 1024);
    EXPECT_EQ(Form->Height(), 768);
    EXPECT_EQ(panel.Top(), 768 - 153);
    EXPECT_EQ(panel.Width(), 1024);
    EXPECT_EQ(keypad.Left(), 368);

    const QImage shot = Shot();
    ASSERT_EQ(shot.size(), QSize(c.Width, c.Height));
    struct Probe {
        const char* What;
        int X, Y;
        TColor Colour;
    };
    for (const Probe& p : {Probe{"keypad's first pixel", 368, 280, clRed}, Probe{"keypad's last pixel", 632, 579, clRed},
                           Probe{"form left of the keypad", 366, 300, clWhite},
                           Probe{"form below the keypad", 400, 582, clWhite},
                           Probe{"form's top-left corner", 0, 0, clWhite},
                           Probe{"bottom panel", 10, 700, Blue}, Probe{"panel's last pixel", 1023, 767, Blue}}) {
        const QPoint at = Device(c, p.X, p.Y);
        EXPECT_TRUE(Near(shot.pixelColor(at), p.Colour)) << p.What << " at " << at.x() << "," << at.y() << " is "
                                                         << shot.pixelColor(at).name().toStdString();
    }
    // The leftover is bars of the operator's colour, on both sides.
    if (c.StageX > 0) {
        EXPECT_TRUE(Near(shot.pixelColor(c.StageX - 1, c.Height / 2), Bars, 0));
        EXPECT_TRUE(Near(shot.pixelColor(c.Width - c.StageX, c.Height / 2), Bars, 0));
    }
    if (c.StageY > 0) {
        EXPECT_TRUE(Near(shot.pixelColor(c.Width / 2, c.StageY - 1), Bars, 0));
        EXPECT_TRUE(Near(shot.pixelColor(c.Width / 2, c.Height - c.StageY), Bars, 0));
    }
}

// The screens' own hit tests (the thumbnail grid) work on the form's coordinates: every pixel
// drawn for a cell must report a position inside the cell's design bounds, and the pixels
// beside it a position outside them.
TEST_P(ScreenSizes, PressesReportTheDesignPositionOfThePixelUnderTheFinger)
{
    const ScreenCase& c = GetParam();
    Open(c.Width, c.Height);
    TImage cell(Form.get());
    cell.SetBounds(200, 10, 180, 120);
    cell.SetEnabled(false);
    std::vector<QPoint> releases;
    Form->OnMouseUp = [&](TMouseButton, int x, int y) { releases.emplace_back(x, y); };
    const QRect drawn = cell.Widget()->geometry().translated(Form->Widget()->mapTo(Form->Widget()->window(), QPoint()));

    for (QPoint p : {drawn.topLeft(), drawn.bottomRight(), drawn.center()})
        QTest::mouseClick(Window(), Qt::LeftButton, {}, p);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, drawn.topLeft() - QPoint(1, 1));
    QTest::mouseClick(Window(), Qt::LeftButton, {}, drawn.bottomRight() + QPoint(1, 1));

    ASSERT_EQ(releases.size(), 5u);
    const QRect bounds(200, 10, 180, 120);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(bounds.contains(releases[k]))
            << releases[k].x() << "," << releases[k].y();
    EXPECT_TRUE(releases[3].x() < 200 && releases[3].y() < 10) << releases[3].x() << "," << releases[3].y();
    EXPECT_TRUE(releases[4].x() >= 380 && releases[4].y() >= 130) << releases[4].x() << "," << releases[4].y();
    // The middle of the drawn cell is the middle of the design cell.
    EXPECT_NEAR(releases[2].x(), 290, 1);
    EXPECT_NEAR(releases[2].y(), 70, 1);
}

TEST_P(ScreenSizes, TouchLandsOnTheControlDrawnUnderIt)
{
    const ScreenCase& c = GetParam();
    Open(c.Width, c.Height);
    TImage left(Form.get()), right(Form.get());
    left.SetBounds(368, 280, 88, 86);
    right.SetBounds(456, 280, 88, 86);
    std::vector<std::string> presses;
    left.OnMouseDown = [&](TMouseButton, int x, int y) { presses.push_back("left " + std::to_string(x) + "," + std::to_string(y)); };
    right.OnMouseDown = [&](TMouseButton, int x, int y) { presses.push_back("right " + std::to_string(x) + "," + std::to_string(y)); };
    static QPointingDevice* screen = QTest::createTouchDevice();

    // The last screen pixel of the left key and the first of the right one.
    const int edge = c.StageX + int(std::lround(456 * c.Scale));
    const int y = Device(c, 0, 280 + 43).y();
    for (int x : {edge - 1, edge}) {
        QTest::touchEvent(Window(), screen).press(0, QPoint(x, y));
        QTest::touchEvent(Window(), screen).release(0, QPoint(x, y));
    }

    ASSERT_EQ(presses.size(), 2u);
    EXPECT_TRUE(presses[0].starts_with("left 8")) << presses[0]; // 87 or 88 scaled down
    EXPECT_EQ(presses[1].substr(0, 8), "right 0,") << presses[1];
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSizes,
                         ::testing::Values(ScreenCase{"Design1024x768", 1024, 768, 1.0, 0, 0},
                                           ScreenCase{"Wide1920x1080", 1920, 1080, 1.40625, 240, 0},
                                           ScreenCase{"Portrait1080x1920", 1080, 1920, 1.0546875, 0, 555},
                                           ScreenCase{"Square1280x1024", 1280, 1024, 1.25, 0, 32},
                                           ScreenCase{"Small800x600", 800, 600, 0.78125, 0, 0}),
                         [](const auto& c) { return std::string(c.param.Name); });

// --- sharp at the screen's pixels ------------------------------------------------------------

// True when the drawn part of a stripe picture at rect is still one-pixel black and white
// columns: a picture enlarged from a design-size decode has grey in it.
::testing::AssertionResult SharpStripes(const QImage& shot, QRect rect)
{
    int grey = 0, black = 0, white = 0;
    for (int y = rect.top() + 2; y < rect.bottom() - 2; ++y)
        for (int x = rect.left() + 2; x < rect.right() - 2; ++x) {
            const int v = qGray(shot.pixel(x, y));
            (v < 40 ? black : v > 215 ? white : grey) += 1;
        }
    if (grey == 0 && black > 100 && white > 100)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << grey << " grey, " << black << " black, " << white << " white pixels";
}

// A 180 x 120 cell is 253 x 169 screen pixels at 1920 x 1080: a picture of exactly that size
// must be drawn pixel for pixel, not shrunk to the design size and enlarged again.
TEST_F(ScaledScreen, PicturesAreDecodedAtTheScreensPixelsNotTheDesignSize)
{
    Open(1920, 1080);
    const std::string file = SavePng(Dir, "stripes.png", Stripes(253, 169));
    TImage box(Form.get());
    box.SetBounds(10, 10, 180, 120);
    box.SetProportional(true);
    box.SetCenter(true);
    box.Picture().LoadFromFile(file);
    TImage cell(Form.get());
    cell.SetBounds(200, 10, 180, 120);
    cell.SetProportional(true);
    cell.SetCenter(true);
    TThumbnails thumbnails;
    bool loaded = false;
    thumbnails.Load({{file, &cell}}, [&](std::size_t, bool ok) { return loaded = ok; });
    ASSERT_TRUE(loaded);

    const QImage shot = Shot();
    const QPoint stage = Form->Widget()->mapTo(Form->Widget()->window(), QPoint());
    EXPECT_TRUE(SharpStripes(shot, box.Widget()->geometry().translated(stage))) << "picture box";
    EXPECT_TRUE(SharpStripes(shot, cell.Widget()->geometry().translated(stage))) << "thumbnail";
    // The screens still see the design: the picture shrinks into the 180 x 120 box.
    EXPECT_EQ(cell.Picture().Width(), 180);
    EXPECT_EQ(box.Picture().Width(), 253);
}

// A picture smaller than its cell keeps its own size in the design; on a scaled screen it is
// as much larger or smaller as everything around it.
TEST_F(ScaledScreen, SmallPictureInACellIsScaledWithTheScreen)
{
    for (const ScreenCase& c : {ScreenCase{"Wide", 1920, 1080, 1.40625, 240, 0}, ScreenCase{"Small", 800, 600, 0.78125, 0, 0},
                                ScreenCase{"Design", 1024, 768, 1.0, 0, 0}}) {
        SCOPED_TRACE(c.Name);
        Open(c.Width, c.Height);
        const std::string file = SavePng(Dir, "small.png", Filled(90, 60, clRed));
        TImage cell(Form.get());
        cell.SetBounds(200, 10, 180, 120);
        cell.SetProportional(true);
        cell.SetCenter(true);
        TThumbnails thumbnails;
        thumbnails.Load({{file, &cell}}, [&](std::size_t, bool ok) { return ok; });

        const QImage shot = Shot();
        const int row = Device(c, 0, 70).y();
        int first = -1, last = -1;
        for (int x = 0; x < shot.width(); ++x)
            if (Near(shot.pixelColor(x, row), clRed)) {
                last = x;
                first = first < 0 ? x : first;
            }
        EXPECT_NEAR(last - first + 1, 90 * c.Scale, 1.0);
        EXPECT_NEAR((first + last) / 2.0, Device(c, 290, 0).x(), 1.5) << "centred in the cell";
        EXPECT_EQ(cell.Picture().Width(), 90);
        Form.reset();
    }
}

// The ink of a caption at 1920 x 1080 is the ink at 1024 x 768 times the scale: text is laid
// out anew at the larger size, neither left small nor cut at the label's edge.
TEST_F(ScaledScreen, TextIsDrawnAtTheScaledSize)
{
    auto inkWidth = [this](int width, int height) {
        Open(width, height, {TScreenScale::TMode::Auto, 1.0, clWhite});
        TLabel label(Form.get());
        label.SetFont({"Arial", 40, clBlack});
        label.SetCaption("Total 1234");
        label.SetBounds(100, 100, label.Width(), label.Height());
        const QImage shot = Shot();
        int left = shot.width(), right = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const int design = label.Width();
        Form.reset();
        return std::make_pair(right - left + 1, design);
    };
    const auto [atDesign, designWidth] = inkWidth(1024, 768);
    const auto [scaled, scaledDesignWidth] = inkWidth(1920, 1080);
    ASSERT_GT(atDesign, 100);
    EXPECT_NEAR(scaled, atDesign * 1.40625, atDesign * 0.04);
    EXPECT_EQ(scaledDesignWidth, designWidth) << "the label's design size does not depend on the screen";
}

// An error box over a scaled kiosk is laid out at the scaled size too, text and all.
TEST_F(ScaledScreen, MessageBoxIsDrawnAtTheScaledSize)
{
    auto boxSize = [this](int width, int height) {
        Open(width, height);
        QSize seen;
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                    seen = QSize(text->fontMetrics().height(), box->height());
                box->accept();
            }
        });
        const ModalGuard guard;
        ::testing::internal::CaptureStderr();
        Application->ShowException("Cannot decode picture \"IMG_0001.JPG\": the file is damaged");
        ::testing::internal::GetCapturedStderr();
        Form.reset();
        return seen;
    };
    // (line height of the text, height of the box)
    const QSize atDesign = boxSize(1024, 768);
    const QSize scaled = boxSize(1920, 1080);
    ASSERT_TRUE(atDesign.isValid() && scaled.isValid());
    EXPECT_NEAR(scaled.width(), atDesign.width() * 1.40625, atDesign.width() * 0.1)
        << scaled.width() << " against " << atDesign.width();
    EXPECT_GT(scaled.height(), atDesign.height() * 1.2) << scaled.height() << " against " << atDesign.height();
}

// --- the operator's settings ---------------------------------------------------------------

TEST_F(ScaledScreen, ScalingOffKeepsDesignPixelsAndTheFormsFillTheWindow)
{
    Open(1920, 1080, {TScreenScale::TMode::Off, 1.0, Bars});
    TPanel panel(Form.get());
    panel.SetBounds(0, 600, 1024, 153);
    panel.SetAlign(TAlign::alBottom);
    TImage key(Form.get());
    key.SetBounds(368, 280, 88, 86);

    EXPECT_EQ(Form->Width(), 1920);
    EXPECT_EQ(Form->Height(), 1080);
    EXPECT_EQ(panel.Top(), 1080 - 153);
    EXPECT_EQ(key.Widget()->geometry(), QRect(368, 280, 88, 86));
    EXPECT_EQ(Form->Widget()->mapTo(Form->Widget()->window(), QPoint()), QPoint(0, 0));
}

TEST_F(ScaledScreen, FixedFactorIsUsedCentredWhateverTheScreen)
{
    Open(1920, 1080, {TScreenScale::TMode::Fixed, 1.0, Bars});
    TImage key(Form.get());
    key.SetBounds(368, 280, 88, 86);
    EXPECT_EQ(Form->Height(), 768);
    EXPECT_EQ(Form->Widget()->mapTo(Form->Widget()->window(), QPoint()), QPoint(448, 156));
    EXPECT_EQ(key.Widget()->geometry(), QRect(368, 280, 88, 86));
    EXPECT_TRUE(Near(Shot().pixelColor(100, 540), Bars, 0));

    Application->SetScreenScale({TScreenScale::TMode::Fixed, 1.25, Bars});
    EXPECT_EQ(Form->Widget()->mapTo(Form->Widget()->window(), QPoint()), QPoint(320, 60));
    EXPECT_EQ(key.Widget()->geometry(), QRect(460, 350, 110, 108)) << "the controls follow a new factor";
    EXPECT_EQ(key.Left(), 368);
}

} // namespace

namespace {

// A fixed factor the screen cannot hold would cut the bottom panels and the keypad off.
TEST_F(ScaledScreen, FixedFactorTooLargeForTheScreenIsLoweredToTheFitWithAWarning)
{
    testing::internal::CaptureStderr();
    Open(1280, 1024, {TScreenScale::TMode::Fixed, 2.0, Bars});
    const std::string journal = testing::internal::GetCapturedStderr();
    TImage key(Form.get());
    key.SetBounds(368, 280, 88, 86);
    EXPECT_EQ(Form->Widget()->mapTo(Form->Widget()->window(), QPoint()), QPoint(0, 32));
    EXPECT_EQ(key.Widget()->geometry(), QRect(460, 350, 110, 108));
    EXPECT_NE(journal.find("[Screen][Scale] 2 is too large for the screen of 1280 x 1024: the kiosk is drawn at 1.25"),
              std::string::npos)
        << journal;
}

} // namespace
