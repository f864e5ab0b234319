// Times opening a 24-megapixel camera photo in the editor's photo box, as whole processes
// side by side on the same file in the same (warm) page cache:
//   the kiosk:  bench_editor --open PHOTO  (TPicture::LoadFromFile, then the picture decoded
//               at the size the proportional 600 x 600 box draws it, as its paint does)
//   djpeg:      djpeg -scale 1/8 -outfile /dev/null PHOTO  (the smallest scale that still
//               covers the box)
// Paired runs in alternating order. The kiosk pays its start-up once, not per photo, and its
// process loads the whole toolkit: each side's start-up (the same process doing no work: the
// kiosk side exiting at once, djpeg on an 8 x 8 JPEG) is measured alike and taken off both.
// Prints the whole-process ratio, then the start-up-equalised one with its spread, last the
// figure line (equalised).
#include "../Processes.h"
#include "../thumbs/CameraPhotos.h"
#include "platform/Picture.h"
#include "platform/qt/PictureImpl.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Rounds = 15;
const QSize Box(600, 600);

int Open(const char* photo)
{
    TPicture picture;
    picture.LoadFromFile(photo);
    const QSize drawn = PictureDestRect(QSize(picture.Width(), picture.Height()), Box, true, false).size();
    return picture.Internal().Render(drawn, false).isNull() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--open") == 0)
        return Open(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0)
        return 0;
    if (QStandardPaths::findExecutable("djpeg").isEmpty()) {
        std::printf("bench_editor: djpeg not found\n");
        return 1;
    }
    const QString cache = QDir::tempPath() + "/kiosk-bench-thumbs-24mp";
    const std::string photo = QFile::encodeName(CameraPhotos::Ensure(cache, 1, {6000, 4000}, {}).first()).toStdString();
    const std::string self = QFile::encodeName(QString::fromLocal8Bit(argv[0])).toStdString();
    const std::vector<bench::Command> kiosk{{self, "--open", photo}};
    const std::vector<bench::Command> djpeg{{"djpeg", "-scale", "1/8", "-outfile", "/dev/null", photo}};
    const std::string tiny = QFile::encodeName(cache).toStdString() + "/tiny.jpg";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(tiny), "jpeg");
    const std::vector<bench::Command> kioskStart{{self, "--start"}};
    const std::vector<bench::Command> djpegStart{{"djpeg", "-outfile", "/dev/null", tiny}};
    bench::Run(kiosk, 1);
    bench::Run(djpeg, 1);
    std::vector<double> ratios, equalised, own, peer, ownStart, peerStart;
    for (int r = 0; r < Rounds; ++r) {
        double k = 0, d = 0;
        if (r % 2) {
            k = bench::Run(kiosk, 1);
            d = bench::Run(djpeg, 1);
        } else {
            d = bench::Run(djpeg, 1);
            k = bench::Run(kiosk, 1);
        }
        if (k <= 0 || d <= 0) {
            std::printf("bench_editor: a run failed\n");
            return 1;
        }
        ratios.push_back(k / d);
        own.push_back(k);
        peer.push_back(d);
        ownStart.push_back(bench::Run(kioskStart, 1));
        peerStart.push_back(bench::Run(djpegStart, 1));
    }
    const double ks = bench::Summarise(ownStart).Median, ds = bench::Summarise(peerStart).Median;
    for (int r = 0; r < Rounds; ++r)
        equalised.push_back((own[std::size_t(r)] - ks) / (peer[std::size_t(r)] - ds));
    const bench::Summary ratio = bench::Summarise(ratios), even = bench::Summarise(equalised);
    std::printf("bench_editor: 6000x4000 q90 into the 600 x 600 box, %d paired runs\n", Rounds);
    std::printf("whole processes: kiosk open median %.1f ms, djpeg -scale 1/8 median %.1f ms; ratio %s (%s-%s)\n",
                bench::Summarise(own).Median, bench::Summarise(peer).Median, bench::Fixed(ratio.Median).c_str(),
                bench::Fixed(ratio.Low).c_str(), bench::Fixed(ratio.High).c_str());
    std::printf("start-up (no work): kiosk %.1f ms, djpeg %.1f ms; equalised ratio %s (%s-%s)\n", ks, ds,
                bench::Fixed(even.Median).c_str(), bench::Fixed(even.Low).c_str(), bench::Fixed(even.High).c_str());
    std::printf("editor: %s x djpeg\n", bench::Fixed(even.Median).c_str());
    return 0;
}
