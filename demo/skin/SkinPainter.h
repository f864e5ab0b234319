#pragma once
// Draws the demo kiosk's skin: one picture per [Image] key of the demo Config.ini.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <vector>

// One picture of the skin and a point of it that lies in a solid area of one colour, so a
// screenshot test can find the picture at its design position.
struct SkinPicture {
    QString FileName;
    QImage Image;
    QPoint Probe;
};

class SkinPainter {
public:
    // Every picture of the skin, drawn at the size of the box that shows it.
    std::vector<SkinPicture> DrawAll() const;

private:
    SkinPicture Keypad() const;
    SkinPicture Button(const QString& file, QSize size, QColor colour, const QString& caption,
                       int captionWidth = 0) const;
    SkinPicture FormatButton(const QString& format, QColor colour) const;
    SkinPicture Arrow(const QString& file, bool pointsRight) const;
    SkinPicture Check(const QString& file, bool chosen) const;
    SkinPicture BandTable(const QString& file, QSize size, QSize frame, QColor colour,
                          const QString& caption) const;
    SkinPicture ColumnTable(const QString& file, QSize size, QSize frame, QColor colour,
                            const QString& top, const QString& bottom, int split) const;
};
