#pragma once
// A photo's content: light across the frame, sensor-like grain on every pixel and soft
// shapes, so that a codec works as hard as on a real photo; the same variant paints the same
// scene. No pixel has the poison colour.
#include <QImage>

class Scene {
public:
    static QImage Paint(QSize size, int variant);
};
