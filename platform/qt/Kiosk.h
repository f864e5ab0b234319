#pragma once
// Shared inside the toolkit layer: the kiosk window, the form stack, the dispatcher's state
// and the small conversions between kiosk and toolkit values.
#include "platform/Controls.h"

#include <QColor>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

class TForm;

namespace kiosk {

// The one top-level window that holds the forms.
QWidget* Window();
// The forms from the bottom of the stack to its top.
std::vector<TForm*>& FormStack();
// The first form created, and the topmost visible one.
TForm*& MainFormRef();
TForm*& ActiveFormRef();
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
