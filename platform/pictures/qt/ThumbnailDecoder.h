#pragma once
// Decodes one picture file for a thumbnail cell, at the size it will be drawn: a picture
// larger than the cell shrinks to fit with its proportions kept, a smaller one keeps its
// size. The file is opened here and decoded in a decoder process; always the picture itself,
// never a preview embedded in it. Safe to call from any thread; the result is a QImage.
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <string>

class ThumbnailDecoder {
public:
    struct Options {
        std::string Root;                          // the medium's root; "" for a kiosk file
        const std::atomic<bool>* Cancelled = nullptr; // set: the decode stops soon after
    };

    // The picture of File (a kiosk path, the file system's bytes) as drawn in a cell of that
    // size; a null image when the file is missing, not a regular file reached without links
    // below Root, of an unknown extension, damaged, too large or cancelled. A picture that
    // does not decode gets a line in the journal.
    static QImage Decode(const std::string& File, QSize cell, const Options& options);
    // The same for a toolkit file name.
    static QImage Decode(const QString& file, QSize cell);
    // The size a Proportional, Centered box of size cell draws a picture of size picture.
    static QSize FitSize(QSize picture, QSize cell);
    // Applies an Exif orientation (1..8) to an image decoded as stored.
    static QImage Orient(QImage image, int orientation);
};
