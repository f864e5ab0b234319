// Times opening a 24-megapixel camera photo in the editor's photo box, as whole processes
// side by side on the same file in the same (warm) page cache:
//   the kiosk:  bench_editor --open PHOTO  (TPicture::LoadFromFile, then the picture decoded
//               at the size the proportional 600 x 600 box draws it, as its paint does)
//   djpeg:      djpeg -scale 1/8 -outfile /dev/null PHOTO  (the smallest scale that still
//               covers the box)
// Paired runs in alternating order; prints the median ratio with its spread, last the figure.
#include "../Processes.h"
#include "../thumbs/CameraPhotos.h"
#include "platform/Picture.h"
#include "platform/qt/PictureImpl.h"

#include <QDir>
#include <QFile>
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
    if (QStandardPaths::findExecutable("djpeg").isEmpty()) {
        std::printf("bench_editor: djpeg not found\n");
        return 1;
    }
    const QString cache = QDir::tempPath() + "/kiosk-bench-thumbs-24mp";
    const std::string photo = QFile::encodeName(CameraPhotos::Ensure(cache, 1, {6000, 4000}, {}).first()).toStdString();
    const std::string self = QFile::encodeName(QString::fromLocal8Bit(argv[0])).toStdString();
    const std::vector<bench::Command> kiosk{{self, "--open", photo}};
    const std::vector<bench::Command> djpeg{{"djpeg", "-scale", "1/8", "-outfile", "/dev/null", photo}};
    bench::Run(kiosk, 1);
    bench::Run(djpeg, 1);
    std::vector<double> ratios, own, peer;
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
    }
    const bench::Summary ratio = bench::Summarise(ratios);
    std::printf("bench_editor: 6000x4000 q90 into the 600 x 600 box, %d paired runs, whole processes\n", Rounds);
    std::printf("kiosk open: median %.1f ms; djpeg -scale 1/8: median %.1f ms; ratio %s (%s-%s)\n",
                bench::Summarise(own).Median, bench::Summarise(peer).Median, bench::Fixed(ratio.Median).c_str(),
                bench::Fixed(ratio.Low).c_str(), bench::Fixed(ratio.High).c_str());
    std::printf("editor: %s x djpeg\n", bench::Fixed(ratio.Median).c_str());
    return 0;
}
