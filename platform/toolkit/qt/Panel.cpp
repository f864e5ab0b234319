/*
 * Draws a panel in layers: the fill, then the bevel, then the centred caption, each from the
 * panel's fields at paint time. The setters therefore only store a value and ask for an update.
 * The panel is a container as well: a resize of its widget realigns its children.
 */
#include "platform/toolkit/Panel.h"

#include "platform/toolkit/qt/Kiosk.h"

#include <QPainter>

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(QWidget* parent) : QWidget(parent) {}

    // Set once the panel is built: events that come while it is being built find no owner.
    TPanel* Owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!Owner)
            return;
        QPainter p(this);
        p.fillRect(rect(), kiosk::ToQColor(Owner->FColor));
        if (Owner->FBevelOuter != TBevelCut::bvNone) {
            const bool raised = Owner->FBevelOuter == TBevelCut::bvRaised;
            const QColor light(Qt::white);
            const QColor dark(Qt::gray);
            const QRect r = rect().adjusted(0, 0, -1, -1);
            p.setPen(raised ? light : dark);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            // The second pair of lines is drawn over the first, so the bottom left and top right
            // corners, which both pairs touch, take this colour.
            p.setPen(raised ? dark : light);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        if (!Owner->FCaption.empty()) {
            p.setPen(Qt::black);
            p.setFont(kiosk::ScaledFont(font()));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(Owner->FCaption));
        }
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (Owner)
            Owner->Realign();
    }
    // A panel takes the presses that reach it, as every enabled control does.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    // An accepted event stops here. Qt would offer an ignored one to the parent widget, and so on
    // up to a form, which would run its own mouse handler for it.
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

TPanel::TPanel(TWinControl* Parent) : TWinControl(Parent, new PanelWidget(Parent->Widget()))
{
    static_cast<PanelWidget*>(Widget())->Owner = this;
    SetBounds(0, 0, 185, 41);
}

// The widget outlives this body, until the base destructor deletes it; without an owner it paints
// and realigns nothing.
TPanel::~TPanel() { static_cast<PanelWidget*>(Widget())->Owner = nullptr; }

void TPanel::SetColor(TColor Value)
{
    FColor = Value;
    Widget()->update();
}

void TPanel::SetCaption(const std::string& Text)
{
    FCaption = Text;
    Widget()->update();
}

void TPanel::SetBevelOuter(TBevelCut Value)
{
    FBevelOuter = Value;
    Widget()->update();
}
