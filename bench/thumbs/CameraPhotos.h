#pragma once
// The benchmark's input: camera-like photos made once and kept under /tmp.
#include <QSize>
#include <QStringList>

class CameraPhotos {
public:
    // The paths of count photos of that size in folder, made (in parallel) when missing.
    static QStringList Ensure(const QString& folder, int count, QSize size, QSize thumbnail);

private:
    static void Make(const QString& file, int variant, QSize size, QSize thumbnail);
};
