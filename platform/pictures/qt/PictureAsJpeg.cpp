// A picture written as JPEG, for order workflows that read nothing else.
#include "platform/pictures/Picture.h"

#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"
#include "platform/pictures/qt/HeifImagePlugin.h"
#include "platform/pictures/qt/PictureImpl.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

namespace {

constexpr int JpegQuality = 95;

// JPEG has no transparency: a transparent part becomes white, as the photo prints on paper.
QImage Opaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // Painting copies the colour values without converting them, so the flat copy must carry the
    // source's colour space to look the same.
    flat.setColorSpace(image.colorSpace());
    flat.fill(Qt::white);
    // The temporary painter ends with this statement, so nothing is still painting on the image
    // when it is returned.
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

} // namespace

// The JPEG is encoded in memory first, so a failed decode or encode throws before the destination
// is touched.
void TPicture::SaveAsJpeg(const std::string& FileName) const
{
    const QImage image = Opaque(d->Whole());
    // A null image has no alpha channel, so Opaque hands a failed decode through unchanged to this
    // check.
    if (image.isNull())
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(d->FileName) + "\" to save it as \"" + NativePath(FileName) + "\"");
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(JpegQuality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image))
        throw EInvalidGraphic("Cannot save the picture as \"" + FileName + "\": " + writer.errorString().toStdString());
    WriteFileAtomic(FileName, std::string_view(encoded.constData(), size_t(encoded.size())));
}

bool TPicture::IsHeif(const std::string& FileName)
{
    // Goes by the decoder name that the extension gives, not by the file's content.
    return IsHeifFormat(PictureFormatFor(FileName));
}
