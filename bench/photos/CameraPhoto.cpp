#include "CameraPhoto.h"

#include "Poison.h"
#include "Scene.h"
#include "support/CameraJpeg.h"

#include <QTransform>

#include <cstdio>
#include <jpeglib.h>
#include <cstdlib>

namespace {

QByteArray Encode(const QImage& image, const CameraShot& shot)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = [](j_common_ptr) {
        std::fputs("card photos: libjpeg refused the photo\n", stderr);
        std::abort();
    };
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, shot.Quality, TRUE);
    const int luma = shot.FullChroma ? 1 : 2;
    cinfo.comp_info[0].h_samp_factor = luma;
    cinfo.comp_info[0].v_samp_factor = luma;
    if (shot.Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

} // namespace

QByteArray CameraPhoto::Make(const CameraShot& shot, int variant)
{
    const QImage upright = Scene::Paint(shot.Upright, variant);
    // Stored as the sensor saw it: the tag's turn stands it upright again.
    QImage stored = upright;
    if (shot.Orientation == 6)
        stored = upright.transformed(QTransform().rotate(-90));
    else if (shot.Orientation == 8)
        stored = upright.transformed(QTransform().rotate(90));
    CameraJpeg::Exif exif;
    exif.Orientation = shot.Orientation;
    QImage preview(stored.size().scaled(160, 160, Qt::KeepAspectRatio), QImage::Format_RGB32);
    preview.fill(Poison::Colour);
    exif.Thumbnail = CameraJpeg::Encode(preview, 80);
    return CameraJpeg::WithExif(Encode(stored, shot), exif);
}
