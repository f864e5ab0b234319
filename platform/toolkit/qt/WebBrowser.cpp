#include "platform/toolkit/WebBrowser.h"

#include "platform/files/Paths.h"
#include "platform/toolkit/qt/Kiosk.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// True when OpenGL runs on a graphics processor rather than on a software rasteriser.
bool HardwareOpenGL()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return false;
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(text ? text : "").toLower();
    context.doneCurrent();
    return !renderer.isEmpty() && !renderer.contains("llvmpipe") && !renderer.contains("softpipe")
           && !renderer.contains("swrast") && !renderer.contains("software");
}

// Without a graphics processor the web view's OpenGL compositing runs on a software rasteriser
// at many times the cost of the plain software scene graph. Chosen before the first view, as the
// web engine reads it once; a backend set by the environment is left as it is.
void ChooseSceneGraph()
{
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && !HardwareOpenGL())
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)chosen;
}

QWebEngineView* MakeView(QWidget* parent)
{
    ChooseSceneGraph();
    auto* view = new QWebEngineView(parent);
    // The page is shown, never operated: no clicks, keys, focus, menus or scroll bars.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    return view;
}

QWebEngineView* View(const TControl& control) { return static_cast<QWebEngineView*>(control.Widget()); }

} // namespace

TWebBrowser::TWebBrowser(TWinControl* Parent) : TControl(Parent, MakeView(Parent->Widget()), true)
{
    auto* view = static_cast<QWebEngineView*>(Widget());
    // A page that loads keeps the zoom: the engine may reset it per site.
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view] { view->setZoomFactor(kiosk::Scale()); });
    PlaceWidget();
}

void TWebBrowser::PlaceWidget()
{
    TControl::PlaceWidget();
    auto* view = static_cast<QWebEngineView*>(Widget());
    if (view->zoomFactor() != kiosk::Scale())
        view->setZoomFactor(kiosk::Scale());
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::Navigate(const std::string& Path)
{
    FLocation = NativePath(Path);
    if (FPaused)
        return;
    FLoaded = FLocation;
    View(*this)->setUrl(QUrl::fromLocalFile(QString::fromStdString(FLocation)));
}

void TWebBrowser::Pause()
{
    if (FPaused)
        return;
    FPaused = true;
    // Only a page that is not shown may be frozen.
    View(*this)->hide();
    View(*this)->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void TWebBrowser::Resume()
{
    if (!FPaused)
        return;
    FPaused = false;
    View(*this)->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    if (FLoaded != FLocation)
        Navigate(FLocation);
    View(*this)->show();
}
