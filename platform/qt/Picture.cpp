#include "platform/Picture.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/qt/HeifImagePlugin.h"
#include "platform/qt/PictureImpl.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

std::uint64_t NextGeneration()
{
    static std::uint64_t counter = 0;
    return ++counter;
}

bool SwapsSides(QImageIOHandler::Transformations t) { return t & QImageIOHandler::TransformationRotate90; }

QSize FileOriented(QSize target, QImageIOHandler::Transformations t)
{
    return SwapsSides(t) ? target.transposed() : target;
}

// The bottom-left pixel's colour becomes transparent, as a bitmap's transparent colour.
QImage KeyOutBottomLeft(QImage image)
{
    if (image.isNull() || image.hasAlphaChannel())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return image;
}

} // namespace

QByteArray PictureFormatFor(const std::string& FileName, std::string* Extension)
{
    RegisterHeifImages();
    std::string ext = ExtractFileExt(ExtractFileName(FileName));
    if (!ext.empty())
        ext.erase(0, 1);
    if (Extension)
        *Extension = ext;
    const QByteArray format = QByteArray::fromStdString(AnsiLowerCase(ext));
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format))
        return {};
    return format;
}

QImage DecodePictureBytes(const QByteArray& Bytes, const QByteArray& Format, QSize Target)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, Format);
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (Target.isValid() && raw.isValid() && FileOriented(Target, reader.transformation()) != raw)
        reader.setScaledSize(FileOriented(Target, reader.transformation()));
    QImage image = reader.read();
    if (!image.isNull() && Target.isValid() && image.size() != Target)
        image = image.scaled(Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QRect PictureDestRect(QSize Picture, QSize Box, bool Proportional, bool Center)
{
    int w = Picture.width();
    int h = Picture.height();
    const int cw = Box.width();
    const int ch = Box.height();
    // Shrink to fit, never enlarge; the sides are truncated as the familiar picture box does.
    if (Proportional && w > 0 && h > 0 && (w > cw || h > ch)) {
        const double aspect = double(w) / h;
        if (w > h) {
            w = cw;
            h = int(cw / aspect);
            if (h > ch) {
                h = ch;
                w = int(ch * aspect);
            }
        } else {
            h = ch;
            w = int(ch * aspect);
            if (w > cw) {
                w = cw;
                h = int(cw / aspect);
            }
        }
    }
    QRect dest(0, 0, w, h);
    if (Center)
        dest.translate((cw - w) / 2, (ch - h) / 2);
    return dest;
}

QImage TPicture::Impl::Render(QSize Target, QRect Visible, bool KeyColour) const
{
    QImage image;
    if (!Decoded.isNull() && (Bytes.isEmpty() || Decoded.size() == Target)) {
        image = Decoded.size() == Target ? Decoded
                                         : Decoded.scaled(Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (!Bytes.isEmpty() && KeyColour) {
        // The key colour is taken from the whole picture before any scaling blends it.
        image = KeyOutBottomLeft(DecodePictureBytes(Bytes, Format, QSize()));
        if (!image.isNull() && image.size() != Target)
            image = image.scaled(Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    } else if (!Bytes.isEmpty() && Target == Size && Transform == QImageIOHandler::TransformationNone
               && Visible != QRect(QPoint(0, 0), Size)) {
        // Drawn at its own size and cut at the box's edge: decode only the part that shows.
        QBuffer buffer;
        buffer.setData(Bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, Format);
        reader.setClipRect(Visible);
        return reader.read();
    } else if (!Bytes.isEmpty()) {
        image = DecodePictureBytes(Bytes, Format, Target);
    }
    return KeyColour ? KeyOutBottomLeft(image) : image;
}

void SetDecodedPicture(TPicture& Picture, const QImage& Image, QSize Size, const std::string& FileName,
                       const QByteArray& Bytes)
{
    TPicture::Impl& d = Picture.Internal();
    d.Decoded = Image;
    d.Size = Size.isValid() ? Size : Image.size();
    d.HasAlpha = Image.hasAlphaChannel();
    d.Transform = QImageIOHandler::TransformationNone;
    if (!FileName.empty())
        d.FileName = FileName;
    if (!Bytes.isEmpty()) {
        d.Bytes = Bytes;
        d.Format = PictureFormatFor(d.FileName);
    } else {
        d.Bytes.clear();
    }
    d.Generation = NextGeneration();
    if (Picture.OnChange)
        Picture.OnChange();
}

TPicture::TPicture() : d(std::make_unique<Impl>()) {}
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& FileName)
{
    std::string ext;
    const QByteArray format = PictureFormatFor(FileName, &ext);
    if (format.isEmpty())
        throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    const QByteArray bytes = QByteArray::fromStdString(ReadFileBytes(FileName));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const QImageIOHandler::Transformations transform = reader.transformation();
    QImage decoded;
    if (!size.isValid()) {
        // Some decoders know the size only after reading the picture.
        decoded = reader.read();
        size = decoded.size();
        if (decoded.isNull())
            throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": " + reader.errorString().toStdString());
    } else if (SwapsSides(transform)) {
        size.transpose();
    }
    if (size.isEmpty())
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": the picture has no pixels");

    d->FileName = FileName;
    d->Bytes = bytes;
    d->Format = format;
    d->Size = size;
    d->Transform = decoded.isNull() ? transform : QImageIOHandler::TransformationNone;
    d->Decoded = decoded;
    d->HasAlpha = decoded.isNull() ? QImage(1, 1, reader.imageFormat()).hasAlphaChannel() : decoded.hasAlphaChannel();
    d->Generation = NextGeneration();
    if (OnChange)
        OnChange();
}

void TPicture::SaveToFile(const std::string& FileName) const
{
    if (!d->Bytes.isEmpty()) {
        WriteFileAtomic(FileName, std::string_view(d->Bytes.constData(), size_t(d->Bytes.size())));
        return;
    }
    if (d->Decoded.isNull())
        throw EInvalidGraphic("Cannot save an empty picture to \"" + NativePath(FileName) + "\"");
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QByteArray format = PictureFormatFor(FileName);
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format) || !d->Decoded.save(&buffer, format))
        throw EInvalidGraphic("Cannot save the picture as \"" + NativePath(FileName) + "\"");
    WriteFileAtomic(FileName, std::string_view(encoded.constData(), size_t(encoded.size())));
}

void TPicture::Clear()
{
    *d = Impl{};
    d->Generation = NextGeneration();
    if (OnChange)
        OnChange();
}

int TPicture::Width() const { return d->Size.width() > 0 ? d->Size.width() : 0; }
int TPicture::Height() const { return d->Size.height() > 0 ? d->Size.height() : 0; }
bool TPicture::Empty() const { return Width() == 0 || Height() == 0; }
const std::string& TPicture::FileName() const { return d->FileName; }
