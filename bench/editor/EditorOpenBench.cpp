// Opening a 24 MP camera photo in the real kiosk's editor, from the press on its cell to the
// painted editor, against one djpeg -scale 1/8 process (the smallest scale that still covers
// the 600 x 600 box) on the card's same file; paired runs, the side that goes first
// alternating; on all cores and pinned to 2 (taskset on both sides). Ends with
//   editor: 15 cores: R x djpeg (low-high); kiosk K ms, djpeg D ms
#include "Cards.h"
#include "KioskRig.h"
#include "Poison.h"
#include "Processes.h"

#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace {

constexpr int Rounds = 9;

std::string Figure(const std::string& card, bool pinned)
{
    const std::string label = pinned ? "2 cores" : std::to_string(QThread::idealThreadCount()) + " cores";
    KioskRig rig({card, {}, pinned});
    if (!rig.Start())
        return "editor: " + label + ": not measured, " + rig.Why();
    const std::vector<std::string> catalogue = rig.Catalogue();
    const int k = CardPhotos::EditorPhoto();
    const std::vector<bench::Command> djpeg{
        KioskRig::OnCores({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", catalogue.at(std::size_t(k))}, pinned)};
    std::vector<double> ratios, own, peer;
    int poison = 0;
    double paint = 0, delivery = 0, xdotool = 0;
    for (int r = 0; r <= Rounds; ++r) {
        double e = 0, d = 0;
        const auto open = [&] {
            e = rig.Press(10 + 190 * k + 90, 70, "editor");
            paint = rig.LastPaint();
            delivery = rig.LastDelivery();
            xdotool = rig.LastXdotool();
            if (r == 0 && e > 0)
                poison = Poison::Count(rig.Shot(), QRect(0, 0, 1024, 768));
            rig.Click(856 + 40, 656 + 40); // cancel: the browser again
        };
        if (r % 2) {
            open();
            d = bench::Run(djpeg, 1);
        } else {
            d = bench::Run(djpeg, 1);
            open();
        }
        if (e <= 0 || d <= 0)
            return "editor: " + label + ": not measured, a run failed";
        std::printf("    round %d: kiosk %.1f ms (press in %.1f ms, the last paint %.1f ms; xdotool's own start %.1f ms, "
                    "not counted), djpeg %.1f ms%s\n", r, e, delivery, paint, xdotool, d, r == 0 ? " (warm-up)" : "");
        if (r == 0)
            continue;
        ratios.push_back(e / d);
        own.push_back(e);
        peer.push_back(d);
    }
    const bench::Summary ratio = bench::Summarise(ratios);
    char line[400];
    // An editor that shows the embedded preview is measured, but is no headline.
    const std::string caught = poison > 0 ? "NOT A HEADLINE, the editor shows the embedded preview: " : "";
    std::snprintf(line, sizeof line, "editor: %s: %s%s x djpeg (%s-%s); kiosk %.0f ms, djpeg %.0f ms", label.c_str(),
                  caught.c_str(), bench::Fixed(ratio.Median).c_str(), bench::Fixed(ratio.Low).c_str(), bench::Fixed(ratio.High).c_str(),
                  bench::Summarise(own).Median, bench::Summarise(peer).Median);
    return line;
}

} // namespace

int main()
{
    for (const char* program : {"djpeg", "xdotool"})
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            std::printf("editor: not measured, %s not found (scripts/setup.sh installs it)\n", program);
            return 1;
        }
    const std::string card = bench::CameraCard();
    if (card.empty()) {
        std::printf("editor: not measured, no card image (needs root, exFAT and loop devices)\n");
        return 1;
    }
    std::printf("bench_editor: the real kiosk under Xvfb, press on the cell to the painted editor; %s "
                "(photos.txt); %d paired runs after one warm-up\n", CardPhotos::CameraName(CardPhotos::EditorPhoto()).toStdString().c_str(), Rounds);
    std::vector<std::string> lines;
    for (bool pinned : {false, true}) {
        lines.push_back(Figure(card, pinned));
        std::printf("  %s\n", lines.back().c_str());
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
