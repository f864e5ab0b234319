#pragma once
// The card-like photos every benchmark (and any system test that needs real-sized photos)
// uses, made once at build time from fixed seeds:
//   camera/IMG_0001.JPG ...   12 to 24 MP in turn, 4:2:0 and 4:4:4 in blocks of four, every
//                             third progressive, every fifth stored on its side with its
//                             Exif orientation; each with an Exif preview in the poison colour
//   phone/IMG_5001.HEIC ...   12 MP grids of 512 x 512 tiles as phones write them, every
//                             fourth taken upright (stored on its side, turned by the file),
//                             each with an embedded thumbnail in the poison colour
//   stripped/IMG_5001.HEIC .. the same pictures without the thumbnail
// and photos.txt, a line per file saying what it is.
#include "CameraPhoto.h"

#include <QString>
#include <QStringList>
#include <vector>

class CardPhotos {
public:
    static constexpr int CameraCount = 30;
    static constexpr int PhoneCount = 20;

    // Camera photo k (from 0).
    static CameraShot Camera(int k);
    static QString CameraName(int k);
    static QString PhoneName(int k);
    // The first 24 MP baseline 4:2:0 photo standing as stored: the editor's photo.
    static int EditorPhoto();

    // Writes the camera and phone photos below folder (in parallel); raises
    // std::runtime_error when a file cannot be written.
    static void Write(const QString& folder, int cameras, int phones);

    // The paths of the photos of a folder written by Write.
    static QStringList CameraFiles(const QString& folder, int count);
    static QStringList PhoneFiles(const QString& folder, int count, bool stripped);

private:
    static void WriteCamera(const QString& folder, int k);
    static void WritePhone(const QString& folder, int k);
    static void Save(const QString& path, const QByteArray& bytes);
};
