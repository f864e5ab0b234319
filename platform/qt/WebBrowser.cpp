#include "platform/WebBrowser.h"

#include "platform/Paths.h"
#include "platform/qt/Kiosk.h"

#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QWebEngineView* MakeView(QWidget* parent)
{
    auto* view = new QWebEngineView(parent);
    // The page is shown, never operated: no clicks, keys, focus, menus or scroll bars.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    return view;
}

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
    static_cast<QWebEngineView*>(Widget())->setUrl(QUrl::fromLocalFile(QString::fromStdString(FLocation)));
}
