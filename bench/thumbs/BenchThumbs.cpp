// Times one browser page of 20 camera photos without embedded previews into 180 x 120 cells,
// every cell the photo itself decoded, as whole processes side by side with its peers on
// the same files in the same (warm) page cache:
//   the kiosk:      bench_thumbs --page FILES...  (the browser's decoder pool on all cores)
//   djpeg:          djpeg -scale 1/8 -outfile /dev/null FILE, one process per file, all cores
//   vipsthumbnail:  vipsthumbnail --size 180x120 -o OUT/%s.jpg FILE, likewise
// Paired rounds in rotating order. The kiosk pays its start-up once, not per page, and its
// process loads the whole toolkit: each side's start-up (one process doing no work: the
// kiosk side exiting at once, a peer on an 8 x 8 JPEG) is measured alike and taken off once
// per round. Prints whole-process and equalised median ratios with their spread, on all
// cores and on 2, and last the figure line (equalised, all cores).
#include "CameraPhotos.h"

#include "../Processes.h"
#include "platform/Volume.h"
#include "platform/qt/ThumbnailPool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QThread>

#include <sched.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

const QSize Cell(180, 120);
constexpr int Rounds = 9;

// The page as the browser loads it, minus the boxes (the files' folder standing for the
// medium, watched the same way): exit status 0 when every cell decoded.
int LoadPage(int argc, char** argv)
{
    QList<ThumbnailPool::Request> cells;
    std::string root;
    for (int k = 2; k < argc; ++k) {
        root = std::filesystem::path(argv[k]).parent_path().string();
        cells.append({argv[k], Cell, root});
    }
    ThumbnailPool pool;
    qsizetype shown = 0;
    pool.Load(cells, [&](qsizetype, QImage&& image) {
        shown += image.isNull() ? 0 : 1;
        return true;
    }, [&] { return IsVolumePresent(root); });
    return shown == cells.size() ? 0 : 1;
}

struct Ratios {
    bench::Summary Vips, Djpeg, EvenVips, EvenDjpeg;
    double Kiosk = 0;
};

Ratios Measure(const std::string& self, const std::vector<std::string>& files, const std::string& out,
               const std::string& tiny, int cores)
{
    const std::vector<bench::Command> kioskStart{{self, "--start"}};
    const std::vector<bench::Command> djpegStart{{"djpeg", "-outfile", "/dev/null", tiny}};
    const std::vector<bench::Command> vipsStart{{"vipsthumbnail", "--size", "8x8", "-o", out + "/%s.jpg", tiny}};
    bench::Command page{self, "--page"};
    page.insert(page.end(), files.begin(), files.end());
    const std::vector<bench::Command> kiosk{page};
    const auto djpeg = bench::PerFile({"djpeg", "-scale", "1/8", "-outfile", "/dev/null"}, files);
    const auto vips = bench::PerFile({"vipsthumbnail", "--size", "180x120", "-o", out + "/%s.jpg"}, files);
    // Warm the page cache and every program once.
    bench::Run(kiosk, 1);
    bench::Run(djpeg, cores);
    bench::Run(vips, cores);
    std::vector<double> toVips, toDjpeg, own, evenVips, evenDjpeg;
    for (int r = 0; r < Rounds; ++r) {
        double k = 0, d = 0, v = 0;
        const auto kioskRun = [&] { k = bench::Run(kiosk, 1); };
        const auto djpegRun = [&] { d = bench::Run(djpeg, cores); };
        const auto vipsRun = [&] { v = bench::Run(vips, cores); };
        if (r % 3 == 0) { kioskRun(); djpegRun(); vipsRun(); }
        if (r % 3 == 1) { djpegRun(); vipsRun(); kioskRun(); }
        if (r % 3 == 2) { vipsRun(); kioskRun(); djpegRun(); }
        if (k <= 0 || d <= 0 || v <= 0) {
            std::fprintf(stderr, "bench_thumbs: a run failed (kiosk %g, djpeg %g, vips %g)\n", k, d, v);
            std::exit(1);
        }
        toVips.push_back(k / v);
        toDjpeg.push_back(k / d);
        own.push_back(k);
        const double ks = bench::Run(kioskStart, 1), ds = bench::Run(djpegStart, 1), vs = bench::Run(vipsStart, 1);
        evenVips.push_back((k - ks) / (v - vs));
        evenDjpeg.push_back((k - ks) / (d - ds));
        std::printf("  round %d on %d cores: kiosk %.0f ms, djpeg %.0f ms, vipsthumbnail %.0f ms\n", r + 1, cores, k, d, v);
    }
    return {bench::Summarise(toVips), bench::Summarise(toDjpeg), bench::Summarise(evenVips),
            bench::Summarise(evenDjpeg), bench::Summarise(own).Median};
}

void Report(const std::string& what, const Ratios& r)
{
    const auto line = [&](const char* kind, const bench::Summary& vips, const bench::Summary& djpeg) {
        std::printf("%s, %s: %s x vipsthumbnail (%s-%s), %s x djpeg (%s-%s)\n", what.c_str(), kind,
                    bench::Fixed(vips.Median).c_str(), bench::Fixed(vips.Low).c_str(), bench::Fixed(vips.High).c_str(),
                    bench::Fixed(djpeg.Median).c_str(), bench::Fixed(djpeg.Low).c_str(),
                    bench::Fixed(djpeg.High).c_str());
    };
    std::printf("%s: page %.0f ms as a whole process\n", what.c_str(), r.Kiosk);
    line("whole processes", r.Vips, r.Djpeg);
    line("start-up equalised", r.EvenVips, r.EvenDjpeg);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--page") == 0)
        return LoadPage(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0)
        return 0;
    for (const char* program : {"djpeg", "vipsthumbnail"})
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("bench_thumbs: %s not found\n", program);
            return 1;
        }
    const QString cache = QDir::tempPath() + "/kiosk-bench-thumbs-24mp";
    const QStringList photos = CameraPhotos::Ensure(cache, 20, {6000, 4000}, {});
    std::vector<std::string> files;
    for (const QString& photo : photos)
        files.push_back(QFile::encodeName(photo).toStdString());
    const std::string out = QFile::encodeName(cache).toStdString() + "/vips-out";
    QDir().mkpath(QString::fromStdString(out));
    const std::string tiny = QFile::encodeName(cache).toStdString() + "/tiny.jpg";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(tiny), "jpeg");
    const std::string self = QFile::encodeName(QString::fromLocal8Bit(argv[0])).toStdString();
    const int cores = QThread::idealThreadCount();
    std::printf("bench_thumbs: 20 JPEGs 6000x4000 q90 without embedded previews, cells 180x120, "
                "every cell the photo decoded; %d rounds, whole processes\n", Rounds);

    const Ratios all = Measure(self, files, out, tiny, cores);
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    Ratios pair{};
    const bool pinned = ::sched_setaffinity(0, sizeof two, &two) == 0;
    if (pinned)
        pair = Measure(self, files, out, tiny, 2);
    Report("on " + std::to_string(cores) + " cores", all);
    if (pinned)
        Report("on 2 cores", pair);
    // The first picture of every cell is the final one: no embedded preview stands in.
    std::printf("thumbs: %s x vipsthumbnail, %s x djpeg\n", bench::Fixed(all.EvenVips.Median).c_str(),
                bench::Fixed(all.EvenDjpeg.Median).c_str());
    return 0;
}
