#include "platform/Thumbnails.h"

#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/Volume.h"
#include "platform/qt/PictureImpl.h"
#include "platform/qt/ThumbnailPool.h"


TThumbnails::TThumbnails() : FPool(std::make_unique<ThumbnailPool>()) {}
TThumbnails::~TThumbnails() = default;

void TThumbnails::Load(const std::vector<TCell>& Cells, const TDeliver& Deliver, const std::string& Root)
{
    QList<ThumbnailPool::Request> requests;
    for (const TCell& cell : Cells)
        requests.append({cell.File, QSize(cell.Image->Width(), cell.Image->Height()), false, Root});
    ThumbnailPool::Present present;
    if (!Root.empty())
        present = [&Root] { return IsVolumePresent(Root); };
    FPool->Load(requests, [&](qsizetype k, QImage&& image) {
        const TCell& cell = Cells[std::size_t(k)];
        if (image.isNull())
            return Deliver(std::size_t(k), false);
        // Already at the size the box draws it, so the box paints it as it is.
        SetDecodedPicture(cell.Image->Picture(), image, QSize(), cell.File);
        return Deliver(std::size_t(k), true);
    }, present);
}
