#include "platform/pictures/PictureCheck.h"

#include "platform/pictures/Picture.h"
#include "platform/pictures/qt/PictureImpl.h"

#include <QBuffer>
#include <QImageReader>

std::string PictureProblem(const std::string& FileName)
{
    TPicture picture;
    try {
        picture.LoadFromFile(FileName);
    } catch (const std::exception& e) {
        return e.what();
    }
    // Loading reads the header only; a picture cut short fails when it is drawn.
    const TPicture::Impl& d = picture.Internal();
    QBuffer buffer;
    buffer.setData(d.Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, d.Format);
    if (reader.read().isNull())
        return "Cannot decode picture \"" + FileName + "\": " + reader.errorString().toStdString();
    return {};
}
