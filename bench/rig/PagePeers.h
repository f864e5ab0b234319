#pragma once
// The peers of a page of thumbnails in their best form, one process per file with as many at
// once as there are cores (two when pinned, each under taskset on cores 0 and 1):
//   djpeg -scale 1/8 -outfile /dev/null FILE
//   vipsthumbnail --size CELL -o OUT/%s.jpg FILE
// and the paired rounds against the kiosk turning pages, the side that goes first rotating.
#include "KioskRig.h"
#include "Processes.h"

#include <QSize>
#include <QThread>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct PageFigures {
    Summary ToDjpeg, ToVips;
    double Kiosk = 0, Djpeg = 0, Vips = 0; // medians, ms
    bool Failed = false;
};

inline std::vector<Command> Pinned(const std::vector<Command>& commands, bool pinned)
{
    std::vector<Command> out;
    for (const Command& c : commands)
        out.push_back(KioskRig::OnCores(c, pinned));
    return out;
}

// Rounds of: the kiosk turning to a page (timed from the press to the painted page), djpeg
// and vipsthumbnail on that page's files. The first round warms every side and is not counted.
inline PageFigures PagePairs(KioskRig& rig, const std::vector<std::string>& catalogue, int cells, QSize cell,
                             bool pinned, int rounds, const std::string& out, const char* label)
{
    const int cores = pinned ? 2 : QThread::idealThreadCount();
    const int pages = int(catalogue.size()) / cells;
    const std::string size = std::to_string(cell.width()) + "x" + std::to_string(cell.height());
    std::vector<double> kiosk, djpeg, vips, toDjpeg, toVips;
    int page = 0, step = 1;
    PageFigures figures;
    for (int r = 0; r <= rounds; ++r) {
        if (page + step < 0 || page + step >= pages)
            step = -step;
        page += step;
        const std::vector<std::string> files(catalogue.begin() + page * cells, catalogue.begin() + (page + 1) * cells);
        const auto d = Pinned(PerFile({"djpeg", "-scale", "1/8", "-outfile", "/dev/null"}, files), pinned);
        const auto v = Pinned(PerFile({"vipsthumbnail", "--size", size, "-o", out + "/%s.jpg"}, files), pinned);
        double k = 0, dj = 0, vi = 0;
        const std::function<void()> sides[] = {
            [&] { k = step > 0 ? rig.Press(932, 691, "page") : rig.Press(828, 691, "page"); },
            [&] { dj = Run(d, cores); },
            [&] { vi = Run(v, cores); }};
        for (int s = 0; s < 3; ++s)
            sides[(r + s) % 3]();
        if (k <= 0 || dj <= 0 || vi <= 0) {
            std::printf("  %s: a run failed (kiosk %g, djpeg %g, vipsthumbnail %g)\n", label, k, dj, vi);
            figures.Failed = true;
            return figures;
        }
        std::printf("    %s round %d, page %d: kiosk %.0f ms (press in %.1f ms, the last paint %.1f ms), djpeg %.0f ms, "
                    "vipsthumbnail %.0f ms%s\n", label, r, page + 1, k, rig.LastDelivery(), rig.LastPaint(), dj, vi,
                    r == 0 ? " (warm-up)" : "");
        if (r == 0)
            continue;
        kiosk.push_back(k);
        djpeg.push_back(dj);
        vips.push_back(vi);
        toDjpeg.push_back(k / dj);
        toVips.push_back(k / vi);
    }
    figures.ToDjpeg = Summarise(toDjpeg);
    figures.ToVips = Summarise(toVips);
    figures.Kiosk = Summarise(kiosk).Median;
    figures.Djpeg = Summarise(djpeg).Median;
    figures.Vips = Summarise(vips).Median;
    return figures;
}

// "R x peer (low-high)".
inline std::string Ratio(const Summary& s, const std::string& peer)
{
    return Fixed(s.Median) + " x " + peer + " (" + Fixed(s.Low) + "-" + Fixed(s.High) + ")";
}

} // namespace bench
