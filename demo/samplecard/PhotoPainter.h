#pragma once
// Paints landscape-like pictures that pass for holiday photos: sky, sun, hills, trees, grain,
// and a caption with the photo's number so each one can be told apart on screen.
#include <QImage>
#include <QString>

class PhotoPainter {
public:
    // A picture of the given size; the same variant always paints the same scene.
    QImage Paint(QSize size, int variant, const QString& caption) const;

private:
    void Sky(QImage& image, int variant, qreal horizon) const;
    void Hills(QImage& image, int variant, qreal horizon) const;
    void Caption(QImage& image, const QString& caption) const;
    void Grain(QImage& image, int variant) const;
};
