/*
 * Keeps a picture as its source bytes and decodes them again at the size asked for. Files opened
 * by LoadFromFile are decoded in this process through CodecFor; those from a medium lie in sealed
 * memory and go to DecoderPool's processes, and Sealed tells Render and Whole which way to take.
 * The loading functions read and check first and replace the Impl last, so one that throws on the
 * way leaves the old picture in place. Loading, setting and clearing all take a new generation
 * number before OnChange runs.
 */
#include "platform/pictures/Picture.h"

#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "platform/system/Journal.h"
#include "platform/files/MediumFile.h"
#include "platform/files/Paths.h"
#include "platform/text/Text.h"
#include "platform/pictures/qt/DecoderPool.h"
#include "platform/pictures/qt/GrowingMemory.h"
#include "platform/pictures/qt/HeifImagePlugin.h"
#include "platform/pictures/qt/PictureDecoder.h"
#include "platform/pictures/qt/PictureImpl.h"
#include "platform/pictures/qt/SealedMemory.h"

#include <QBuffer>
#include <QImageWriter>

#include <atomic>
#include <future>

namespace {

std::uint64_t NextGeneration()
{
    // One counter serves all pictures, starting at 1, so a number also tells loads of different
    // pictures apart.
    static std::uint64_t counter = 0;
    return ++counter;
}

// The bottom-left colour is a bitmap's transparent colour; a lossy format would get holes
// wherever its noise happens to hit that colour, so other formats keep their own alpha only.
bool KeysBottomLeft(const QByteArray& format) { return format == "bmp" || format == "dib"; }

// The bottom-left pixel's colour becomes transparent.
QImage KeyOutBottomLeft(QImage image)
{
    if (image.isNull() || image.hasAlphaChannel())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    // Not only the corner: every pixel of exactly that colour goes fully transparent. The key is
    // read before the loop, which clears the corner pixel as well.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return image;
}

// Decodes bytes in memory at Target (as drawn), or at full size for an invalid Target.
QImage DecodeBytes(const QByteArray& bytes, const QByteArray& format, QSize target)
{
    const PictureCodec* codec = CodecFor(format);
    if (!codec || bytes.isEmpty())
        return {};
    PictureInput in(bytes);
    const DecodeControl control;
    return codec->Decode(in, format, [&](QSize drawn) { return target.isValid() ? target : drawn; }, control);
}

// A stranger's picture decoded in a decoder process; null, with a journal line, when it does not.
QImage DecodeElsewhere(const TPicture::Impl& d, DecoderWire::Kind what, QSize target)
{
    DecoderPool::Result result =
        DecoderPool::Instance().Decode(d.Sealed->Descriptor(), d.Format, what, target, nullptr, true);
    if (!result.Decoded)
        WriteJournal("Picture \"" + NativePath(d.FileName) + "\" not shown: " + result.Problem);
    return result.Image;
}

// The file's bytes in a sealed memory file: what a decoder process reads is what the order
// folder gets, byte for byte, read once.
std::shared_ptr<SealedMemory> ReadSealed(const TMediumFile& file)
{
    std::string error;
    // An exception from ReadAll is held as text inside the callback and raised again once Make has
    // returned. A null result without an error is left to the caller, which reports it as a lack
    // of memory.
    auto sealed = SealedMemory::Make(std::size_t(file.Size()), [&](char* into) {
        try {
            file.ReadAll(into, std::size_t(file.Size()));
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    });
    if (!error.empty())
        throw EFOpenError(error);
    return sealed;
}

// The decoder's name for a stranger's picture; raises for an extension no decoder takes.
QByteArray FormatOfStrangers(const std::string& fileName)
{
    std::string ext;
    const QByteArray format = PictureFormatFor(fileName, &ext);
    if (format.isEmpty())
        throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    return format;
}

// A stranger's picture opened as the scan walked its medium, refused when empty or too large.
TMediumFile OpenStrangers(const std::string& root, const std::string& fileName)
{
    TMediumFile file = TMediumFile::OpenPicture(root, fileName);
    // Checked before any buffer is made, since both callers allocate by Size().
    if (file.Size() > MaxPictureFileBytes)
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(fileName) + "\": the file is too large");
    if (file.Size() == 0)
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(fileName) + "\": the file is empty");
    return file;
}

// Picture now shows a stranger's picture read into Sealed.
void TakeStrangers(TPicture& picture, const std::string& fileName, const QByteArray& format,
                   std::shared_ptr<SealedMemory> sealed, const DecoderPool::Result& decoded)
{
    TPicture::Impl& d = picture.Internal();
    d = TPicture::Impl{};
    d.FileName = fileName;
    d.Sealed = std::move(sealed);
    // A view, not a copy: Bytes points into Sealed, so whatever drops Sealed must replace Bytes as
    // well.
    d.Bytes = QByteArray::fromRawData(d.Sealed->Data(), qsizetype(d.Sealed->Size()));
    d.Format = format;
    // The size as drawn, not that of decoded.Image, which may differ because SizeFor chose it.
    d.Size = decoded.Drawn;
    d.HasAlpha = decoded.HasAlpha;
    d.Generation = NextGeneration();
    if (picture.OnChange)
        picture.OnChange();
}

[[noreturn]] void NotShown(const std::string& fileName, const std::string& problem)
{
    WriteJournal("Picture \"" + NativePath(fileName) + "\" not shown: " + problem);
    throw EInvalidGraphic("Cannot decode picture \"" + NativePath(fileName) + "\": " + problem);
}

} // namespace

// Reads and decodes at the same time and returns the image at the size SizeFor picks. The picture
// itself keeps only the bytes, so a later Render decodes again.
QImage LoadFromMediumAt(TPicture& Picture, const std::string& Root, const std::string& FileName,
                        const std::function<QSize(QSize Drawn)>& SizeFor)
{
    const QByteArray format = FormatOfStrangers(FileName);
    const TMediumFile file = OpenStrangers(Root, FileName);
    const std::size_t size = std::size_t(file.Size());
    const std::shared_ptr<GrowingMemory> bytes = GrowingMemory::Make(size);
    if (!bytes)
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": no memory for its bytes");
    // The file is read on a thread of its own while the decoder reads behind it; a read that
    // fails stops the decoder.
    std::atomic<bool> reading{true}, failed{false};
    std::string readError;
    // A deferred task would start only at read.wait(), after the decode that needs its bytes,
    // hence launch::async. Should the decode throw, the future's destructor waits for the thread,
    // whose captured locals are still alive because they were declared earlier.
    auto read = std::async(std::launch::async, [&] {
        try {
            file.ReadAll(bytes, size);
        } catch (const std::exception& e) {
            // Written before failed is set and read only after read.wait(), so the string needs no
            // lock.
            readError = e.what();
            bytes->Fail();
            failed = true;
        }
        reading = false;
    });
    const DecoderPool::Result decoded =
        DecoderPool::Instance().DecodeArriving(*bytes, format, SizeFor, &reading, &failed, true);
    // The decoder may finish or give up before the file is read to its end, and the bytes must all
    // be there before they are sealed.
    read.wait();
    // Asked before the decode's own result, because a failed read also stops the decoder, and the
    // read error is then the real cause.
    if (failed)
        throw EFOpenError(readError);
    std::shared_ptr<SealedMemory> sealed = bytes->Seal();
    if (!sealed)
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": no memory for its bytes");
    if (!decoded.Decoded)
        NotShown(FileName, decoded.Problem);
    TakeStrangers(Picture, FileName, format, std::move(sealed), decoded);
    return decoded.Image;
}

QByteArray PictureFormatFor(const std::string& FileName, std::string* Extension)
{
    RegisterHeifImages();
    // Scan/IMG.JPG gives the extension JPG, kept in its own case for the callers' messages, and
    // the format jpg.
    std::string ext = ExtractFileExt(ExtractFileName(FileName));
    if (!ext.empty())
        ext.erase(0, 1);
    if (Extension)
        *Extension = ext;
    const QByteArray format = QByteArray::fromStdString(AnsiLowerCase(ext));
    return CodecFor(format) ? format : QByteArray();
}

QImage TPicture::Impl::Render(QSize Target, bool KeyColour) const
{
    const bool key = KeyColour && !HasAlpha && KeysBottomLeft(Format);
    // Sealed is asked about before Bytes, here and in Whole: a sealed picture's Bytes are not
    // empty either, and the last line would decode them in this process.
    if (Sealed && Decoded.isNull()) {
        if (key)
            return ScaledTo(KeyOutBottomLeft(Whole()), Target);
        return DecodeElsewhere(*this, DecoderWire::Kind::Exact, Target);
    }
    if (!Decoded.isNull()) {
        QImage image = ScaledTo(Decoded, Target);
        return key ? KeyOutBottomLeft(image) : image;
    }
    if (key) {
        // The key colour is taken from the whole picture before any scaling blends it.
        return ScaledTo(KeyOutBottomLeft(DecodeBytes(Bytes, Format, QSize())), Target);
    }
    return DecodeBytes(Bytes, Format, Target);
}

QImage TPicture::Impl::Whole() const
{
    if (Sealed)
        return DecodeElsewhere(*this, DecoderWire::Kind::Full, QSize());
    // Without bytes there is only Decoded to give, which is null for a cleared picture.
    if (Bytes.isEmpty())
        return Decoded;
    return DecodeBytes(Bytes, Format, QSize());
}

void SetDecodedPicture(TPicture& Picture, const QImage& Image, QSize Size, const std::string& FileName,
                       const QByteArray& Bytes)
{
    TPicture::Impl& d = Picture.Internal();
    d.Sealed.reset();
    d.Decoded = Image;
    // A caller may state a size other than the image's; Width and Height then report that one.
    d.Size = Size.isValid() ? Size : Image.size();
    d.HasAlpha = Image.hasAlphaChannel();
    // An empty name keeps the old one, and the format then follows from the kept name.
    if (!FileName.empty())
        d.FileName = FileName;
    d.Format = PictureFormatFor(d.FileName);
    // Old bytes must not stay: SaveToFile prefers Bytes and would write the previous picture.
    if (!Bytes.isEmpty())
        d.Bytes = Bytes;
    else
        d.Bytes.clear();
    d.Generation = NextGeneration();
    if (Picture.OnChange)
        Picture.OnChange();
}

TPicture::TPicture() : d(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, as unique_ptr needs for deleting it.
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& FileName)
{
    std::string ext;
    const QByteArray format = PictureFormatFor(FileName, &ext);
    if (format.isEmpty())
        throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    const TMediumFile file = TMediumFile::OpenLocal(FileName);
    if (file.Size() > MaxPictureFileBytes)
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": the file is too large");
    // One buffer of the file's size, kept as the source bytes: no second copy.
    QByteArray bytes(qsizetype(file.Size()), Qt::Uninitialized);
    file.ReadAll(bytes.data(), std::size_t(bytes.size()));

    PictureInput in(bytes);
    PictureInfo info;
    // CodecFor cannot be null here: PictureFormatFor gives a name only when a codec takes it.
    if (!CodecFor(format)->ReadInfo(in, format, info))
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": it is no " + format.toStdString() + " picture");
    if (info.Size.isEmpty())
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": the picture has no pixels");

    *d = Impl{};
    d->FileName = FileName;
    d->Bytes = std::move(bytes);
    d->Format = format;
    d->Size = info.Size;
    // If the codec left an image while reading the header, it is kept, and Render scales it
    // instead of decoding Bytes.
    d->Decoded = info.Decoded;
    d->HasAlpha = info.HasAlpha;
    d->Generation = NextGeneration();
    if (OnChange)
        OnChange();
}

void TPicture::LoadFromMedium(const std::string& Root, const std::string& FileName)
{
    const QByteArray format = FormatOfStrangers(FileName);
    const TMediumFile file = OpenStrangers(Root, FileName);
    std::shared_ptr<SealedMemory> sealed = ReadSealed(file);
    if (!sealed)
        throw EInvalidGraphic("Cannot decode picture \"" + NativePath(FileName) + "\": no memory for its bytes");
    // Asks only for the picture's size and alpha. TakeStrangers keeps no pixels, so each Render
    // sends the sealed bytes to a decoder again.
    const DecoderPool::Result info =
        DecoderPool::Instance().Decode(sealed->Descriptor(), format, DecoderWire::Kind::Info, QSize(), nullptr, true);
    if (!info.Decoded)
        NotShown(FileName, info.Problem);
    TakeStrangers(*this, FileName, format, std::move(sealed), info);
}

void TPicture::SaveToFile(const std::string& FileName) const
{
    // The source bytes are written unchanged, whatever extension FileName has; encoding is for
    // pictures that came without bytes.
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
    // A format that can be read need not be one Qt can write, hence the second test. Encoding goes
    // to memory first, so a failure here leaves a file already at FileName as it was.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format) || !d->Decoded.save(&buffer, format))
        throw EInvalidGraphic("Cannot save the picture as \"" + NativePath(FileName) + "\"");
    WriteFileAtomic(FileName, std::string_view(encoded.constData(), size_t(encoded.size())));
}

void TPicture::Clear()
{
    *d = Impl{};
    // Clearing counts as a change too, so it gets a number no earlier picture had.
    d->Generation = NextGeneration();
    if (OnChange)
        OnChange();
}

// A default QSize is -1 by -1, so a picture with nothing loaded reports 0 and is Empty.
int TPicture::Width() const { return d->Size.width() > 0 ? d->Size.width() : 0; }
int TPicture::Height() const { return d->Size.height() > 0 ? d->Size.height() : 0; }
bool TPicture::Empty() const { return Width() == 0 || Height() == 0; }
const std::string& TPicture::FileName() const { return d->FileName; }
