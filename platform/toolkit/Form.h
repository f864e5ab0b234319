#pragma once
// A kiosk form: one full-screen page of the kiosk window, built at its design client size.
// Show raises it to the top; the topmost visible form is the active one.
#include "platform/toolkit/Application.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Image.h"
#include "platform/toolkit/Label.h"
#include "platform/toolkit/Panel.h"
#include "platform/toolkit/Timer.h"

class TForm : public TWinControl {
public:
    // A hidden form of the given client size, stacked on top of the forms made before it.
    TForm(int ClientWidth, int ClientHeight);
    ~TForm() override;

    // Makes the form visible (OnShow only if it was hidden) and raises it to the top.
    void Show() override;
    // Makes the form invisible (OnHide only if it was visible).
    void Hide() override;
    void SetVisible(bool Value) override;
    // Brings a visible form to the top without a show event.
    void BringToFront();
    // Repaints the whole form at once.
    void Refresh();

    // Background colour wherever no control covers the form.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // True while the form is the topmost visible form.
    bool Active() const;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Presses and releases that no enabled control took, in form coordinates.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

private:
    TColor FColor = clBtnFace;
};
