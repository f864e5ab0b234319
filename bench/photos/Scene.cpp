/*
 * Paints a synthetic photo that depends only on its size and variant. Light fills every pixel of
 * the fresh image with gradients and grain, Shapes draws translucent figures over it, and
 * LiftGreen then raises low green values, so it has to run last. The passes work in place on one
 * 32-bit image, whose scan lines are read as QRgb.
 */
#include "Scene.h"

#include "Poison.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace {

void Light(QImage& image, int variant)
{
    const int w = image.width(), h = image.height();
    // The xorshift state runs on from row to row, so the result depends on visiting the pixels in
    // this order.
    std::uint32_t noise = 2463534242u + std::uint32_t(variant) * 7919u;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double wave = 40.0 * std::sin(y * 0.004 + variant);
        for (int x = 0; x < w; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // From -9 to 9, added equally to all three channels, so the grain changes brightness
            // rather than hue.
            const int grain = int(noise % 19) - 9;
            const int r = 60 + 150 * x / w + int(wave) + grain;
            // The top row can fall to 40 - 9 = 31, below the green floor, even before any shape is
            // drawn.
            const int g = 40 + 170 * y / h + grain;
            const int b = 90 + int(60.0 * std::sin((x + y) * 0.002 + variant)) + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
}

void Shapes(QImage& image, int variant)
{
    const int w = image.width(), h = image.height();
    // Each draw advances the generator, so adding or removing one changes every later shape of the
    // variant.
    QRandomGenerator dice{quint32(variant)};
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        const QColor c(dice.bounded(256), dice.bounded(256), dice.bounded(256), 90 + dice.bounded(120));
        QRadialGradient light(dice.bounded(w), dice.bounded(h), 100 + dice.bounded(600));
        light.setColorAt(0, c);
        light.setColorAt(1, c.darker(250));
        p.setBrush(light);
        p.setPen(QPen(c.lighter(), 1 + dice.bounded(8)));
        const QRect box(dice.bounded(w), dice.bounded(h), 50 + dice.bounded(w / 6), 50 + dice.bounded(h / 6));
        if (i % 3)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, 30, 30);
    }
}

// Keeps every pixel clear of the poison colour.
void LiftGreen(QImage& image)
{
    // Poison::Is wants green below 24; a floor of 48 leaves room for the shift a lossy codec adds.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(line[x]) < Poison::PhotoGreenFloor)
                line[x] = qRgb(qRed(line[x]), Poison::PhotoGreenFloor, qBlue(line[x]));
    }
}

} // namespace

QImage Scene::Paint(QSize size, int variant)
{
    QImage image(size, QImage::Format_RGB32);
    Light(image, variant);
    Shapes(image, variant);
    LiftGreen(image);
    return image;
}
