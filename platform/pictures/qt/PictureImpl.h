#pragma once
// The toolkit side of TPicture, for platform/qt only: the source bytes, the decoder's
// format, and a picture handed over already decoded (from a worker thread, as a QImage).
#include "platform/pictures/Picture.h"
#include "platform/pictures/qt/PictureDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SealedMemory;

struct TPicture::Impl {
    std::string FileName;
    std::shared_ptr<SealedMemory> Sealed; // a stranger's bytes, decoded in the decoder processes only
    QByteArray Bytes;           // the source file as loaded (over Sealed for a stranger's); empty for a handed-over image
    QByteArray Format;          // the decoder's name, from the extension
    QSize Size;                 // as drawn: the orientation tag applied
    bool HasAlpha = false;
    QImage Decoded;             // a decoded copy, possibly smaller than Size
    std::uint64_t Generation = 0;

    // The whole picture drawn at Target size, in 32-bit colour; with KeyColour a bitmap's
    // bottom-left colour is keyed out (other formats keep their own transparency only).
    // Null when the bytes do not decode.
    QImage Render(QSize Target, bool KeyColour) const;
    // The whole picture, upright, at its own size; null when it does not decode.
    QImage Whole() const;
};

// Hands an image decoded elsewhere to Picture: it shows Image and reports Size as its size
// (the full picture's size after orientation, Image may be a reduced copy). FileName and the
// source bytes stay as they were unless given.
void SetDecodedPicture(TPicture& Picture, const QImage& Image, QSize Size,
                       const std::string& FileName = std::string(), const QByteArray& Bytes = QByteArray());


// Loads a stranger's picture into Picture as TPicture::LoadFromMedium does, and decodes it in
// the same go while its bytes are still being read: SizeFor is called (on this thread) with
// the size as drawn once the decoder knows it and names the size to decode at (invalid to
// refuse). The pixels at that size; raises as LoadFromMedium, and EInvalidGraphic when the
// pixels do not decode. Picture is unchanged unless it succeeds.
QImage LoadFromMediumAt(TPicture& Picture, const std::string& Root, const std::string& FileName,
                        const std::function<QSize(QSize Drawn)>& SizeFor);

// The decoder name for a kiosk path's extension, or empty when no installed decoder takes it.
QByteArray PictureFormatFor(const std::string& FileName, std::string* Extension = nullptr);
