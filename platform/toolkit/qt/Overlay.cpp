/*
 * Lays a half-dark sheet over the whole stage, above the forms, and lists the overlays so that a
 * form coming to the front can have the shown ones raised again. Showing or hiding an overlay
 * leaves the form stack and the active form as they are.
 */
#include "platform/toolkit/Overlay.h"

#include "platform/toolkit/qt/Kiosk.h"

#include <QPainter>

#include <algorithm>

namespace {

// Half-dark, so that the customer still sees the screen the touch will bring back.
const QColor Dimmed(0, 0, 0, 128);

class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Dimmed); }
    void resizeEvent(QResizeEvent*) override
    {
        if (Owner)
            Owner->Realign();
    }

public:
    TOverlay* Owner = nullptr;
};

} // namespace

namespace kiosk {

std::vector<TOverlay*>& Overlays()
{
    static std::vector<TOverlay*> overlays;
    return overlays;
}

bool OverlayShown()
{
    return std::any_of(Overlays().begin(), Overlays().end(), [](TOverlay* o) { return o->Visible(); });
}

// Goes in creation order, so of several shown overlays the last created ends on top.
void RaiseOverlays()
{
    for (TOverlay* overlay : Overlays())
        if (overlay->Visible())
            overlay->Widget()->raise();
}

} // namespace kiosk

TOverlay::TOverlay() : TWinControl(nullptr, new OverlayWidget(kiosk::Stage()))
{
    static_cast<OverlayWidget*>(Widget())->Owner = this;
    Widget()->hide();
    SetBounds(0, 0, kiosk::DesignArea().width(), kiosk::DesignArea().height());
    kiosk::Overlays().push_back(this);
}

TOverlay::~TOverlay()
{
    // The base destructor deletes the widget later; a resize event before that must find no owner.
    static_cast<OverlayWidget*>(Widget())->Owner = nullptr;
    auto& overlays = kiosk::Overlays();
    overlays.erase(std::remove(overlays.begin(), overlays.end(), this), overlays.end());
}

void TOverlay::Show() { SetVisible(true); }

void TOverlay::SetVisible(bool Value)
{
    if (Value) {
        // Taken anew at each showing, so the overlay covers the design area as it is now.
        SetBounds(0, 0, kiosk::DesignArea().width(), kiosk::DesignArea().height());
        Widget()->show();
        Widget()->raise();
    } else {
        Widget()->hide();
    }
}
