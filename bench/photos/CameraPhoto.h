#pragma once
// A JPEG as a camera writes it: baseline or progressive, 4:2:0 or 4:4:4 chroma, stored as the
// sensor saw it with an Exif orientation that stands it upright, and an Exif preview in the
// poison colour.
#include <QByteArray>
#include <QSize>

struct CameraShot {
    QSize Upright;          // the photo as it stands on screen
    bool FullChroma = false; // 4:4:4, else 4:2:0
    bool Progressive = false;
    int Orientation = 1;    // 1, or 6 / 8 for a camera held on its side
    int Quality = 92;
};

class CameraPhoto {
public:
    // The file's bytes; the same variant and shot give the same bytes.
    static QByteArray Make(const CameraShot& shot, int variant);
};
