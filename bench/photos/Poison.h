#pragma once
// The colour of every embedded preview the card photos carry and of no photo itself (the
// photos keep their green channel above PhotoGreenFloor): a screen that shows it shows a
// preview, not the photo.
#include <QColor>
#include <QImage>

namespace Poison {

inline const QColor Colour(255, 0, 255);
constexpr int PhotoGreenFloor = 48;

// Close to the poison colour after a lossy round trip and a scaled draw.
inline bool Is(QColor c) { return c.red() > 200 && c.blue() > 200 && c.green() < 24; }

// Pixels of the poison colour within the rectangle.
inline int Count(const QImage& shot, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Is(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace Poison
