#include "platform/Thumbnails.h"

#include "platform/Paths.h"
#include "platform/qt/ThumbnailImpl.h"
#include "platform/qt/ThumbnailPool.h"

#include <QFile>

TThumbnails::TThumbnails() : FPool(std::make_unique<ThumbnailPool>()) {}
TThumbnails::~TThumbnails() = default;

void TThumbnails::Load(const std::vector<TCell>& Cells, const TDeliver& Deliver)
{
    QList<ThumbnailPool::Request> requests;
    for (const TCell& cell : Cells)
        requests.append({QFile::decodeName(QByteArray::fromStdString(NativePath(cell.File))), QSize(cell.Width, cell.Height)});
    FPool->Load(requests, [&](qsizetype k, QImage&& image) {
        TThumbnail picture;
        picture.Impl().Image = std::move(image);
        return Deliver(std::size_t(k), picture);
    });
}
