// The kiosk window model and the dispatcher: show, hide and activation events, where presses
// and touches go, errors raised in handlers, and the timers' rules.
#include "support/ModalGuard.h"
#include "support/OffscreenApplication.h"
#include "platform/system/Errors.h"
#include "platform/toolkit/Form.h"
#include "platform/toolkit/Overlay.h"

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class KioskWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartOffscreenApplication(true);
    }
    void SetUp() override
    {
        Application->MessageHook = [this](const std::string& m) { Messages.push_back(m); };
    }
    void TearDown() override { Application->MessageHook = nullptr; }

    // A form whose events are written to Log as "<name> <event>".
    std::unique_ptr<TForm> MakeForm(const std::string& name)
    {
        auto form = std::make_unique<TForm>(1024, 753);
        form->OnShow = [this, name] { Log.push_back(name + " show"); };
        form->OnHide = [this, name] { Log.push_back(name + " hide"); };
        form->OnActivate = [this, name] { Log.push_back(name + " activate"); };
        form->OnDeactivate = [this, name] { Log.push_back(name + " deactivate"); };
        return form;
    }

    static QPoint OnScreen(TControl& control, int x, int y)
    {
        return control.Widget()->mapTo(control.Widget()->window(), QPoint(x, y));
    }
    // Input goes in through the window system's door, as a real press does.
    static QWindow* Window(TControl& control) { return control.Widget()->window()->windowHandle(); }

    std::vector<std::string> Log;
    std::vector<std::string> Messages;
};

// --- show, hide and activation -------------------------------------------------------------

struct WindowCase {
    std::string Name;
    std::vector<std::string> Actions; // "show A", "hide B", ...
    std::vector<std::string> Events;  // the events of the last action
    std::string Active;               // the active form afterwards, "" for none
};

class WindowModel : public KioskWindow, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowModel, EventsOfTheLastAction)
{
    std::map<std::string, std::unique_ptr<TForm>> forms;
    for (const char* name : {"A", "B", "C"})
        forms[name] = MakeForm(name);
    const auto& actions = GetParam().Actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (i + 1 == actions.size())
            Log.clear();
        TForm& form = *forms.at(actions[i].substr(5));
        if (actions[i].starts_with("show"))
            form.Show();
        else
            form.Hide();
    }
    EXPECT_EQ(Log, GetParam().Events);
    std::string active;
    for (const auto& [name, form] : forms)
        if (form.get() == Application->ActiveForm()) {
            active = name;
            EXPECT_TRUE(form->Active());
        }
    EXPECT_EQ(active, GetParam().Active);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WindowModel,
    ::testing::Values(
        WindowCase{"FirstShowActivates", {"show A"}, {"A show", "A activate"}, "A"},
        WindowCase{"ShowOverAnother", {"show A", "show B"}, {"B show", "A deactivate", "B activate"}, "B"},
        WindowCase{"HidingTopActivatesTheOneBelow",
                   {"show A", "show B", "hide B"},
                   {"B hide", "B deactivate", "A activate"},
                   "A"},
        WindowCase{"ShowingVisibleFormBelowRaisesWithoutShowEvent",
                   {"show A", "show B", "show A"},
                   {"B deactivate", "A activate"},
                   "A"},
        WindowCase{"ShowingTopFormAgainSendsNothing", {"show A", "show A"}, {}, "A"},
        WindowCase{"HidingFormBelowKeepsTheActiveOne", {"show A", "show B", "hide A"}, {"A hide"}, "B"},
        WindowCase{"HidingHiddenFormSendsNothing", {"show A", "hide B"}, {}, "A"},
        WindowCase{"HidingLastFormLeavesNoActive", {"show A", "hide A"}, {"A hide", "A deactivate"}, ""},
        WindowCase{"HiddenFormShownAgainComesOnTop",
                   {"show A", "show B", "show C", "hide A", "show A"},
                   {"A show", "C deactivate", "A activate"},
                   "A"}),
    [](const auto& row) { return row.param.Name; });

TEST_F(KioskWindow, FormIsBuiltAtDesignSizeAndFillsTheWindowWhenShown)
{
    auto form = MakeForm("A");
    TPanel panel(form.get());
    panel.SetBounds(0, 600, 1024, 153);
    panel.SetAlign(TAlign::alBottom);
    EXPECT_EQ(form->Width(), 1024);
    EXPECT_EQ(form->Height(), 753);
    EXPECT_FALSE(form->Visible());

    form->Show();
    EXPECT_EQ(form->Height(), 768);
    EXPECT_EQ(panel.Top(), 768 - 153);
    EXPECT_EQ(panel.Width(), 1024);
}

// --- presses and touches ------------------------------------------------------------------

TEST_F(KioskWindow, PressOverDisabledImageReachesTheFormInFormCoordinates)
{
    auto form = MakeForm("A");
    form->Show();
    TImage cell(form.get());
    cell.SetBounds(100, 50, 40, 40);
    cell.SetEnabled(false);
    bool imageTouched = false;
    cell.OnMouseUp = [&](TMouseButton, int, int) { imageTouched = true; };
    std::vector<std::string> releases;
    form->OnMouseUp = [&](TMouseButton b, int x, int y) {
        releases.push_back(std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };

    QTest::mouseClick(Window(cell), Qt::LeftButton, {}, OnScreen(cell, 10, 12));
    QTest::mouseClick(Window(cell), Qt::RightButton, {}, OnScreen(cell, 1, 1));

    EXPECT_FALSE(imageTouched);
    EXPECT_EQ(releases, (std::vector<std::string>{"0 110,62", "1 101,51"}));
}

TEST_F(KioskWindow, EnabledImageTakesThePressInImageCoordinatesAndClicks)
{
    auto form = MakeForm("A");
    form->Show();
    TPanel panel(form.get());
    panel.SetBounds(0, 600, 1024, 153);
    TImage button(&panel);
    button.SetBounds(200, 30, 100, 80);
    std::vector<std::string> events;
    button.OnMouseDown = [&](TMouseButton, int x, int y) { events.push_back("down " + std::to_string(x) + "," + std::to_string(y)); };
    button.OnMouseUp = [&](TMouseButton, int, int) { events.push_back("up"); };
    button.OnClick = [&] { events.push_back("click"); };
    form->OnMouseUp = [&](TMouseButton, int, int) { events.push_back("form"); };

    QTest::mouseClick(Window(button), Qt::LeftButton, {}, OnScreen(button, 5, 7));

    EXPECT_EQ(events, (std::vector<std::string>{"down 5,7", "click", "up"}));
}

TEST_F(KioskWindow, TouchWorksAsAPress)
{
    auto form = MakeForm("A");
    form->Show();
    TImage keypad(form.get());
    keypad.SetBounds(368, 280, 265, 345);
    std::vector<std::string> presses;
    keypad.OnMouseDown = [&](TMouseButton b, int x, int y) {
        presses.push_back(std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    static QPointingDevice* screen = QTest::createTouchDevice();

    QTest::touchEvent(Window(keypad), screen).press(0, OnScreen(keypad, 20, 300));
    QTest::touchEvent(Window(keypad), screen).release(0, OnScreen(keypad, 20, 300));

    EXPECT_EQ(presses, (std::vector<std::string>{"0 20,300"}));
}

TEST_F(KioskWindow, DisabledFormTakesNoInput)
{
    auto below = MakeForm("A");
    below->Show();
    auto start = MakeForm("B");
    start->SetEnabled(false);
    start->Show();
    int presses = 0;
    start->OnMouseDown = [&](TMouseButton, int, int) { ++presses; };
    below->OnMouseDown = [&](TMouseButton, int, int) { ++presses; };

    QTest::mouseClick(Window(*start), Qt::LeftButton, {}, QPoint(500, 300));

    EXPECT_EQ(presses, 0);
}

TEST_F(KioskWindow, PanelStaysAbovePicturesCreatedAfterIt)
{
    auto form = MakeForm("A");
    form->Show();
    TPanel panel(form.get());
    panel.SetBounds(0, 600, 1024, 153);
    TImage hidden(form.get());
    hidden.SetBounds(10, 590, 100, 100);
    bool reached = false;
    hidden.OnMouseDown = [&](TMouseButton, int, int) { reached = true; };

    QTest::mouseClick(Window(hidden), Qt::LeftButton, {}, OnScreen(hidden, 50, 50));
    EXPECT_FALSE(reached);
    QTest::mouseClick(Window(hidden), Qt::LeftButton, {}, OnScreen(hidden, 50, 5));
    EXPECT_TRUE(reached);
}

// --- errors in handlers -------------------------------------------------------------------

TEST_F(KioskWindow, ErrorInHandlerIsShownOnceAndTheKioskGoesOn)
{
    auto form = MakeForm("A");
    form->Show();
    int releases = 0;
    form->OnMouseUp = [&](TMouseButton, int, int) {
        if (++releases == 1)
            throw EConvertError("'x' is not a valid integer value");
    };

    QTest::mouseClick(Window(*form), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(Window(*form), Qt::LeftButton, {}, QPoint(10, 10));

    EXPECT_EQ(releases, 2);
    EXPECT_EQ(Messages, (std::vector<std::string>{"'x' is not a valid integer value"}));
}

TEST_F(KioskWindow, ErrorWithoutMessageIsShownEmpty)
{
    Application->Dispatch([] { throw 42; });
    EXPECT_EQ(Messages, (std::vector<std::string>{""}));
}

TEST_F(KioskWindow, ErrorWhileTheBoxIsOpenGoesToStandardErrorOnly)
{
    Application->MessageHook = nullptr;
    int boxesSeen = -1;
    std::string firstText;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        firstText = box->text().toStdString();
        Application->ShowException("second");
        boxesSeen = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            boxesSeen += qobject_cast<QMessageBox*>(w) && w->isVisible();
        box->accept();
    });
    const ModalGuard guard;
    ::testing::internal::CaptureStderr();
    Application->Dispatch([] { throw Exception("first"); });
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(firstText, "first");
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_NE(err.find("first"), std::string::npos);
    EXPECT_NE(err.find("second"), std::string::npos);
}

// --- timers ---------------------------------------------------------------------------------

TEST_F(KioskWindow, TimerWithIntervalZeroNeverFires)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(0);
    timer.SetEnabled(true);
    QTest::qWait(60);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(timer.Running());

    timer.SetInterval(5);
    QTest::qWait(60);
    EXPECT_GT(ticks, 0);
}

TEST_F(KioskWindow, EnablingARunningTimerKeepsItsPhaseChangingTheIntervalRestartsIt)
{
    TTimer timer;
    timer.SetInterval(10000);
    QTest::qWait(300);
    const int before = timer.RemainingTime();
    EXPECT_LT(before, 9800);

    timer.SetEnabled(true);
    EXPECT_LE(timer.RemainingTime(), before);
    timer.SetInterval(10000);
    EXPECT_LE(timer.RemainingTime(), before);

    timer.SetInterval(20000);
    EXPECT_GT(timer.RemainingTime(), 19000);
    timer.SetEnabled(false);
    EXPECT_EQ(timer.RemainingTime(), -1);
}

TEST_F(KioskWindow, TimerTickNeverRunsInsideAHandler)
{
    TTimer timer;
    timer.SetInterval(5);
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1)
            QTest::qWait(60); // a nested loop, as a message box runs one
        --depth;
    };
    QTest::qWait(120);
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(deepest, 1);
}

TEST_F(KioskWindow, DisabledTimerStaysSilent)
{
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(5);
    timer.SetEnabled(false);
    QTest::qWait(40);
    EXPECT_EQ(ticks, 0);
    timer.Tick(); // what screen tests do
    EXPECT_EQ(ticks, 1);
}

// --- touches and the overlay -------------------------------------------------------------

class Touches : public KioskWindow {
protected:
    void SetUp() override
    {
        KioskWindow::SetUp();
        Application->OnTouch = [this] { ++TouchCount; };
    }
    void TearDown() override
    {
        Application->OnTouch = nullptr;
        KioskWindow::TearDown();
    }

    int TouchCount = 0;
};

TEST_F(Touches, EveryPressIsReportedOnceWhereverItLands)
{
    auto form = MakeForm("A");
    form->Show();
    TImage button(form.get());
    button.SetBounds(200, 30, 100, 80);
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    static QPointingDevice* screen = QTest::createTouchDevice();

    QTest::mouseClick(Window(button), Qt::LeftButton, {}, OnScreen(button, 5, 7));
    QTest::mouseClick(Window(*form), Qt::LeftButton, {}, QPoint(600, 500));
    QTest::touchEvent(Window(button), screen).press(0, OnScreen(button, 5, 7));
    QTest::touchEvent(Window(button), screen).release(0, OnScreen(button, 5, 7));

    EXPECT_EQ(TouchCount, 3);
    EXPECT_EQ(clicks, 2) << "the control under the press still takes it";
}

// The touch that takes an overlay away must not also press what comes back under the finger.
TEST_F(Touches, AGestureBegunOnTheOverlayReachesNoFormAndMovesNoActivation)
{
    auto form = MakeForm("A");
    form->Show();
    std::vector<std::string> presses;
    form->OnMouseDown = [&](TMouseButton, int, int) { presses.push_back("down"); };
    form->OnMouseUp = [&](TMouseButton, int, int) { presses.push_back("up"); };
    TOverlay overlay;
    Application->OnTouch = [&] {
        ++TouchCount;
        overlay.Hide();
    };
    Log.clear();

    overlay.Show();
    EXPECT_TRUE(form->Active());
    QTest::mouseClick(Window(*form), Qt::LeftButton, {}, QPoint(500, 400));
    EXPECT_FALSE(overlay.Visible());
    EXPECT_TRUE(presses.empty());
    QTest::mouseClick(Window(*form), Qt::LeftButton, {}, QPoint(500, 400));

    EXPECT_EQ(TouchCount, 2);
    EXPECT_EQ(presses, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(Log.empty()) << Log.front();
}

TEST_F(Touches, TheOverlayStaysAboveAFormShownAfterIt)
{
    auto below = MakeForm("A");
    below->Show();
    TOverlay overlay;
    overlay.Show();
    auto above = MakeForm("B");
    above->Show();
    const QPoint centre = overlay.Widget()->geometry().center();
    EXPECT_EQ(overlay.Widget()->parentWidget()->childAt(centre), overlay.Widget());
    EXPECT_TRUE(above->Active());
}

// --- texts ----------------------------------------------------------------------------------

TEST_F(KioskWindow, ConfiguredFacesResolveToTheirMetricTwins)
{
    QFont arial(QStringLiteral("Arial"));
    QFont tahoma(QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(arial).family().toStdString(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(tahoma).family().toStdString(), "DejaVu Sans");
}

TEST_F(KioskWindow, LabelSizesItselfToItsCyrillicCaptionAndDrawsIt)
{
    auto form = MakeForm("A");
    form->SetColor(clWhite);
    form->Show();
    TLabel label(form.get());
    label.SetFont(TFont{"Arial", 19, clMaroon});
    label.SetCaption("Страница");
    const int narrow = label.Width();
    label.SetCaption("Страница             из");
    EXPECT_GT(label.Width(), narrow + 50); // the blanks are kept
    EXPECT_GE(label.Height(), 19);

    const QImage shot = label.Widget()->grab().toImage();
    int maroon = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            maroon += QColor(shot.pixel(x, y)).red() > 100 && QColor(shot.pixel(x, y)).green() < 60;
    EXPECT_GT(maroon, 20);
}

} // namespace
