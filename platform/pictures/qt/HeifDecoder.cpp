#include "platform/pictures/qt/HeifDecoder.h"

#include "platform/pictures/qt/HeifStreams.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// libheif reads the file through these, from the device's position when it was opened.
struct DeviceReader {
    QIODevice* Device;
    qint64 Base;
};

int64_t ReaderPosition(void* userdata)
{
    auto* r = static_cast<DeviceReader*>(userdata);
    return r->Device->pos() - r->Base;
}

int ReaderRead(void* data, size_t size, void* userdata)
{
    auto* r = static_cast<DeviceReader*>(userdata);
    return r->Device->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : 1;
}

int ReaderSeek(int64_t position, void* userdata)
{
    auto* r = static_cast<DeviceReader*>(userdata);
    return position >= 0 && r->Device->seek(r->Base + position) ? 0 : 1;
}

heif_reader_grow_status ReaderWait(int64_t size, void* userdata)
{
    auto* r = static_cast<DeviceReader*>(userdata);
    // A file never grows here: what lies past its end is missing (a truncated file).
    return size <= r->Device->size() - r->Base ? heif_reader_grow_status_size_reached
                                               : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader Reader = {1, ReaderPosition, ReaderRead, ReaderSeek, ReaderWait};

// libheif's own wall, before anything is decoded: no picture wider or taller than this.
// The allocation limit and the decoder process's memory limit stand behind it.
constexpr int MaxSide = 32768;

struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;

QSize ShownSize(const heif_image_handle* h)
{
    return {heif_image_handle_get_width(h), heif_image_handle_get_height(h)};
}

// What decoding the handle holds at its peak: the decoder's planes (counted as 4:2:0, the
// form cameras and phones write; two bytes a sample past 8 bits) and the 8-bit RGB(A) picture
// converted from them, at the larger of the coded and the shown size.
// The largest stream of the file counts too: the decoder allocates what a stream announces,
// whatever size the boxes declare.
qint64 DecodeBytes(const heif_image_handle* h, QSize largestStream)
{
    const qint64 coded = qint64(heif_image_handle_get_ispe_width(h)) * heif_image_handle_get_ispe_height(h);
    const QSize shown = ShownSize(h);
    const qint64 stream = largestStream.isValid() ? qint64(largestStream.width()) * largestStream.height() : 0;
    const qint64 pixels = qMax(qMax(coded, qint64(shown.width()) * shown.height()), stream);
    const bool alpha = heif_image_handle_has_alpha_channel(h);
    const qint64 sampleBytes = heif_image_handle_get_luma_bits_per_pixel(h) > 8 ? 2 : 1;
    // Luma, two quarter-size chroma planes and the alpha plane: 3 or 5 half samples a pixel.
    const qint64 halfSamples = alpha ? 5 : 3;
    return pixels * halfSamples * sampleBytes / 2 + pixels * (alpha ? 4 : 3);
}

bool WithinAllocationLimit(const heif_image_handle* h, QSize largestStream)
{
    const QSize shown = ShownSize(h);
    if (shown.isEmpty())
        return false;
    const qint64 limitMb = QImageReader::allocationLimit();
    return limitMb <= 0 || DecodeBytes(h, largestStream) <= limitMb * 1024 * 1024;
}

void ReleaseImage(void* image) { heif_image_release(static_cast<heif_image*>(image)); }

QColorSpace ColourSpaceOf(const heif_image_handle* h)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return {};
    QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(h)), '\0');
    if (icc.isEmpty() || heif_image_handle_get_raw_color_profile(h, icc.data()).code != heif_error_Ok)
        return {};
    return QColorSpace::fromIccProfile(icc);
}

// The handle's pixels, upright and 8 bits a channel, sharing libheif's buffer.
QImage DecodeHandle(const heif_image_handle* h)
{
    const bool alpha = heif_image_handle_has_alpha_channel(h);
    std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (heif_decode_image(h, &decoded, heif_colorspace_RGB, chroma, options.get()).code != heif_error_Ok)
        return {};
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int hgt = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w <= 0 || hgt <= 0 || heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved) != 8) {
        heif_image_release(decoded);
        return {};
    }
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_handle_is_premultiplied_alpha(h) ? QImage::Format_RGBA8888_Premultiplied
                                                                                : QImage::Format_RGBA8888;
    QImage image(plane, w, hgt, stride, format, ReleaseImage, decoded);
    image.setColorSpace(ColourSpaceOf(h));
    return image;
}

} // namespace

struct HeifDecoder::File {
    DeviceReader Source{};
    heif_context* Context = nullptr;
    Handle Primary;
    QSize LargestStream;

    ~File()
    {
        Primary.reset();
        if (Context)
            heif_context_free(Context);
    }
};

void HeifDecoder::Init()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

HeifDecoder::HeifDecoder() = default;
HeifDecoder::~HeifDecoder() = default;

bool HeifDecoder::IsHeif(QIODevice* device)
{
    if (!device)
        return false;
    const QByteArray head = device->peek(32);
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

bool HeifDecoder::Open(QIODevice* device)
{
    Heif.reset();
    if (!IsHeif(device))
        return false;
    Init();
    auto file = std::make_unique<File>();
    file->Source = {device, device->pos()};
    file->Context = heif_context_alloc();
    if (file->Context)
        heif_context_set_maximum_image_size_limit(file->Context, MaxSide);
    if (!file->Context ||
        heif_context_read_from_reader(file->Context, &Reader, &file->Source, nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(file->Context, &primary).code != heif_error_Ok)
        return false;
    file->Primary.reset(primary);
    if (ShownSize(primary).isEmpty())
        return false;
    bool readable = device->seek(file->Source.Base);
    file->LargestStream = HeifStreams::Largest(device, &readable);
    if (!readable)
        return false;
    Heif = std::move(file);
    return true;
}

QSize HeifDecoder::Size() const { return Heif ? ShownSize(Heif->Primary.get()) : QSize(); }

bool HeifDecoder::HasAlpha() const { return Heif && heif_image_handle_has_alpha_channel(Heif->Primary.get()); }

QImage HeifDecoder::Read(QSize Target)
{
    if (!Heif)
        return {};
    const heif_image_handle* chosen = Heif->Primary.get();
    if (!WithinAllocationLimit(chosen, Heif->LargestStream))
        return {};
    QImage image = DecodeHandle(chosen);
    if (image.isNull() || !Target.isValid() || image.size() == Target)
        return image;
    return image.scaled(Target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
