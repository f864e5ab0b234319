/*
 * Turns a picture's path into an image for a cell: the name gives the format, the opened file's
 * descriptor goes to the decoder pool, and the pool's image is returned. Failures on the way leave
 * the image null.
 */
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include "platform/system/Journal.h"
#include "platform/files/MediumFile.h"
#include "platform/files/Paths.h"
#include "platform/pictures/qt/DecoderPool.h"
#include "platform/pictures/qt/PictureDecoder.h"
#include "platform/pictures/qt/PictureImpl.h"

#include <QFile>

QImage ThumbnailDecoder::Decode(const std::string& File, QSize cell, const Options& options)
{
    QImage image;
    const QByteArray format = PictureFormatFor(File);
    try {
        if (!format.isEmpty()) {
            const TMediumFile file = TMediumFile::OpenPicture(options.Root, File);
            if (file.Size() <= MaxPictureFileBytes) {
                DecoderPool::Result result = DecoderPool::Instance().Decode(
                    file.Descriptor(), format, DecoderWire::Kind::Fit, cell, options.Cancelled);
                // A cancelled decode is no fault of the picture, so it leaves no journal line;
                // neither does a file over the size limit, which never gets here.
                if (!result.Decoded && !result.Cancelled)
                    WriteJournal("Picture \"" + NativePath(File) + "\" not shown: " + result.Problem);
                image = std::move(result.Image);
            }
        }
    } catch (const std::exception&) {
        // A failed open that throws becomes a null image like other failures.
        image = QImage();
    }
    return image;
}

QImage ThumbnailDecoder::Decode(const QString& file, QSize cell)
{
    // Default options mean an empty root and no way to cancel.
    return Decode(QFile::encodeName(file).toStdString(), cell, Options());
}

QSize ThumbnailDecoder::FitSize(QSize picture, QSize cell)
{
    return FitInBox(picture, cell);
}

QImage ThumbnailDecoder::Orient(QImage image, int orientation)
{
    return Oriented(std::move(image), orientation);
}
