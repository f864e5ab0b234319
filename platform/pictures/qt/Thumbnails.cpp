#include "platform/pictures/Thumbnails.h"

#include "platform/toolkit/Image.h"
#include "platform/files/Paths.h"
#include "platform/files/Volume.h"
#include "platform/toolkit/qt/Kiosk.h"
#include "platform/pictures/qt/PictureImpl.h"
#include "platform/pictures/qt/ThumbnailPool.h"

#include <QCoreApplication>


#include <cmath>

namespace {

// A thumbnail decoded for the box's screen pixels is drawn as it is; returns its size in
// design pixels, which is what the screens see. A picture the decoder did not shrink (it lies
// inside the box) is one the design shows at its own size: it is drawn at that size scaled,
// as the rest of the screen is.
QSize FitToScreen(QImage& image, const TImage& box)
{
    const double scale = kiosk::Scale();
    const QSize screen = box.Widget()->size();
    if (image.width() < screen.width() && image.height() < screen.height()) {
        const QSize design = PictureDestRect(image.size(), QSize(box.Width(), box.Height()), true, false).size();
        const QSize wanted = QSize(kiosk::ToDevice(design.width()), kiosk::ToDevice(design.height()))
                                 .boundedTo(screen)
                                 .expandedTo(QSize(1, 1));
        if (wanted != image.size())
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return design;
    }
    return QSize(int(std::lround(image.width() / scale)), int(std::lround(image.height() / scale)));
}

} // namespace

TThumbnails::TThumbnails() : FPool(std::make_unique<ThumbnailPool>()) {}
TThumbnails::~TThumbnails() = default;

void TThumbnails::Load(const std::vector<TCell>& Cells, const TDeliver& Deliver, const std::string& Root,
                       TWhileWaiting Waiting)
{
    QList<ThumbnailPool::Request> requests;
    for (const TCell& cell : Cells) {
        // Decoded for the box's screen pixels, so a scaled-up screen shows a sharp picture.
        requests.append({cell.File, cell.Image->Widget()->size(), Root});
    }
    ThumbnailPool::Present present;
    if (!Root.empty())
        present = [&Root] { return IsVolumePresent(Root); };
    ThumbnailPool::Pump pump;
    if (Waiting == TWhileWaiting::AnswerTouches) {
        // A touch while the page loads is answered now (the editor opens on a photo already
        // shown); the screens' timers wait, as they do inside any handler.
        pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    }
    FPool->Load(requests, [&](qsizetype k, QImage&& image) {
        const TCell& cell = Cells[std::size_t(k)];
        if (image.isNull())
            return Deliver(std::size_t(k), false);
        const QSize design = FitToScreen(image, *cell.Image);
        SetDecodedPicture(cell.Image->Picture(), image, design, cell.File);
        return Deliver(std::size_t(k), true);
    }, present, pump);
}
