#pragma once
// Shared inside the toolkit layer: the kiosk window, the form stack, the dispatcher's state
// and the small conversions between kiosk and toolkit values.
#include "platform/toolkit/Controls.h"

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QRect>
#include <QWidget>

#include <vector>

class TForm;
class TOverlay;

namespace kiosk {

// The one top-level window: the bars, and the stage in its middle.
QWidget* Window();
// The stage: the design-size area, drawn at the screen's scale, that holds the forms.
QWidget* Stage();
// The size of the stage in design coordinates: what a shown form fills.
QSize DesignArea();

// Screen pixels per design pixel; 1 at the design screen size or with scaling off.
double Scale();
// A design length or position in screen pixels.
int ToDevice(int Design);
// A rectangle in design coordinates on the screen: its edges are rounded, so rectangles that
// touch in the design touch on the screen.
QRect ToDevice(const QRect& Design);
// The design position of the screen pixel at Device: inside a control's design bounds exactly
// when the pixel is one of those drawn for the control.
QPoint ToDesign(QPoint Device);
// The font drawn at the screen's scale.
QFont ScaledFont(QFont Font);
// The forms from the bottom of the stack to its top.
std::vector<TForm*>& FormStack();
// The first form created, and the topmost visible one.
TForm*& MainFormRef();
TForm*& ActiveFormRef();
// The overlays, shown or not; true while one is shown; puts the shown ones above every form.
std::vector<TOverlay*>& Overlays();
bool OverlayShown();
void RaiseOverlays();
// Recomputes the active form and sends deactivate to the old one, activate to the new one.
void UpdateActiveForm();
// True while a handler runs; a timer tick that comes then (from a nested loop) is skipped.
bool InHandler();

inline QColor ToQColor(TColor c)
{
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

inline TMouseButton ToButton(Qt::MouseButton b)
{
    if (b == Qt::RightButton)
        return TMouseButton::mbRight;
    if (b == Qt::MiddleButton)
        return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

// Runs a mouse handler through the dispatcher with the event's position in the widget.
void DispatchMouse(const TMouseEvent& handler, QMouseEvent* event);

} // namespace kiosk
