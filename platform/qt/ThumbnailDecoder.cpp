#include "platform/qt/ThumbnailDecoder.h"

#include "platform/JpegMarkers.h"
#include "platform/MediumFile.h"
#include "platform/qt/PictureDecoder.h"
#include "platform/qt/PictureImpl.h"

#include <QFile>

namespace {

// Enough for an APP0 and a full APP1 segment, where cameras put Exif and its thumbnail.
constexpr qint64 HeadBytes = 2 * 65539 + 2;
bool IsJpeg(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

bool SwapsSides(int orientation)
{
    return orientation >= 5;
}

// A thumbnail of another shape (a 4:3 frame with bars around a 3:2 photo) is not used.
bool SameShape(QSize thumb, QSize picture)
{
    qint64 across = qint64(thumb.height()) * picture.width() / picture.height();
    qint64 down = qint64(thumb.width()) * picture.height() / picture.width();
    return qAbs(across - thumb.width()) <= 1 || qAbs(down - thumb.height()) <= 1;
}

// True when the file ends in an end-of-image marker, as a photo written whole does.
bool EndsWithEoi(const TMediumFile& file)
{
    unsigned char tail[2] = {};
    return file.Size() >= 4 && file.ReadAt(tail, 2, file.Size() - 2) == 2 && tail[0] == 0xFF && tail[1] == 0xD9;
}

// The preview a camera embeds, when it covers the cell and has the photo's shape, of a file
// written whole; decoded under the same bounds as any picture, since its header may lie too.
QImage FromExifThumbnail(const TMediumFile& file, QSize cell)
{
    if (!EndsWithEoi(file))
        return {};
    QByteArray head(qsizetype(qMin<qint64>(HeadBytes, file.Size())), Qt::Uninitialized);
    if (file.ReadAt(head.data(), std::size_t(head.size()), 0) != head.size())
        return {};
    const TJpegMarkers markers = TJpegMarkers::Read(Bytes(head), std::size_t(head.size()));
    if (!markers.HasThumbnail() || markers.Width <= 0 || markers.Height <= 0)
        return {};
    QSize picture(markers.Width, markers.Height);
    if (SwapsSides(markers.Orientation))
        picture.transpose();
    const QSize drawn = ThumbnailDecoder::FitSize(picture, cell);
    const QByteArray bytes = head.mid(qsizetype(markers.ThumbnailOffset), qsizetype(markers.ThumbnailLength));
    const PictureCodec* codec = CodecFor("jpg");
    PictureInput in(bytes);
    PictureInfo info;
    if (!codec->ReadInfo(in, "jpg", info))
        return {};
    QSize thumb = info.Size;
    if (SwapsSides(markers.Orientation))
        thumb.transpose();
    if (thumb.width() < drawn.width() || thumb.height() < drawn.height() || !SameShape(thumb, picture))
        return {};
    const DecodeControl control;
    const QSize stored = SwapsSides(markers.Orientation) ? drawn.transposed() : drawn;
    return Oriented(codec->Decode(in, "jpg", [&](QSize) { return stored; }, control), markers.Orientation);
}

} // namespace

QImage ThumbnailDecoder::Decode(const std::string& File, QSize cell, Source* source, const Options& options)
{
    Source used = Source::None;
    QImage image;
    const QByteArray format = PictureFormatFor(File);
    try {
        if (!format.isEmpty()) {
            const TMediumFile file = TMediumFile::OpenPicture(options.Root, File);
            if (file.Size() <= MaxPictureFileBytes) {
                if (options.AllowExif && IsJpeg(format))
                    image = FromExifThumbnail(file, cell);
                if (!image.isNull()) {
                    used = Source::ExifThumbnail;
                } else {
                    PictureInput in(file);
                    const DecodeControl control(options.Cancelled);
                    image = CodecFor(format)->Decode(
                        in, format, [&](QSize drawn) { return FitSize(drawn, cell); }, control);
                    used = Source::Decoder;
                }
            }
        }
    } catch (const std::exception&) {
        image = QImage();
    }
    if (source)
        *source = image.isNull() ? Source::None : used;
    return image;
}

QImage ThumbnailDecoder::Decode(const QString& file, QSize cell, Source* source, bool allowExif)
{
    Options options;
    options.AllowExif = allowExif;
    return Decode(QFile::encodeName(file).toStdString(), cell, source, options);
}

QSize ThumbnailDecoder::FitSize(QSize picture, QSize cell)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return picture;
    // The size the cell's proportional box draws the picture at, never thinner than a pixel.
    const QSize box(qMax(1, cell.width()), qMax(1, cell.height()));
    return PictureDestRect(picture, box, true, false).size().expandedTo(QSize(1, 1));
}

QByteArray ThumbnailDecoder::FormatOf(const QString& file)
{
    return PictureFormatFor(file.toStdString());
}

QImage ThumbnailDecoder::Orient(QImage image, int orientation)
{
    return Oriented(std::move(image), orientation);
}
