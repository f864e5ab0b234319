// A page of camera photos in the real kiosk, from the press on the page arrow to the painted
// page, against djpeg -scale 1/8 and vipsthumbnail one process per file on all cores, on the
// card's own files (see bench/rig/PagePeers.h): at 20 cells of 180 x 120 (the demo's grid) and
// 30 of 140 x 92 (the grid's most), on all cores and pinned to 2. The card: the 30 camera
// photos of the set in DCIM/100CANON and again in DCIM/101CANON (60 photos, 2 or 3 pages).
// Ends with a line per grid and core count:
//   thumbs: 20 cells, 15 cores: K x djpeg (low-high), V x vipsthumbnail (low-high); medians
#include "Cards.h"
#include "KioskRig.h"
#include "PagePeers.h"
#include "Poison.h"

#include <QDir>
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
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
