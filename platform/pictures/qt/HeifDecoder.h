#pragma once
// HEIF, HEIC and AVIF pictures through libheif: the file's primary image as it is meant to be
// seen (its rotation, mirror and crop applied), 10-bit pictures brought to 8 bits a channel,
// at full size or shrunk to a target, under the toolkit's allocation limit. One decoder
// reads one file; decoders on different threads are independent.
#include <QImage>
#include <QSize>

#include <memory>

class QIODevice;

class HeifDecoder {
public:
    HeifDecoder();
    ~HeifDecoder();
    HeifDecoder(const HeifDecoder&) = delete;
    HeifDecoder& operator=(const HeifDecoder&) = delete;

    // Loads libheif's decoders; done by the first Open too.
    static void Init();
    // True when the bytes at the device's position begin a HEIF file; the device is only peeked.
    static bool IsHeif(QIODevice* device);

    // Reads the file's structure from device, which must stay open while this decoder lives
    // (the pixels are read from it by Read). False when it is no HEIF file libheif can read
    // or it has no primary image.
    bool Open(QIODevice* device);
    // The primary image's size as shown; invalid before a successful Open.
    QSize Size() const;
    bool HasAlpha() const;

    // The primary image, upright, at Target size (its own size when Target is invalid); never
    // an embedded thumbnail, which may show another picture than the one that is printed.
    // Null when the pixels do not decode, or when decoding them would pass the allocation limit.
    QImage Read(QSize Target);

private:
    struct File;
    std::unique_ptr<File> Heif;
};
