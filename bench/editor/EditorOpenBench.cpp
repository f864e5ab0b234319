// Times what the customer waits for when a photo opens in the editor: TPicture::LoadFromFile
// of a 12-megapixel camera JPEG and the first paint of the 600 x 600 proportional photo box
// (decoded at box size), side by side with
//   djpeg -scale 1/4 -outfile /dev/null PHOTO
// (the same JPEG scaled in the decoder to 1000 x 750, the smallest scale that still covers
// the box), and prints the ratio of the medians as its last line. Runs offscreen.
#include "platform/Application.h"
#include "platform/Forms.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string Base = "/tmp/kiosk-bench-editor";
const std::string Photo = Base + "/IMG_0001.jpg";
constexpr int Runs = 9;

// A 4000 x 3000 photo with gradients and noise, so the decoder has real work; made once.
void MakePhoto()
{
    if (std::filesystem::exists(Photo))
        return;
    std::filesystem::create_directories(Base);
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = static_cast<int>(random.bounded(48u));
            line[x] = qRgb((x / 16 + noise) & 0xFF, (y / 12 + noise) & 0xFF, ((x + y) / 28) & 0xFF);
        }
    }
    if (!image.save(QString::fromStdString(Photo), "JPG", 90)) {
        std::fprintf(stderr, "bench_editor: cannot write %s\n", Photo.c_str());
        std::exit(1);
    }
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The editor's photo box: 600 x 600, proportional, in a 600 x 400 panel on a shown form.
double TimeOpen(TImage& box)
{
    box.Picture().Clear();
    const auto start = std::chrono::steady_clock::now();
    box.Picture().LoadFromFile(Photo);
    // Render the box into an image: the paint, and with it the decode, surely happens.
    const QPixmap shown = box.Widget()->grab();
    const double t = Seconds(start);
    if (shown.isNull()) {
        std::fprintf(stderr, "bench_editor: the photo box did not paint\n");
        std::exit(1);
    }
    return t;
}

double TimeDjpeg()
{
    const std::string command = "djpeg -scale 1/4 -outfile /dev/null '" + Photo + "'";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench_editor: djpeg failed (package libjpeg-turbo-progs)\n");
        std::exit(1);
    }
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    MakePhoto();
    TForm form(1024, 753);
    TPanel panel(&form);
    panel.SetBounds(8, 8, 600, 400);
    TImage box(&panel);
    box.SetBounds(0, -99, 600, 600);
    box.SetProportional(true);
    application.ShowWindow();
    form.Show();

    std::vector<double> open, djpeg;
    TimeOpen(box); // warm the file cache and the decoder
    TimeDjpeg();
    for (int i = 0; i < Runs; ++i) {
        open.push_back(TimeOpen(box));
        djpeg.push_back(TimeDjpeg());
    }
    std::printf("editor open (load + first paint): median %.1f ms over %d runs\n", Median(open) * 1000, Runs);
    std::printf("djpeg -scale 1/4:                 median %.1f ms over %d runs\n", Median(djpeg) * 1000, Runs);
    std::printf("ratio editor / djpeg: %.2f\n", Median(open) / Median(djpeg));
    return 0;
}
