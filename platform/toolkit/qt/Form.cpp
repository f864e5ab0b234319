/*
 * Keeps the forms in one stack, bottom to top, in step with the stacking of their widgets, and
 * takes the topmost visible one as active. Show, BringToFront and Hide change the stack or the
 * visibility first and then call UpdateActiveForm, which tells the forms that lost and gained the
 * place. The widget of a form passes its paint, resize and mouse events on to the form.
 */
#include "platform/toolkit/Form.h"

#include "platform/toolkit/qt/Kiosk.h"

#include <QPainter>

#include <algorithm>

namespace {

class FormWidget : public QWidget {
public:
    explicit FormWidget(QWidget* parent) : QWidget(parent) {}

    // Set once the form is built: events that come while it is being built find no owner.
    TForm* Owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (Owner)
            QPainter(this).fillRect(rect(), kiosk::ToQColor(Owner->Color()));
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (Owner)
            Owner->Realign();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (Owner)
            kiosk::DispatchMouse(Owner->OnMouseDown, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (Owner)
            kiosk::DispatchMouse(Owner->OnMouseUp, e);
    }
};

TForm* TopVisible()
{
    auto& stack = kiosk::FormStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->Visible())
            return *it;
    return nullptr;
}

} // namespace

namespace kiosk {

std::vector<TForm*>& FormStack()
{
    static std::vector<TForm*> stack;
    return stack;
}

TForm*& MainFormRef()
{
    static TForm* main = nullptr;
    return main;
}

TForm*& ActiveFormRef()
{
    static TForm* active = nullptr;
    return active;
}

void UpdateActiveForm()
{
    TForm* top = TopVisible();
    TForm* old = ActiveFormRef();
    if (top == old)
        return;
    // Stored before a handler runs, so a handler that shows or hides forms compares with the new
    // state. Hiding B above a visible A sends OnDeactivate to B, then OnActivate to A.
    ActiveFormRef() = top;
    if (old)
        Application->Dispatch(old->OnDeactivate);
    // A deactivate handler may itself have moved the forms; then that move has told them.
    if (top && ActiveFormRef() == top)
        Application->Dispatch(top->OnActivate);
}

} // namespace kiosk

TForm::TForm(int ClientWidth, int ClientHeight) : TWinControl(nullptr, new FormWidget(kiosk::Stage()))
{
    static_cast<FormWidget*>(Widget())->Owner = this;
    Widget()->hide();
    SetBounds(0, 0, ClientWidth, ClientHeight);
    Widget()->raise();
    kiosk::FormStack().push_back(this);
    if (!kiosk::MainFormRef())
        kiosk::MainFormRef() = this;
}

TForm::~TForm()
{
    // The widget lives until the base destructor deletes it; events in between must not reach a
    // half-destroyed form.
    static_cast<FormWidget*>(Widget())->Owner = nullptr;
    auto& stack = kiosk::FormStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (kiosk::MainFormRef() == this)
        kiosk::MainFormRef() = nullptr;
    // Otherwise the next UpdateActiveForm would dispatch OnDeactivate of a form that is gone.
    if (kiosk::ActiveFormRef() == this)
        kiosk::ActiveFormRef() = nullptr;
}

// OnShow runs when the form is visible but before it is made active. A form that is already
// visible is only brought to the front, without OnShow.
void TForm::Show()
{
    if (!Visible()) {
        SetBounds(0, 0, kiosk::DesignArea().width(), kiosk::DesignArea().height());
        Widget()->show();
        Application->Dispatch(OnShow);
    }
    BringToFront();
}

void TForm::BringToFront()
{
    auto& stack = kiosk::FormStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    stack.push_back(this);
    Widget()->raise();
    // The raise above has put the form over any shown overlay too, so those go back on top.
    kiosk::RaiseOverlays();
    kiosk::UpdateActiveForm();
}

void TForm::Hide()
{
    if (!Visible())
        return;
    // The form keeps its place in the stack; TopVisible passes over it while it is hidden.
    Widget()->hide();
    Application->Dispatch(OnHide);
    kiosk::UpdateActiveForm();
}

void TForm::SetVisible(bool Value)
{
    if (Value)
        Show();
    else
        Hide();
}

void TForm::Refresh() { Repaint(); }

void TForm::SetColor(TColor Value)
{
    FColor = Value;
    Widget()->update();
}

bool TForm::Active() const { return kiosk::ActiveFormRef() == this; }
