// Times one page of thumbnails as the browser loads it, next to vipsthumbnail and a
// plain full decode of the same files, and prints the ratios.
#include "CameraPhotos.h"

#include "platform/Forms.h"
#include "platform/Thumbnails.h"
#include "platform/qt/ThumbnailPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QSize Cell(180, 120);

void Say(const QString& line)
{
    std::fputs(qPrintable(line + "\n"), stdout);
    std::fflush(stdout);
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', ms < 10 ? 2 : 1) + " ms";
}

// The median of several runs, in milliseconds.
double Median(int runs, const std::function<bool()>& once)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!once())
            return -1;
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The browser's page: 20 picture boxes of 180 x 120, Proportional and Center, 5 by 4.
struct Page {
    Page() : Form(1024, 753)
    {
        for (int k = 0; k < 20; ++k) {
            auto cell = std::make_unique<TImage>(&Form);
            cell->SetProportional(true);
            cell->SetCenter(true);
            cell->SetBounds(10 + (k % 5) * 190, 10 + (k / 5) * 140, Cell.width(), Cell.height());
            Cells.push_back(std::move(cell));
        }
        Form.Show();
    }

    TForm Form;
    std::vector<std::unique_ptr<TImage>> Cells;
};

// A page load as the browser does it: the workers decode, this thread puts each picture
// into its box and paints the box at once, in cell order.
bool PageLoad(TThumbnails& thumbnails, Page& page, const QStringList& files)
{
    std::vector<TThumbnails::TCell> cells;
    for (qsizetype k = 0; k < files.size(); ++k) {
        page.Cells[std::size_t(k)]->Hide();
        cells.push_back({files[k].toStdString(), page.Cells[std::size_t(k)].get()});
    }
    int shown = 0;
    thumbnails.Load(cells, [&](std::size_t k, bool loaded) {
        if (loaded) {
            page.Cells[k]->Show();
            page.Cells[k]->Repaint();
            ++shown;
        }
        return true;
    });
    return shown == files.size();
}

// The same with the Exif thumbnails ignored: every cell goes through the scaled decoder.
bool DecoderOnly(ThumbnailPool& pool, const QStringList& files)
{
    QList<ThumbnailPool::Request> cells;
    for (const QString& file : files)
        cells.append({QFile::encodeName(file).toStdString(), Cell, false});
    int shown = 0;
    pool.Load(cells, [&](qsizetype, QImage&& image) {
        shown += QPixmap::fromImage(std::move(image)).isNull() ? 0 : 1;
        return true;
    });
    return shown == files.size();
}

bool Vips(const QString& program, const QStringList& files, const QString& out)
{
    QStringList args{"--size", "180x120", "-o", out + "/%s.jpg"};
    QProcess vips;
    vips.start(program, args + files);
    return vips.waitForFinished(120000) && vips.exitStatus() == QProcess::NormalExit && vips.exitCode() == 0;
}

bool FullDecode(const QStringList& files)
{
    for (const QString& file : files)
        if (QImage(file).isNull())
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (vips.isEmpty()) {
        Say("bench_thumbs: vipsthumbnail not found (package libvips-tools)");
        return 1;
    }
    const QString cache = QDir::tempPath() + "/kiosk-bench-thumbs-v1";
    QStringList files = CameraPhotos::Ensure(cache, 20, {4000, 3000}, {160, 120});
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    const QString out = cache + "/vips-out";
    QDir().mkpath(out);
    ThumbnailPool pool;
    TThumbnails thumbnails;
    app.ShowWindow(); // so that every Repaint really paints
    Page page;
    Say(QString("bench_thumbs: 20 JPEGs 4000x3000 q90, %1 MB each on average, 160x120 Exif thumbnail; cells 180x120; %2 cores")
            .arg(QString::number(double(bytes) / double(files.size()) / 1e6, 'f', 1))
            .arg(QThread::idealThreadCount()));
    FullDecode(files); // warm the page cache for everyone
    double paged = Median(9, [&] { return PageLoad(thumbnails, page, files); });
    double scaled = Median(5, [&] { return DecoderOnly(pool, files); });
    double peer = Median(5, [&] { return Vips(vips, files, out); });
    double full = Median(3, [&] { return FullDecode(files); });
    if (paged <= 0 || scaled <= 0 || peer <= 0 || full <= 0) {
        Say("bench_thumbs: a run failed");
        return 1;
    }
    Say("page load into picture boxes:          " + Ms(paged));
    Say("page load, decoder only (DCT scaling): " + Ms(scaled));
    Say("vipsthumbnail --size 180x120:          " + Ms(peer));
    Say("full decode, QImage load one by one:   " + Ms(full));
    Say(QString("without Exif thumbnails: %1 x vipsthumbnail, %2 x faster than full decode")
            .arg(QString::number(scaled / peer, 'f', 3), QString::number(full / scaled, 'f', 1)));
    Say(QString("thumbs: %1 x vipsthumbnail, %2 x faster than full decode")
            .arg(QString::number(paged / peer, 'f', 3), QString::number(full / paged, 'f', 1)));
    return 0;
}
