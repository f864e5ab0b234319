#pragma once
// The demo's memory card: photos of several sizes, formats and orientations in the folders a
// camera and a home computer make, plus files that are no photos or too small to print.
#include <QSize>
#include <QString>
#include <vector>

struct SamplePhoto {
    QString Path;      // relative to the card's root, "/" between folders
    QSize Size;        // as the photo stands upright
    bool ExifRotated;  // stored on its side with an orientation tag (EXIF, or HEIF's own) that turns it upright
};

class SampleCard {
public:
    // The photos of the card, in the order they are written.
    static std::vector<SamplePhoto> Photos();
    // Writes the whole card below root; raises std::runtime_error when a file cannot be written.
    void Write(const QString& root) const;

private:
    void WritePhoto(const QString& root, const SamplePhoto& photo, int number) const;
    void WriteOther(const QString& root) const;
    static void WriteFile(const QString& path, const QByteArray& bytes);
};
