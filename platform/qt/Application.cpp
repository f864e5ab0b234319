#include "platform/Application.h"

#include "platform/Forms.h"
#include "platform/qt/Kiosk.h"

#include <QApplication>
#include <QFont>
#include <QImageReader>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <iostream>

TApplication* Application = nullptr;

namespace {

// Pictures that would need more than this to decode are refused, so no file can exhaust memory.
constexpr int PictureAllocationLimitMb = 256;

// The kiosk window: every form is a child that fills it.
class KioskWindow : public QWidget {
public:
    KioskWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setWindowTitle(QStringLiteral("kiosk"));
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        for (TForm* form : kiosk::FormStack())
            form->SetBounds(0, 0, event->size().width(), event->size().height());
    }
};

KioskWindow* TheWindow = nullptr;
int HandlerDepth = 0;
bool BoxOpen = false;
bool LoopRunning = false;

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
bool InHandler() { return HandlerDepth > 0; }

void DispatchMouse(const TMouseEvent& handler, QMouseEvent* event)
{
    if (!handler)
        return;
    const QPoint p = event->position().toPoint();
    const TMouseButton button = ToButton(event->button());
    Application->Dispatch([&] { handler(button, p.x(), p.y()); });
}
} // namespace kiosk

struct TApplication::Impl {
    std::unique_ptr<QApplication> App;
    QSize FixedSize; // set by ResizeWindow
    std::unique_ptr<KioskWindow> Window;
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
    QImageReader::setAllocationLimit(PictureAllocationLimitMb);
    SubstituteFonts();
    d->Window = std::make_unique<KioskWindow>();
    TheWindow = d->Window.get();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        d->Window->setGeometry(screen->geometry());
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
    d->Window->showFullScreen();
}

void TApplication::ResizeWindow(int Width, int Height)
{
    d->FixedSize = QSize(Width, Height);
    d->Window->setGeometry(0, 0, Width, Height);
}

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
    ++HandlerDepth;
    try {
        Handler();
    } catch (const std::exception& e) {
        failed = true;
        message = e.what();
    } catch (...) {
        failed = true;
    }
    --HandlerDepth;
    if (failed)
        ShowException(message);
}

void TApplication::ShowException(const std::string& Message)
{
    std::cerr << "kiosk: " << Message << std::endl;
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
    box.exec();
    HandlerDepth -= quiet;
    BoxOpen = false;
}

TForm* TApplication::MainForm() const { return kiosk::MainFormRef(); }
TForm* TApplication::ActiveForm() const { return kiosk::ActiveFormRef(); }
std::vector<TForm*> TApplication::Forms() const { return kiosk::FormStack(); }
