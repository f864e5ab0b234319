#include "platform/toolkit/Application.h"

#include "platform/files/BoundedFiles.h"
#include "platform/system/Errors.h"
#include "platform/toolkit/Form.h"
#include "platform/system/Journal.h"
#include "platform/toolkit/Overlay.h"
#include "platform/toolkit/PaintTrace.h"
#include "platform/toolkit/qt/Kiosk.h"

#include <QApplication>
#include <QFont>
#include <QImageReader>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cmath>

TApplication* Application = nullptr;

double LargestFit(int Width, int Height)
{
    return std::min(double(Width) / TApplication::DesignWidth, double(Height) / TApplication::DesignHeight);
}

double FittedFactor(double Factor, int Width, int Height) { return std::min(Factor, LargestFit(Width, Height)); }

std::string ScaleCapText(double Factor, int Width, int Height)
{
    auto number = [](double x) {
        QString text = QString::number(x, 'g', 6);
        return text.toStdString();
    };
    return "[Screen][Scale] " + number(Factor) + " is too large for the screen of " + std::to_string(Width) + " x " +
           std::to_string(Height) + ": the kiosk is drawn at " + number(LargestFit(Width, Height)) +
           ", the largest factor that fits";
}

namespace {

// Pictures that would need more than this to decode are refused, so no file can exhaust memory.
constexpr int PictureAllocationLimitMb = 256;

double CurrentScale = 1.0;
QSize CurrentDesignArea(TApplication::DesignWidth, TApplication::DesignHeight);

// The kiosk window: plain bars around the stage, whose forms fill it.
class KioskWindow : public QWidget {
public:
    KioskWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setWindowTitle(QStringLiteral("kiosk"));
        setAutoFillBackground(true);
        StageWidget = new QWidget(this);
        StageWidget->setAutoFillBackground(true);
        StageWidget->setPalette(QPalette(Qt::white));
        Refit();
    }

    // Scale and stage for the window's size by the rules; every control follows.
    void Refit()
    {
        setPalette(QPalette(kiosk::ToQColor(Rules.Bars)));
        const QSize window = size();
        const QSize design(TApplication::DesignWidth, TApplication::DesignHeight);
        double scale = 1.0;
        if (Rules.Mode == TScreenScale::TMode::Fixed)
            scale = window.isEmpty() ? Rules.Factor : FittedFactor(Rules.Factor, window.width(), window.height());
        else if (Rules.Mode == TScreenScale::TMode::Auto && !window.isEmpty())
            scale = LargestFit(window.width(), window.height());
        if (scale != Rules.Factor && Rules.Mode == TScreenScale::TMode::Fixed)
            WarnOfCap(window);
        const bool scaleChanged = scale != CurrentScale;
        CurrentScale = scale;
        CurrentDesignArea = Rules.Mode == TScreenScale::TMode::Off ? window : design;
        const QSize stage(kiosk::ToDevice(CurrentDesignArea.width()), kiosk::ToDevice(CurrentDesignArea.height()));
        StageWidget->setGeometry(QRect(QPoint((window.width() - stage.width()) / 2, (window.height() - stage.height()) / 2), stage));
        for (TForm* form : kiosk::FormStack()) {
            if (scaleChanged)
                form->Rescale();
            form->SetBounds(0, 0, CurrentDesignArea.width(), CurrentDesignArea.height());
        }
        for (TOverlay* overlay : kiosk::Overlays()) {
            if (scaleChanged)
                overlay->Rescale();
            overlay->SetBounds(0, 0, CurrentDesignArea.width(), CurrentDesignArea.height());
        }
    }

    TScreenScale Rules;
    QWidget* StageWidget;

private:
    // Once for each screen size: the operator learns why the factor is not the one set.
    void WarnOfCap(QSize window)
    {
        if (!isVisible() || (window == WarnedSize && Rules.Factor == WarnedFactor))
            return;
        WarnedSize = window;
        WarnedFactor = Rules.Factor;
        WriteJournal("warning: " + ScaleCapText(Rules.Factor, window.width(), window.height()));
    }

    QSize WarnedSize;
    double WarnedFactor = 0;

protected:
    void resizeEvent(QResizeEvent*) override { Refit(); }
};

KioskWindow* TheWindow = nullptr;

// Sees every press at the window it arrives at, before any control does, and tells the
// application's OnTouch: a touch on a control that takes it counts as much as one beside it.
// While an overlay is shown the whole gesture on the kiosk window is the overlay's: the press
// that makes it go must not land on the form that comes back under the finger.
class TouchWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType())
            return false;
        const bool kioskWindow = TheWindow && watched == static_cast<QObject*>(TheWindow->windowHandle());
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Swallowing = kioskWindow && kiosk::OverlayShown();
            if (Application)
                Application->Dispatch(Application->OnTouch);
            return Swallowing;
        case QEvent::MouseMove:
            return Swallowing && kioskWindow;
        case QEvent::MouseButtonRelease: {
            const bool swallowed = Swallowing && kioskWindow;
            Swallowing = false;
            return swallowed;
        }
        default:
            return false;
        }
    }

private:
    bool Swallowing = false;
};
int HandlerDepth = 0;
bool BoxOpen = false;
bool LoopRunning = false;
// How often an open message about an outage looks whether it is over.
constexpr int OutageWatch = 250;
// The outage of the order root or a medium that has been told of already.
std::uint64_t ToldOutage = 0;

// The outage a file error belongs to, 0 for an error of its own.
std::uint64_t OutageOf(const std::exception& e)
{
    const bool fileError = dynamic_cast<const EFOpenError*>(&e) || dynamic_cast<const EFCreateError*>(&e);
    return fileError ? CurrentOutage() : 0;
}

// WebEngine's sandbox refuses to run as root; the flag is passed only then.
void AllowWebEngineAsRoot()
{
    if (::geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
}

// The configured faces resolve to their metric twins.
void SubstituteFonts()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
}

} // namespace

namespace kiosk {
QWidget* Window() { return TheWindow; }
QWidget* Stage() { return TheWindow ? TheWindow->StageWidget : nullptr; }
QSize DesignArea() { return CurrentDesignArea; }
double Scale() { return CurrentScale; }
int ToDevice(int Design) { return int(std::lround(Design * CurrentScale)); }

QRect ToDevice(const QRect& Design)
{
    const QPoint topLeft(ToDevice(Design.x()), ToDevice(Design.y()));
    const QPoint end(ToDevice(Design.x() + Design.width()), ToDevice(Design.y() + Design.height()));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

// The largest design position whose rounded screen position is not past the pixel: exactly
// the design positions of the control whose widget (placed by the same rounding) holds it.
int ToDesign(int Device) { return int(std::ceil((Device + 0.5) / CurrentScale)) - 1; }

QPoint ToDesign(QPoint Device) { return QPoint(ToDesign(Device.x()), ToDesign(Device.y())); }

QFont ScaledFont(QFont Font)
{
    if (Font.pixelSize() > 0)
        Font.setPixelSize(std::max(1, ToDevice(Font.pixelSize())));
    else
        Font.setPointSizeF(Font.pointSizeF() * CurrentScale);
    return Font;
}
bool InHandler() { return HandlerDepth > 0; }

void DispatchMouse(const TMouseEvent& handler, QMouseEvent* event)
{
    if (!handler)
        return;
    const QPoint p = ToDesign(event->position().toPoint());
    const TMouseButton button = ToButton(event->button());
    Application->Dispatch([&] { handler(button, p.x(), p.y()); });
}
} // namespace kiosk

struct TApplication::Impl {
    std::unique_ptr<QApplication> App;
    QSize FixedSize; // set by ResizeWindow
    std::unique_ptr<KioskWindow> Window;
    TouchWatch Touches;
};

TApplication::TApplication()
{
    static char name[] = "kiosk";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    Init(argc, argv);
}

TApplication::TApplication(int& argc, char** argv) { Init(argc, argv); }

void TApplication::Init(int& argc, char** argv)
{
    d = std::make_unique<Impl>();
    Application = this;
    AllowWebEngineAsRoot();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents);
    d->App = std::make_unique<QApplication>(argc, argv);
    d->App->installEventFilter(&d->Touches);
    TracePresses();
    QImageReader::setAllocationLimit(PictureAllocationLimitMb);
    SubstituteFonts();
    d->Window = std::make_unique<KioskWindow>();
    TheWindow = d->Window.get();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        d->Window->setGeometry(screen->geometry());
    d->Window->Refit();
}

TApplication::~TApplication()
{
    TheWindow = nullptr;
    d->Window.reset();
    d->App.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::ShowWindow()
{
    if (d->FixedSize.isValid()) {
        d->Window->show();
        return;
    }
    // Without a window manager the full-screen state is not applied: set the geometry too.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        d->Window->setGeometry(screen->geometry());
    d->Window->Refit();
    d->Window->showFullScreen();
}

void TApplication::ResizeWindow(int Width, int Height)
{
    d->FixedSize = QSize(Width, Height);
    d->Window->setGeometry(0, 0, Width, Height);
    d->Window->Refit();
}

void TApplication::SetScreenScale(const TScreenScale& Value)
{
    d->Window->Rules = Value;
    d->Window->Refit();
}

const TScreenScale& TApplication::ScreenScale() const { return d->Window->Rules; }

void TApplication::Run()
{
    ShowWindow();
    if (TForm* main = MainForm())
        main->Show();
    if (FTerminated)
        return;
    LoopRunning = true;
    d->App->exec();
    LoopRunning = false;
}

void TApplication::Terminate()
{
    FTerminated = true;
    QTimer::singleShot(0, d->App.get(), [this] {
        if (FTerminated)
            QCoreApplication::quit();
    });
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::Dispatch(std::function<void()> Handler)
{
    if (!Handler)
        return;
    bool failed = false;
    std::string message;
    std::uint64_t outage = 0;
    ++HandlerDepth;
    try {
        Handler();
    } catch (const std::exception& e) {
        failed = true;
        message = e.what();
        outage = OutageOf(e);
    } catch (...) {
        failed = true;
    }
    --HandlerDepth;
    if (failed && outage != 0)
        ShowOutage(message, outage);
    else if (failed)
        ShowException(message);
}

void TApplication::ShowOutage(const std::string& Message, std::uint64_t Outage)
{
    // Every refresh that meets the same outage would raise it again: it is told once.
    if (Outage == ToldOutage)
        return;
    ToldOutage = Outage;
    ShowException(Message, [Outage] { return CurrentOutage() != Outage; });
}

void TApplication::ShowException(const std::string& Message) { ShowException(Message, {}); }

void TApplication::ShowException(const std::string& Message, const std::function<bool()>& Over)
{
    WriteJournalError(Message);
    if (MessageHook) {
        MessageHook(Message);
        return;
    }
    if (BoxOpen)
        return;
    BoxOpen = true;
    // Outside the message loop (an error that ended start-up) no timer of the half-built
    // kiosk may tick while the box waits.
    const bool quiet = !LoopRunning;
    HandlerDepth += quiet;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("kiosk"), QString::fromStdString(Message),
                    QMessageBox::Ok, d->Window.get());
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setFont(kiosk::ScaledFont(box.font()));
    // A message about an outage goes by itself once the outage is over.
    QTimer watch;
    if (Over) {
        QObject::connect(&watch, &QTimer::timeout, &box, [&box, &Over] {
            if (Over())
                box.done(QMessageBox::Ok);
        });
        watch.start(OutageWatch);
    }
    box.exec();
    HandlerDepth -= quiet;
    BoxOpen = false;
}

TForm* TApplication::MainForm() const { return kiosk::MainFormRef(); }
TForm* TApplication::ActiveForm() const { return kiosk::ActiveFormRef(); }
std::vector<TForm*> TApplication::Forms() const { return kiosk::FormStack(); }
