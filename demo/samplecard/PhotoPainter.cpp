#include "PhotoPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>

QImage PhotoPainter::Paint(QSize size, int variant, const QString& caption) const
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(variant));
    qreal horizon = size.height() * (0.45 + random.bounded(0.25));
    Sky(image, variant, horizon);
    Hills(image, variant, horizon);
    Grain(image, variant);
    Caption(image, caption);
    return image;
}

void PhotoPainter::Sky(QImage& image, int variant, qreal horizon) const
{
    QRandomGenerator random(static_cast<quint32>(variant) * 7919u + 1u);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Daylight blues most of the time, now and then an evening sky.
    bool evening = random.bounded(4) == 0;
    QColor top = evening ? QColor::fromHsv(260 + random.bounded(30), 150, 120)
                         : QColor::fromHsv(200 + random.bounded(25), 170 + random.bounded(60), 200);
    QColor low = evening ? QColor::fromHsv(20 + random.bounded(20), 200, 250)
                         : QColor::fromHsv(195 + random.bounded(15), 60, 250);
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, top);
    sky.setColorAt(1, low);
    painter.fillRect(image.rect(), sky);

    qreal w = image.width(), r = image.height() * (0.05 + random.bounded(0.05));
    QPointF sun(w * (0.15 + random.bounded(0.7)), horizon * (0.25 + random.bounded(0.4)));
    QRadialGradient glow(sun, r * 3);
    glow.setColorAt(0, QColor(255, 250, 220, 230));
    glow.setColorAt(0.3, QColor(255, 230, 160, 120));
    glow.setColorAt(1, QColor(255, 230, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(sun, r * 3, r * 3);
    painter.setBrush(evening ? QColor(255, 180, 90) : QColor(255, 248, 215));
    painter.drawEllipse(sun, r, r);
    for (int i = 0; i < 4; ++i) {
        QPointF cloud(w * random.bounded(1.0), horizon * random.bounded(0.6));
        qreal cw = w * (0.08 + random.bounded(0.12));
        painter.setBrush(QColor(255, 255, 255, 150));
        for (int puff = 0; puff < 5; ++puff)
            painter.drawEllipse(cloud + QPointF(cw * (puff - 2) * 0.35, std::sin(puff) * cw * 0.08),
                                cw * 0.3, cw * 0.18);
    }
}

void PhotoPainter::Hills(QImage& image, int variant, qreal horizon) const
{
    QRandomGenerator random(static_cast<quint32>(variant) * 104729u + 3u);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal w = image.width(), h = image.height();
    int hue = 80 + random.bounded(60);
    for (int layer = 0; layer < 4; ++layer) {
        qreal base = horizon + (h - horizon) * layer * 0.22;
        qreal amplitude = h * (0.09 - layer * 0.015);
        qreal phase = random.bounded(6.28), wave = 1.5 + random.bounded(2.5);
        QPainterPath ridge(QPointF(0, h));
        for (int x = 0; x <= 64; ++x) {
            qreal t = x / 64.0;
            qreal y = base - amplitude * (std::sin(t * wave * 3.14 + phase) * 0.7 +
                                          std::sin(t * wave * 7.9 + phase * 2) * 0.3);
            ridge.lineTo(t * w, y);
        }
        ridge.lineTo(w, h);
        ridge.closeSubpath();
        QLinearGradient fill(0, base - amplitude, 0, h);
        int value = 110 + layer * 25;
        fill.setColorAt(0, QColor::fromHsv(layer == 0 ? 220 : hue, layer == 0 ? 50 : 140, value));
        fill.setColorAt(1, QColor::fromHsv(hue, 170, value / 2 + 20));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(ridge);
    }
    // A few fir trees in the foreground.
    int trees = 3 + random.bounded(6);
    for (int i = 0; i < trees; ++i) {
        qreal x = w * random.bounded(1.0), foot = h * (0.85 + random.bounded(0.12));
        qreal th = h * (0.12 + random.bounded(0.14)), tw = th * 0.35;
        painter.setBrush(QColor::fromHsv(120 + random.bounded(30), 160, 60 + random.bounded(40)));
        painter.drawPolygon(QPolygonF({QPointF(x, foot - th), QPointF(x - tw / 2, foot), QPointF(x + tw / 2, foot)}));
        painter.setBrush(QColor(90, 60, 40));
        painter.drawRect(QRectF(x - tw * 0.06, foot, tw * 0.12, th * 0.08));
    }
}

void PhotoPainter::Caption(QImage& image, const QString& caption) const
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    int shorter = std::min(image.width(), image.height());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(14, shorter / 10));
    font.setBold(true);
    painter.setFont(font);
    QRectF box = painter.boundingRect(QRectF(0, 0, image.width(), image.height()),
                                      Qt::AlignLeft | Qt::AlignTop, caption);
    qreal margin = shorter / 30.0;
    box.moveTo(margin, image.height() - box.height() - margin * 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRoundedRect(box.adjusted(-margin / 2, -margin / 3, margin / 2, margin / 3), margin / 2, margin / 2);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, caption);
}

void PhotoPainter::Grain(QImage& image, int variant) const
{
    // Sensor-like grain: it makes the files as large as real photos of their size.
    quint32 state = static_cast<quint32>(variant) * 2654435761u + 1u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            int d = static_cast<int>(state >> 28) - 8;
            QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                           std::clamp(qBlue(p) + d, 0, 255));
        }
    }
}
