// A page of camera photos in the real kiosk, from the press on the page arrow to the painted
// page, against djpeg -scale 1/8 and vipsthumbnail one process per file on all cores, on the
// card's own files (see bench/rig/PagePeers.h): at 20 cells of 180 x 120 (the demo's grid) and
// 30 of 140 x 92 (the grid's most), on all cores and pinned to 2. The card: the 30 camera
// photos of the set in DCIM/100CANON and again in DCIM/101CANON (60 photos, 2 or 3 pages).
// Ends with a line per grid and core count:
//   thumbs: 20 cells, 15 cores: K x djpeg (low-high), V x vipsthumbnail (low-high); medians
// and, pinned to 2 cores, a page of 20 progressive 48 MP photos, the largest a camera writes
// (4:2:0 and 4:4:4 in turn), against the same peers:
//   thumbs-large: 20 progressive 48 MP photos, 2 cores: S s; K x djpeg, V x vipsthumbnail
#include "Cards.h"
#include "KioskRig.h"
#include "PagePeers.h"
#include "Poison.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int Rounds = 7;
constexpr int PinnedRounds = 5;

struct Grid {
    int Cells;
    QSize Cell;
    const char* FotoSize;
};

std::string Figure(const std::string& card, const Grid& grid, bool pinned, const std::string& out)
{
    const std::string label = std::to_string(grid.Cells) + " cells, " +
                              (pinned ? std::string("2 cores") : std::to_string(QThread::idealThreadCount()) + " cores");
    KioskRig rig({card, {{"[Main][FotoSize]", grid.FotoSize}}, pinned});
    if (!rig.Start())
        return "thumbs: " + label + ": not measured, " + rig.Why();
    const std::vector<std::string> catalogue = rig.Catalogue();
    // A page that shows the photos' embedded previews is measured, but is no headline.
    const int poison = Poison::Count(rig.Shot(), QRect(0, 0, 1024, 615));
    const std::string caught = poison > 0 ? "NOT A HEADLINE, the page shows embedded previews (" +
                                                std::to_string(poison) + " pixels): "
                                          : "";
    const bench::PageFigures f =
        bench::PagePairs(rig, catalogue, grid.Cells, grid.Cell, pinned, pinned ? PinnedRounds : Rounds, out, label.c_str());
    if (f.Failed)
        return "thumbs: " + label + ": not measured, a run failed";
    char medians[160];
    std::snprintf(medians, sizeof medians, "; kiosk %.0f ms, djpeg %.0f ms, vipsthumbnail %.0f ms", f.Kiosk, f.Djpeg,
                  f.Vips);
    return "thumbs: " + label + ": " + caught + bench::Ratio(f.ToDjpeg, "djpeg") + ", " + bench::Ratio(f.ToVips, "vipsthumbnail") +
           medians;
}

constexpr int LargeRounds = 3;
constexpr int LargeKinds = 4;

// Two pages of 48 MP progressive photos: four made once into the benchmarks' folder, ten
// times each.
std::string LargeCard()
{
    std::vector<KioskRig::CardFile> files;
    const QString folder = QString::fromStdString(KioskRig::DataFolder()) + "/large";
    QDir().mkpath(folder);
    for (int k = 0; k < LargeKinds; ++k) {
        const QString path = folder + "/LARGE_" + QString::number(k) + ".JPG";
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(CameraPhoto::Make({{8000, 6000}, k % 2 == 1, true, 1, 92}, 100 + k)) <= 0)
                return {};
        }
    }
    for (int n = 0; n < 40; ++n)
        files.push_back({folder.toStdString() + "/LARGE_" + std::to_string(n % LargeKinds) + ".JPG",
                         "DCIM/100CANON/IMG_" + std::to_string(1001 + n) + ".JPG"});
    return KioskRig::MakeCard("large", files, 3LL << 30);
}

std::string LargeFigure(const std::string& out)
{
    const std::string label = "20 progressive 48 MP photos, 2 cores";
    const std::string card = LargeCard();
    if (card.empty())
        return "thumbs-large: not measured, no card image";
    KioskRig rig({card, {{"[Main][FotoSize]", "180"}}, true});
    if (!rig.Start())
        return "thumbs-large: " + label + ": not measured, " + rig.Why();
    const bench::PageFigures f = bench::PagePairs(rig, rig.Catalogue(), 20, {180, 120}, true, LargeRounds, out, label.c_str());
    if (f.Failed)
        return "thumbs-large: " + label + ": not measured, a run failed";
    char line[300];
    std::snprintf(line, sizeof line, "thumbs-large: %s: %.1f s; %s, %s; djpeg %.1f s, vipsthumbnail %.1f s", label.c_str(),
                  f.Kiosk / 1000, bench::Ratio(f.ToDjpeg, "djpeg").c_str(), bench::Ratio(f.ToVips, "vipsthumbnail").c_str(),
                  f.Djpeg / 1000, f.Vips / 1000);
    return line;
}

} // namespace

int main()
{
    for (const char* program : {"djpeg", "vipsthumbnail", "xdotool"})
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("thumbs: not measured, %s not found (scripts/setup.sh installs it)\n", program);
            return 1;
        }
    const std::string card = bench::CameraCard();
    if (card.empty()) {
        std::printf("thumbs: not measured, no card image (needs root, exFAT and loop devices)\n");
        return 1;
    }
    const std::string out = KioskRig::DataFolder() + "/vips-out";
    std::filesystem::create_directories(out);
    std::printf("bench_thumbs: the real kiosk under Xvfb, press to painted page; 60 camera photos 12-24 MP "
                "(%s/photos.txt); %d paired rounds (%d on 2 cores) after one warm-up\n", CARD_PHOTOS_DIR, Rounds, PinnedRounds);
    std::vector<std::string> lines;
    for (const Grid& grid : {Grid{20, {180, 120}, "180"}, Grid{30, {140, 92}, "140"}})
        for (bool pinned : {false, true}) {
            lines.push_back(Figure(card, grid, pinned, out));
            std::printf("  %s\n", lines.back().c_str());
        }
    lines.push_back(LargeFigure(out));
    std::printf("  %s\n", lines.back().c_str());
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
