#pragma once
// A panel over the whole kiosk, above every form but outside their stack: showing or hiding it
// changes no form's activation, so the screen under it stays exactly as it was. While it is
// shown the forms under it are dimmed and take no touch: a gesture that begins while it is
// shown is the overlay's to its end, even when the overlay goes at its first press.
#include "platform/toolkit/Controls.h"

class TOverlay : public TWinControl {
public:
    // Hidden, over the design area of the kiosk window.
    TOverlay();
    ~TOverlay() override;

    // Shows the overlay on top of every form.
    void Show() override;
    void SetVisible(bool Value) override;
};
