#pragma once
// Small pictures the thumbnail tests make themselves.
#include <QColor>
#include <QImage>
#include <QPainter>

namespace TestPictures {

// Four coloured quadrants, so any turn or mirror shows in the corners.
inline QImage Quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// The dominant primary of a pixel, robust against JPEG's colour shifts.
inline char Colour(QRgb rgb)
{
    int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    if (r > 160 && g > 160 && b < 100) return 'Y';
    if (r > 160 && g < 100 && b < 100) return 'R';
    if (g > 160 && r < 100 && b < 100) return 'G';
    if (b > 160 && r < 100 && g < 100) return 'B';
    return '?';
}

// The colours of the four corners: top-left, top-right, bottom-left, bottom-right.
inline std::string Corners(const QImage& image)
{
    int w = image.width(), h = image.height(), dx = w / 8, dy = h / 8;
    return {Colour(image.pixel(dx, dy)), Colour(image.pixel(w - 1 - dx, dy)),
            Colour(image.pixel(dx, h - 1 - dy)), Colour(image.pixel(w - 1 - dx, h - 1 - dy))};
}

} // namespace TestPictures
