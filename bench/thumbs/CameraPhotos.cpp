#include "CameraPhotos.h"

#include "support/CameraJpeg.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>

namespace {

// Smooth light across the frame, sensor-like noise on every pixel, then shapes: JPEG
// has to work as hard as on a real photo, unlike on flat colour.
QImage Scene(int variant, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    std::uint32_t noise = 2463534242u + std::uint32_t(variant) * 7919u;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        double wave = 40.0 * std::sin(y * 0.004 + variant);
        for (int x = 0; x < w; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            int grain = int(noise % 33) - 16;
            int r = 60 + 150 * x / w + int(wave) + grain;
            int g = 40 + 170 * y / h + grain;
            int b = 90 + int(60.0 * std::sin((x + y) * 0.002 + variant)) + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    QRandomGenerator dice{quint32(variant)};
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        QColor c(dice.bounded(256), dice.bounded(256), dice.bounded(256), 90 + dice.bounded(120));
        QRadialGradient light(dice.bounded(w), dice.bounded(h), 100 + dice.bounded(600));
        light.setColorAt(0, c);
        light.setColorAt(1, c.darker(250));
        p.setBrush(light);
        p.setPen(QPen(c.lighter(), 1 + dice.bounded(8)));
        QRect box(dice.bounded(w), dice.bounded(h), 50 + dice.bounded(900), 50 + dice.bounded(700));
        if (i % 3)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, 30, 30);
    }
    return image;
}

} // namespace

void CameraPhotos::Make(const QString& file, int variant, QSize size, QSize thumbnail)
{
    QByteArray bytes = CameraJpeg::Make(Scene(variant, size), 1, thumbnail, 90);
    QFile out(file + ".part");
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush()) {
        out.close();
        QFile::remove(file);
        out.rename(file);
    }
}

QStringList CameraPhotos::Ensure(const QString& folder, int count, QSize size, QSize thumbnail)
{
    QDir().mkpath(folder);
    QStringList files;
    QList<int> missing;
    for (int k = 0; k < count; ++k) {
        files << QDir(folder).filePath(QString("photo%1.jpg").arg(k + 1, 2, 10, QChar('0')));
        if (!QFile::exists(files.last()))
            missing << k;
    }
    QtConcurrent::blockingMap(missing, [&](int k) { Make(files[k], k + 1, size, thumbnail); });
    return files;
}
