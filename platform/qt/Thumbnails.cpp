#include "platform/Thumbnails.h"

#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/qt/Kiosk.h"
#include "platform/qt/PictureImpl.h"
#include "platform/qt/ThumbnailPool.h"

#include <QFile>

#include <cmath>

TThumbnails::TThumbnails() : FPool(std::make_unique<ThumbnailPool>()) {}
TThumbnails::~TThumbnails() = default;

void TThumbnails::Load(const std::vector<TCell>& Cells, const TDeliver& Deliver)
{
    QList<ThumbnailPool::Request> requests;
    for (const TCell& cell : Cells) {
        QString file = cell.File.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(NativePath(cell.File)));
        // Decoded for the box's screen pixels, so a scaled-up screen shows a sharp picture.
        requests.append({file, cell.Image->Widget()->size()});
    }
    FPool->Load(requests, [&](qsizetype k, QImage&& image) {
        const TCell& cell = Cells[std::size_t(k)];
        if (image.isNull())
            return Deliver(std::size_t(k), false);
        // Already at the size the box draws it, so the box paints it as it is; its size in
        // design pixels is what the screens see.
        const double scale = kiosk::Scale();
        const QSize design(int(std::lround(image.width() / scale)), int(std::lround(image.height() / scale)));
        SetDecodedPicture(cell.Image->Picture(), image, design, cell.File);
        return Deliver(std::size_t(k), true);
    });
}
