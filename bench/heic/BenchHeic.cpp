// A page of 20 phone photos (12 MP HEIC grids of 512 x 512 tiles, each with an embedded
// thumbnail in the poison colour) in the real kiosk, from the press on the page arrow to the
// painted page, every cell the primary image decoded; against vipsthumbnail one process per
// file on all cores, run on the same pictures stripped of their thumbnails (so that it
// decodes the primary too), from the same card. On all cores and pinned to 2. Ends with
//   thumbs-heic: 15 cores: R x vipsthumbnail (low-high); kiosk K ms, vipsthumbnail V ms
#include "Cards.h"
#include "KioskRig.h"
#include "Poison.h"
#include "PagePeers.h"

#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int Rounds = 5;
constexpr int PinnedRounds = 3;
constexpr int Cells = 20;

std::string Figure(const std::string& card, bool pinned, const std::string& out)
{
    const std::string label = pinned ? "2 cores" : std::to_string(QThread::idealThreadCount()) + " cores";
    const int cores = pinned ? 2 : QThread::idealThreadCount();
    KioskRig rig({card, {}, pinned});
    if (!rig.Start())
        return "thumbs-heic: " + label + ": not measured, " + rig.Why();
    // A page that shows the embedded thumbnails is measured, but is no headline.
    const int poison = Poison::Count(rig.Shot(), QRect(0, 0, 1024, 615));
    const std::string caught = poison > 0 ? "NOT A HEADLINE, the page shows the embedded thumbnails (" +
                                                std::to_string(poison) + " pixels): "
                                          : "";
    std::vector<double> ratios, own, peer;
    int page = 0;
    for (int r = 0; r <= (pinned ? PinnedRounds : Rounds); ++r) {
        page = 1 - page;
        std::vector<std::string> twins;
        for (int k = 0; k < Cells; ++k)
            twins.push_back(bench::StrippedTwin(rig.Mount(), k));
        const auto vips = bench::Pinned(bench::PerFile({"vipsthumbnail", "--size", "180x120", "-o", out + "/%s.jpg"},
                                                       twins), pinned);
        double k = 0, v = 0;
        const auto turn = [&] { k = page ? rig.Press(932, 691, "page") : rig.Press(828, 691, "page"); };
        if (r % 2) {
            turn();
            v = bench::Run(vips, cores);
        } else {
            v = bench::Run(vips, cores);
            turn();
        }
        if (k <= 0 || v <= 0)
            return "thumbs-heic: " + label + ": not measured, a run failed";
        std::printf("    round %d, page %d: kiosk %.0f ms (press in %.1f ms, the last paint %.1f ms), vipsthumbnail %.0f ms%s\n",
                    r, page + 1, k, rig.LastDelivery(), rig.LastPaint(), v, r == 0 ? " (warm-up)" : "");
        if (r == 0)
            continue;
        ratios.push_back(k / v);
        own.push_back(k);
        peer.push_back(v);
    }
    const bench::Summary ratio = bench::Summarise(ratios);
    char line[400];
    std::snprintf(line, sizeof line, "thumbs-heic: %s: %s%s x vipsthumbnail (%s-%s); kiosk %.0f ms, vipsthumbnail %.0f ms",
                  label.c_str(), caught.c_str(), bench::Fixed(ratio.Median).c_str(), bench::Fixed(ratio.Low).c_str(),
                  bench::Fixed(ratio.High).c_str(), bench::Summarise(own).Median, bench::Summarise(peer).Median);
    return line;
}

} // namespace

int main()
{
    for (const char* program : {"vipsthumbnail", "xdotool"})
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("thumbs-heic: not measured, %s not found (scripts/setup.sh installs it)\n", program);
            return 1;
        }
    const std::string card = bench::PhoneCard();
    if (card.empty()) {
        std::printf("thumbs-heic: not measured, no card image (needs root, exFAT and loop devices)\n");
        return 1;
    }
    const std::string out = KioskRig::DataFolder() + "/vips-out";
    std::filesystem::create_directories(out);
    std::printf("bench_heic: the real kiosk under Xvfb, press to painted page; 40 phone HEICs (%s/photos.txt), "
                "vipsthumbnail on their stripped twins; %d paired rounds (%d on 2 cores) after one warm-up\n", CARD_PHOTOS_DIR, Rounds, PinnedRounds);
    std::vector<std::string> lines;
    for (bool pinned : {false, true}) {
        lines.push_back(Figure(card, pinned, out));
        std::printf("  %s\n", lines.back().c_str());
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
