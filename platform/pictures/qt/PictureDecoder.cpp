#include "platform/pictures/qt/PictureDecoder.h"

#include "platform/files/MediumFile.h"
#include "platform/pictures/qt/HeifImagePlugin.h"

#include <QImageReader>
#include <QRect>
#include <QSemaphore>
#include <QTransform>

#include <cstring>
#include <malloc.h>

namespace {

constexpr std::int64_t Megabyte = std::int64_t(1) << 20;

QSemaphore& Budget()
{
    static QSemaphore budget([] {
        // A decoder's large buffers (a progressive file's coefficients: tens of megabytes)
        // are mapped and unmapped whole: otherwise each worker's heap keeps the last one it
        // freed resident, outside the budget, while it waits for its next share.
        ::mallopt(M_MMAP_THRESHOLD, int(Megabyte));
        return int(DecodeBudget::Bytes / Megabyte);
    }());
    return budget;
}

bool Is32Bit(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

bool Swaps(QImageIOHandler::Transformations t) { return t.testFlag(QImageIOHandler::TransformationRotate90); }

// Qt's image plugins, for every format they register that no decoder before them takes.
class QtPluginCodec : public PictureCodec {
public:
    bool Takes(const QByteArray& format) const override
    {
        static const QList<QByteArray> formats = [] {
            RegisterHeifImages();
            return QImageReader::supportedImageFormats();
        }();
        return formats.contains(format);
    }

    bool ReadInfo(PictureInput& in, const QByteArray& format, PictureInfo& info) const override
    {
        in.Restart(nullptr);
        QImageReader reader(&in, format);
        Prepare(reader);
        QSize size = reader.size();
        if (!size.isValid()) {
            // Some decoders know the size only after reading the picture; the toolkit's own
            // allocation limit bounds them.
            info.Decoded = ScaledTo(reader.read(), QSize());
            info.Size = info.Decoded.size();
            info.HasAlpha = info.Decoded.hasAlphaChannel();
            return !info.Decoded.isNull();
        }
        info.Size = Swaps(reader.transformation()) ? size.transposed() : size;
        info.HasAlpha = QImage(1, 1, reader.imageFormat()).hasAlphaChannel();
        return true;
    }

    QImage Decode(PictureInput& in, const QByteArray& format, const DecodeSize& sizeFor,
                  const DecodeControl& control) const override
    {
        in.Restart(&control);
        QImageReader reader(&in, format);
        Prepare(reader);
        const QSize stored = reader.size();
        if (!stored.isValid()) {
            QImage image = reader.read();
            return image.isNull() || control.Stop() ? QImage() : ScaledTo(image, sizeFor(image.size()));
        }
        const QSize target = sizeFor(Swaps(reader.transformation()) ? stored.transposed() : stored);
        DecodeBudget hold;
        if (!target.isValid() || !hold.Take(Need(stored, reader.imageFormat(), target, IsHeifFormat(format)), control))
            return {};
        // A vector picture renders at the size asked for, and the HEIF reader picks its
        // embedded preview by it; scaling anything else in the reader would skip the
        // conversion to 32-bit colour.
        if (format.startsWith("svg") || IsHeifFormat(format))
            reader.setScaledSize(Swaps(reader.transformation()) ? target.transposed() : target);
        QImage image = reader.read();
        if (image.isNull() || control.Stop())
            return {};
        return ScaledTo(std::move(image), target);
    }

private:
    static void Prepare(QImageReader& reader)
    {
        // The extension chooses the decoder; content of another format is not guessed at.
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(true);
    }

    // The picture as decoded, its 32-bit copy unless it is one already, and the result. A HEIF
    // picture is decoded into planes (up to two bytes a sample), then into 8-bit colour,
    // which is scaled in the reader.
    static std::int64_t Need(QSize stored, QImage::Format format, QSize target, bool heif)
    {
        const std::int64_t pixels = std::int64_t(stored.width()) * stored.height();
        if (heif)
            return pixels * (3 + 4) + std::int64_t(target.width()) * target.height() * 4 * 2;
        const int depth = format == QImage::Format_Invalid ? 32 : QImage(1, 1, format).depth();
        const std::int64_t decoded = pixels * qMax(depth, 8) / 8;
        const std::int64_t converted = Is32Bit(format) ? 0 : pixels * 4;
        return decoded + converted + std::int64_t(target.width()) * target.height() * 4;
    }
};

} // namespace

const PictureCodec& JpegCodec();

const PictureCodec* CodecFor(const QByteArray& format)
{
    static const QtPluginCodec qtPlugins;
    static const PictureCodec* const codecs[] = {&JpegCodec(), &qtPlugins};
    if (format.isEmpty())
        return nullptr;
    for (const PictureCodec* codec : codecs)
        if (codec->Takes(format))
            return codec;
    return nullptr;
}

DecodeControl::DecodeControl(const std::atomic<bool>* cancelled)
    : Flag(cancelled), Deadline(std::chrono::steady_clock::now() + MaxTime)
{
}

bool DecodeControl::Cancelled() const
{
    return Flag && Flag->load(std::memory_order_relaxed);
}

bool DecodeControl::Stop() const
{
    return Cancelled() || std::chrono::steady_clock::now() > Deadline;
}

void DecodeControl::StartClock() const
{
    Deadline = std::chrono::steady_clock::now() + MaxTime;
}

PictureInput::PictureInput(const TMediumFile& file) : File(&file)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PictureInput::PictureInput(const QByteArray& bytes) : Bytes(&bytes)
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PictureInput::PictureInput(const char* data, qint64 size, BytesArrived arrived)
    : Arriving(data), ArrivingSize(size), Arrived(std::move(arrived))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

const char* PictureInput::Take(qint64 Most, qint64* Count)
{
    *Count = -1;
    const qint64 at = pos();
    if (!Arriving || (Watch && Watch->Stop()))
        return nullptr;
    // The next byte is waited for; whatever has come with it is taken too.
    const qint64 in = Arrived(at + 1);
    if (in < 0)
        return nullptr;
    *Count = qBound<qint64>(0, in - at, Most);
    if (*Count == 0)
        return nullptr;
    seek(at + *Count);
    return Arriving + at;
}

void PictureInput::Restart(const DecodeControl* control)
{
    Watch = control;
    seek(0);
}

qint64 PictureInput::size() const
{
    return Bytes ? Bytes->size() : Arriving ? ArrivingSize : File->Size();
}

qint64 PictureInput::readData(char* data, qint64 maxSize)
{
    if (Watch && Watch->Stop())
        return -1;
    const qint64 at = pos();
    if (Bytes) {
        const qint64 n = qBound<qint64>(0, Bytes->size() - at, maxSize);
        std::memcpy(data, Bytes->constData() + at, std::size_t(n));
        return n;
    }
    if (Arriving) {
        const qint64 in = Arrived(at + maxSize);
        if (in < 0)
            return -1;
        const qint64 n = qBound<qint64>(0, in - at, maxSize);
        std::memcpy(data, Arriving + at, std::size_t(n));
        return n;
    }
    return File->ReadAt(data, std::size_t(maxSize), at);
}

namespace {

DecodeBudget::Grant& Granter()
{
    static DecodeBudget::Grant granter;
    return granter;
}

} // namespace

void DecodeBudget::GrantBy(Grant Ask)
{
    Granter() = std::move(Ask);
}

DecodeBudget::~DecodeBudget()
{
    if (Megabytes > 0)
        Budget().release(Megabytes);
}

bool DecodeBudget::Take(std::int64_t need, const DecodeControl& control)
{
    const std::int64_t megabytes = qMax<std::int64_t>(1, (need + Megabyte - 1) / Megabyte);
    if (Megabytes > 0 || need < 0 || megabytes > Bytes / Megabyte)
        return false;
    if (Granter()) {
        if (!Granter()(need))
            return false;
        control.StartClock();
        return true;
    }
    while (!Budget().tryAcquire(int(megabytes), 20))
        if (control.Cancelled())
            return false;
    Megabytes = int(megabytes);
    control.StartClock();
    return true;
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

QSize FitInBox(QSize picture, QSize box)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return picture;
    // Never thinner than a pixel.
    const QSize inside(qMax(1, box.width()), qMax(1, box.height()));
    return PictureDestRect(picture, inside, true, false).size().expandedTo(QSize(1, 1));
}

QImage ScaledTo(QImage image, QSize size)
{
    if (image.isNull())
        return image;
    if (!Is32Bit(image.format()))
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    if (size.isValid() && !size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage Oriented(QImage image, int orientation)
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

QSize StoredSize(QSize drawn, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? drawn.transposed() : drawn;
}
