#pragma once
// HEIF test files made at test time with libheif's own encoders: photos stored turned or
// mirrored with the orientation that shows them upright, 10-bit ones, and damaged ones.
#include "HeifWriter.h"

#include <QImage>
#include <QTransform>

#include <cstdint>
#include <string>

namespace HeifFiles {

// The picture as a reader shows it after applying the orientation tag (tags as a camera's:
// 6 turns a quarter clockwise, 2 mirrors left to right, 5 and 7 turn and mirror).
inline QImage Shown(const QImage& stored, int orientation)
{
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    case 5: return stored.transformed(quarter).mirrored(true, false);
    case 6: return stored.transformed(quarter);
    case 7: return stored.transformed(quarter).mirrored(false, true);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

// The pixels to store so that a reader applying the tag shows Upright: every tag undoes
// itself except the two quarter turns, which undo each other.
inline QImage StoredFor(const QImage& upright, int orientation)
{
    return Shown(upright, orientation == 6 ? 8 : orientation == 8 ? 6 : orientation);
}

// A photo shown as Upright, stored turned or mirrored as the tag says.
inline std::string Photo(const QImage& upright, HeifWriter::Codec codec, int orientation = 1, int bits = 8)
{
    HeifWriter::Picture picture;
    picture.Stored = StoredFor(upright, orientation);
    picture.Compression = codec;
    picture.Orientation = orientation;
    picture.Bits = bits;
    return HeifWriter::Encode(picture).toStdString();
}

// The file with its image size boxes claiming Width x Height: a header that promises more
// pixels than the file holds.
inline std::string ClaimingSize(std::string file, std::uint32_t width, std::uint32_t height)
{
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // Box type, version and flags, then the width and the height.
    for (std::size_t box = file.find("ispe"); box != std::string::npos; box = file.find("ispe", box + 4)) {
        put(box + 8, width);
        put(box + 12, height);
    }
    return file;
}

} // namespace HeifFiles
