#include "platform/qt/ThumbnailDecoder.h"

#include "platform/JpegMarkers.h"
#include "platform/qt/PictureImpl.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSemaphore>
#include <QTransform>

#include <cmath>

namespace {

// Enough for an APP0 and a full APP1 segment, where cameras put Exif and its thumbnail.
constexpr qint64 HeadBytes = 2 * 65539 + 2;
// A photo file this large is refused before it is read.
constexpr qint64 MaxFileBytes = 256ll * 1024 * 1024;
// What all workers together may hold at once, in megabytes, of files read whole and of
// decoder output, so that a card full of huge (or hugely declared) pictures cannot make a
// page take gigabytes; a single picture over it is refused.
constexpr int ReadBudgetMb = 512;

QSemaphore& ReadBudget()
{
    static QSemaphore budget(ReadBudgetMb);
    return budget;
}

int MegabytesOf(qint64 bytes)
{
    return int(qMax<qint64>(1, (bytes + (1 << 20) - 1) >> 20));
}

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

bool EndsWithEoi(QFile& file)
{
    qint64 size = file.size();
    if (size < 4 || !file.seek(size - 2))
        return false;
    QByteArray tail = file.read(2);
    return tail.size() == 2 && uchar(tail[0]) == 0xFF && uchar(tail[1]) == 0xD9;
}

// A thumbnail of another shape (a 4:3 frame with bars around a 3:2 photo) is not used.
bool SameShape(QSize thumb, QSize picture)
{
    qint64 across = qint64(thumb.height()) * picture.width() / picture.height();
    qint64 down = qint64(thumb.width()) * picture.height() / picture.width();
    return qAbs(across - thumb.width()) <= 1 || qAbs(down - thumb.height()) <= 1;
}

QImage FromExifThumbnail(const QByteArray& head, const TJpegMarkers& markers, QSize cell)
{
    if (!markers.HasThumbnail() || markers.Width <= 0 || markers.Height <= 0)
        return {};
    QSize picture(markers.Width, markers.Height);
    if (SwapsSides(markers.Orientation))
        picture.transpose();
    QSize drawn = ThumbnailDecoder::FitSize(picture, cell);
    QByteArray bytes = head.mid(qsizetype(markers.ThumbnailOffset), qsizetype(markers.ThumbnailLength));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    QSize thumb = reader.size();
    if (SwapsSides(markers.Orientation))
        thumb.transpose();
    if (thumb.width() < drawn.width() || thumb.height() < drawn.height() || !SameShape(thumb, picture))
        return {};
    QImage image = ThumbnailDecoder::Orient(reader.read(), markers.Orientation);
    if (image.isNull() || image.size() == drawn)
        return image;
    return image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Holds a share of the memory budget for one decode; an empty hold when the share is
// larger than the whole budget (such a picture is refused).
class BudgetHold {
public:
    explicit BudgetHold(qint64 bytes) : Megabytes(MegabytesOf(bytes))
    {
        if (Megabytes <= ReadBudgetMb)
            ReadBudget().acquire(Megabytes);
        else
            Megabytes = 0;
    }
    ~BudgetHold()
    {
        if (Megabytes > 0)
            ReadBudget().release(Megabytes);
    }
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;

    bool Held() const { return Megabytes > 0; }

private:
    int Megabytes;
};

// The size to ask the decoder for, in the file's own orientation; invalid when the reader
// cannot tell the picture's size before decoding it.
QSize ScaledSizeFor(QImageReader& reader, QSize cell)
{
    QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    bool swaps = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize shown = swaps ? stored.transposed() : stored;
    QSize target = ThumbnailDecoder::FitSize(shown, cell);
    return swaps ? target.transposed() : target;
}

// The memory a decode takes: JPEG shrinks in the decoder by eighths (to no less than one
// eighth of each side), the other formats decode at full size before they are scaled.
qint64 DecodeBytes(QSize stored, QSize scaled, bool jpeg)
{
    qint64 w = stored.width(), h = stored.height();
    if (jpeg && scaled.width() > 0 && scaled.height() > 0 && scaled != stored) {
        double f = qMin(double(w) / scaled.width(), double(h) / scaled.height());
        qint64 eighths = qBound(1, int(std::ceil(8 / f)), 8);
        w = (w * eighths + 7) / 8;
        h = (h * eighths + 7) / 8;
    }
    return w * h * 4;
}

QImage ToCell(QImage image, QSize cell)
{
    QSize drawn = ThumbnailDecoder::FitSize(image.size(), cell);
    if (image.isNull() || image.size() == drawn)
        return image;
    return image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage Read(QImageReader& reader, QSize scaled, QSize cell)
{
    reader.setAutoTransform(true);
    if (scaled.isValid() && scaled != reader.size())
        reader.setScaledSize(scaled);
    return ToCell(reader.read(), cell);
}

QImage DecodeOther(QFile& file, const QByteArray& format, QSize cell)
{
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    QSize scaled = ScaledSizeFor(reader, cell);
    BudgetHold hold(scaled.isValid() ? DecodeBytes(reader.size(), scaled, false) : 0);
    return hold.Held() ? Read(reader, scaled, cell) : QImage();
}

QImage DecodeJpeg(QFile& file, QSize cell, ThumbnailDecoder::Source& source, bool allowExif)
{
    QByteArray head = file.read(HeadBytes);
    if (allowExif && EndsWithEoi(file)) {
        QImage thumb = FromExifThumbnail(head, TJpegMarkers::Read(Bytes(head), std::size_t(head.size())), cell);
        if (!thumb.isNull()) {
            source = ThumbnailDecoder::Source::ExifThumbnail;
            return thumb;
        }
    }
    if (!file.seek(0))
        return {};
    QImageReader probe(&file, "jpeg");
    QSize stored = probe.size();
    QSize scaled = ScaledSizeFor(probe, cell);
    if (!scaled.isValid() || !file.seek(0))
        return {};
    // The file and the decoder's output are held at once: both count against the budget.
    BudgetHold hold(file.size() + DecodeBytes(stored, scaled, true));
    if (!hold.Held())
        return {};
    // Checking the whole file first turns a truncated photo into a failure instead of a
    // picture whose lower part the decoder fills with grey.
    QByteArray data = file.readAll();
    if (!TJpegMarkers::IsComplete(Bytes(data), std::size_t(data.size())))
        return {};
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    source = ThumbnailDecoder::Source::Decoder;
    return Read(reader, scaled, cell);
}

} // namespace

QImage ThumbnailDecoder::Decode(const QString& file, QSize cell, Source* source, bool allowExif)
{
    Source used = Source::None;
    QImage image;
    QByteArray format = FormatOf(file);
    QFile in(file);
    if (!format.isEmpty() && in.open(QIODevice::ReadOnly) && in.size() <= MaxFileBytes) {
        if (IsJpeg(format)) {
            image = DecodeJpeg(in, cell, used, allowExif);
        } else {
            used = Source::Decoder;
            image = DecodeOther(in, format, cell);
        }
    }
    if (source)
        *source = image.isNull() ? Source::None : used;
    return image;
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
    // Exif orientations as mirror/flip first, then a quarter turn clockwise where needed.
    static const struct { bool Mirror, Flip, Turn, TurnBack; } steps[9] = {
        {}, {}, {true, false, false, false}, {true, true, false, false}, {false, true, false, false},
        {false, true, true, false}, {false, false, true, false}, {true, false, true, false},
        {false, false, false, true}};
    if (image.isNull() || orientation < 2 || orientation > 8)
        return image;
    const auto& step = steps[orientation];
    if (step.Mirror || step.Flip)
        image = std::move(image).mirrored(step.Mirror, step.Flip);
    if (step.Turn)
        image = image.transformed(QTransform().rotate(90));
    if (step.TurnBack)
        image = image.transformed(QTransform().rotate(270));
    return image;
}
