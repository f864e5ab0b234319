#include "platform/Controls.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

struct TControl::Impl {
    QPointer<QWidget> Widget;
};

TControl::TControl(TWinControl* AParent, QWidget* AWidget, bool Windowed)
    : d(std::make_unique<Impl>()), FParent(AParent)
{
    d->Widget = AWidget;
    AWidget->setProperty("kioskWindowed", Windowed);
    if (!AParent)
        return;
    // Graphic controls (pictures, labels) paint on their parent, below every windowed child.
    if (!Windowed) {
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
    delete d->Widget.data();
}

QWidget* TControl::Widget() const { return d->Widget.data(); }

int TControl::Left() const { return Widget()->x(); }
int TControl::Top() const { return Widget()->y(); }
int TControl::Width() const { return Widget()->width(); }
int TControl::Height() const { return Widget()->height(); }
void TControl::SetLeft(int Value) { SetBounds(Value, Top(), Width(), Height()); }
void TControl::SetTop(int Value) { SetBounds(Left(), Value, Width(), Height()); }
void TControl::SetWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
void TControl::SetHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    Widget()->setGeometry(ALeft, ATop, std::max(AWidth, 0), std::max(AHeight, 0));
    if (FAlign != TAlign::alNone && FParent)
        FParent->Realign();
}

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

void TWinControl::Realign()
{
    const int w = Width();
    const int h = Height();
    for (TControl* child : FControls) {
        QWidget* cw = child->Widget();
        if (child->Align() == TAlign::alBottom)
            cw->setGeometry(0, h - cw->height(), w, cw->height());
        else if (child->Align() == TAlign::alClient)
            cw->setGeometry(0, 0, w, h);
    }
}
