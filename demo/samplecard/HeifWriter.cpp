#include "HeifWriter.h"

#include <libheif/heif.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

void Check(heif_error error, const char* what)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string(what) + ": " + error.message);
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct EncoderRelease {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct OptionsFree {
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};

// The picture's pixels as libheif's interleaved RGB(A), 8 or 10 bits a sample.
std::unique_ptr<heif_image, ImageRelease> ToHeifImage(const QImage& source, int bits)
{
    const bool alpha = source.hasAlphaChannel();
    const QImage rgb = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int samples = alpha ? 4 : 3;
    heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (bits > 8)
        chroma = alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE;
    heif_image* raw = nullptr;
    Check(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, chroma, &raw), "heif image");
    std::unique_ptr<heif_image, ImageRelease> image(raw);
    Check(heif_image_add_plane(raw, heif_channel_interleaved, rgb.width(), rgb.height(), bits), "heif plane");
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    const int top = (1 << bits) - 1;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        uint8_t* out = plane + qsizetype(y) * stride;
        for (int x = 0; x < rgb.width() * samples; ++x) {
            if (bits == 8) {
                out[x] = in[x];
            } else {
                const int v = (in[x] * top + 127) / 255;
                out[2 * x] = uint8_t(v & 0xFF);
                out[2 * x + 1] = uint8_t(v >> 8);
            }
        }
    }
    return image;
}

std::unique_ptr<heif_encoder, EncoderRelease> EncoderFor(heif_context* context, const HeifWriter::Picture& picture)
{
    const bool av1 = picture.Compression == HeifWriter::Codec::Av1;
    heif_encoder* raw = nullptr;
    Check(heif_context_get_encoder_for_format(context, av1 ? heif_compression_AV1 : heif_compression_HEVC, &raw),
          av1 ? "AV1 encoder" : "HEVC encoder");
    std::unique_ptr<heif_encoder, EncoderRelease> encoder(raw);
    Check(heif_encoder_set_lossy_quality(raw, picture.Quality), "quality");
    if (av1) {
        // The AV1 encoder takes 4:2:0 only here; its fastest speed keeps the demo's start short.
        Check(heif_encoder_set_parameter(raw, "chroma", "420"), "chroma");
        Check(heif_encoder_set_parameter(raw, "speed", "9"), "speed");
    } else {
        Check(heif_encoder_set_parameter(raw, "preset", picture.Preset), "preset");
        heif_encoder_set_parameter(raw, "x265:log-level", "error");
    }
    return encoder;
}

heif_error Append(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

} // namespace

QByteArray HeifWriter::Encode(const Picture& picture)
{
    if (picture.Stored.isNull())
        throw std::runtime_error("no picture to encode");
    // The AV1 encoder aborts the process on 10-bit input here rather than failing.
    if (picture.Bits != 8 && (picture.Bits != 10 || picture.Compression == Codec::Av1))
        throw std::runtime_error("HEIF pictures are written with 8 bits, or 10 bits for HEVC");
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    auto encoder = EncoderFor(context.get(), picture);
    std::unique_ptr<heif_encoding_options, OptionsFree> options(heif_encoding_options_alloc());
    options->image_orientation = heif_orientation(picture.Orientation);
    if (!picture.Other.isNull()) {
        auto other = ToHeifImage(picture.Other, picture.Bits);
        heif_image_handle* otherHandle = nullptr;
        Check(heif_context_encode_image(context.get(), other.get(), encoder.get(), nullptr, &otherHandle), "other image");
        heif_image_handle_release(otherHandle);
    }
    auto image = ToHeifImage(picture.Stored, picture.Bits);
    heif_image_handle* handle = nullptr;
    Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &handle), "encode");
    std::unique_ptr<heif_image_handle, HandleRelease> primary(handle);
    Check(heif_context_set_primary_image(context.get(), handle), "primary");
    if (!picture.Thumbnail.isNull()) {
        auto thumb = ToHeifImage(picture.Thumbnail, picture.Bits);
        heif_image_handle* thumbHandle = nullptr;
        Check(heif_context_encode_thumbnail(context.get(), thumb.get(), primary.get(), encoder.get(), options.get(),
                                            picture.ThumbnailBox, &thumbHandle),
              "thumbnail");
        heif_image_handle_release(thumbHandle);
    }
    QByteArray bytes;
    heif_writer writer{1, Append};
    Check(heif_context_write(context.get(), &writer, &bytes), "write");
    return bytes;
}
