/*
 * Keeps two rectangles for a control: the design bounds that callers read and set, and the screen
 * geometry of its Qt widget, which is derived from them. A change goes into the design bounds
 * first, PlaceWidget converts it, and then aligned children are laid out again. A parent holds a
 * plain list of its children, and both destructors clear the links between them, so parent and
 * child may go in either order.
 */
#include "platform/toolkit/Controls.h"

#include "platform/toolkit/qt/Kiosk.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

struct TControl::Impl {
    QPointer<QWidget> Widget;
    QRect Design; // the bounds the screens see; the widget has their screen rectangle
};

TControl::TControl(TWinControl* AParent, QWidget* AWidget, bool Windowed)
    : d(std::make_unique<Impl>()), FParent(AParent)
{
    d->Widget = AWidget;
    d->Design = AWidget->geometry();
    AWidget->setProperty("kioskWindowed", Windowed);
    if (!AParent)
        return;
    // Graphic controls (pictures, labels) paint on their parent, below every windowed child.
    if (!Windowed) {
        // The list is in creation order, so going under its first windowed sibling also goes under
        // those created later. With windowed A, picture P and windowed B, a new picture Q lands
        // above P and below A.
        for (TControl* sibling : AParent->FControls) {
            if (sibling->Widget()->property("kioskWindowed").toBool()) {
                AWidget->stackUnder(sibling->Widget());
                break;
            }
        }
    }
    AParent->FControls.push_back(this);
    AWidget->show();
}

TControl::~TControl()
{
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The QPointer is already null if the parent's widget took this one with it; the delete then
    // does nothing.
    delete d->Widget.data();
}

QWidget* TControl::Widget() const { return d->Widget.data(); }

int TControl::Left() const { return d->Design.x(); }
int TControl::Top() const { return d->Design.y(); }
int TControl::Width() const { return d->Design.width(); }
int TControl::Height() const { return d->Design.height(); }
void TControl::SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
void TControl::SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
void TControl::SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
void TControl::SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const QRect old = d->Design;
    d->Design = QRect(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
    // The design bounds must be stored by now: a resize event raised by this call realigns a
    // container from Width() and Height().
    PlaceWidget();
    // Scaled down, a new design size may round to the same screen size: no resize event comes.
    if (auto* container = dynamic_cast<TWinControl*>(this); container && old.size() != d->Design.size())
        container->Realign();
    if (FAlign != TAlign::alNone && FParent)
        FParent->Realign();
}

void TControl::PlaceWidget() { Widget()->setGeometry(kiosk::ToDevice(d->Design)); }

void TControl::Rescale()
{
    PlaceWidget();
    if (auto* container = dynamic_cast<TWinControl*>(this))
        for (TControl* child : container->FControls)
            child->Rescale();
    Widget()->update();
}

// Reads the control's own flag, so a control shown inside a hidden form still counts as visible.
bool TControl::Visible() const { return !Widget()->isHidden(); }
void TControl::SetVisible(bool Value) { Widget()->setVisible(Value); }
void TControl::Show() { SetVisible(true); }
void TControl::Hide() { SetVisible(false); }

bool TControl::Enabled() const { return !Widget()->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(bool Value) { Widget()->setEnabled(Value); }

TAlign TControl::Align() const { return FAlign; }

void TControl::SetAlign(TAlign Value)
{
    FAlign = Value;
    if (FParent)
        FParent->Realign();
}

void TControl::Repaint() { Widget()->repaint(); }

TWinControl::TWinControl(TWinControl* AParent, QWidget* AWidget) : TControl(AParent, AWidget, true) {}

TWinControl::~TWinControl()
{
    // Children that outlive their container lose it; their widgets go with the container's.
    for (TControl* child : FControls)
        child->FParent = nullptr;
    FControls.clear();
}

// Writes the children's design bounds directly, since SetBounds on an aligned child would call
// back here. In an 800 by 600 container a bottom child 40 high gets (0, 560, 800, 40) and a client
// child gets (0, 0, 800, 600): neither makes room for the other.
void TWinControl::Realign()
{
    const int w = Width();
    const int h = Height();
    for (TControl* child : FControls) {
        QRect& bounds = child->d->Design;
        const QSize old = bounds.size();
        if (child->Align() == TAlign::alBottom)
            bounds = QRect(0, h - bounds.height(), w, bounds.height());
        else if (child->Align() == TAlign::alClient)
            bounds = QRect(0, 0, w, h);
        else
            continue;
        child->PlaceWidget();
        if (auto* container = dynamic_cast<TWinControl*>(child); container && old != bounds.size())
            container->Realign();
    }
}
