#pragma once
// The idle warning: over whatever screen of the visit is shown, it asks whether the customer
// is still there and counts down the seconds until the visit ends. It is not a form: the
// screen under it keeps its state and its activation.
#include "platform/toolkit/Label.h"
#include "platform/toolkit/Overlay.h"
#include "platform/toolkit/Panel.h"

#include <cstdint>
#include <string>

class TIdleWarning {
public:
    // Reads the three texts ([Message] Idle1.1 to Idle3.1, Russian defaults); hidden.
    TIdleWarning();

    // Shows the warning with Seconds left on its countdown.
    void Show(std::int32_t Seconds);
    // The countdown line for Seconds left.
    void SetSeconds(std::int32_t Seconds);
    void Hide();
    bool Visible() const { return Overlay.Visible(); }

    TOverlay Overlay;
    TPanel Panel1{&Overlay};
    TLabel Label1{&Panel1}; // "Idle1.1": the question
    TLabel Label2{&Panel1}; // "Idle2.1": what a touch does
    TLabel Label3{&Panel1}; // "Idle3.1": the countdown, #Sec# standing for the seconds

private:
    // Puts the panel in the middle of the overlay.
    void PlacePanel();
    // Puts a label's text in the middle of the panel's width.
    void Centre(TLabel& Label);

    std::string Countdown;
};
