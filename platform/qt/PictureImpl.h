#pragma once
// The toolkit side of TPicture, for platform/qt only: the source bytes, the decoder's
// format, and a picture handed over already decoded (from a worker thread, as a QImage).
#include "platform/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <string>

struct TPicture::Impl {
    std::string FileName;
    QByteArray Bytes;           // the source file as loaded; empty for a handed-over image
    QByteArray Format;          // the decoder's name, from the extension
    QSize Size;                 // after the orientation tag
    QImageIOHandler::Transformations Transform = QImageIOHandler::TransformationNone;
    bool HasAlpha = false;
    QImage Decoded;             // a decoded copy, possibly smaller than Size
    std::uint64_t Generation = 0;

    // The picture drawn at Target size (Size already oriented), with the bottom-left colour
    // keyed out when KeyColour is set. Visible is the part of the Target-sized picture that
    // will be seen: the result is either the whole picture (of Target size) or just that part.
    // Null when the bytes do not decode.
    QImage Render(QSize Target, QRect Visible, bool KeyColour) const;
};

// Hands an image decoded elsewhere to Picture: it shows Image and reports Size as its size
// (the full picture's size after orientation, Image may be a reduced copy). FileName and the
// source bytes stay as they were unless given.
void SetDecodedPicture(TPicture& Picture, const QImage& Image, QSize Size,
                       const std::string& FileName = std::string(), const QByteArray& Bytes = QByteArray());

// Decodes a picture's bytes with the named decoder at Target size (oriented), applying the
// orientation tag, under the allocation limit. Safe on any thread. Null on failure.
QImage DecodePictureBytes(const QByteArray& Bytes, const QByteArray& Format, QSize Target);

// Where a picture of size Picture lands in a box of size Box, as TImage draws it.
QRect PictureDestRect(QSize Picture, QSize Box, bool Proportional, bool Center);

// The decoder name for a kiosk path's extension, or empty when no installed decoder takes it.
QByteArray PictureFormatFor(const std::string& FileName, std::string* Extension = nullptr);
