// Times one page of thumbnails as the browser loads it, next to vipsthumbnail and a
// plain full decode of the same files, and prints the ratios.
#include "CameraPhotos.h"

#include "platform/qt/ThumbnailPool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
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

// A page load: workers decode, this thread turns each cell into what it paints, in order.
bool PageLoad(ThumbnailPool& pool, const QStringList& files, bool allowExif)
{
    QList<ThumbnailPool::Request> cells;
    for (const QString& file : files)
        cells.append({file, Cell, allowExif});
    int shown = 0;
    pool.Load(cells, [&](qsizetype, QImage&& image) {
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        shown += pixmap.isNull() ? 0 : 1;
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
    QGuiApplication app(argc, argv);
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
    Say(QString("bench_thumbs: 20 JPEGs 4000x3000 q90, %1 MB each on average, 160x120 Exif thumbnail; cells 180x120; %2 cores")
            .arg(QString::number(double(bytes) / double(files.size()) / 1e6, 'f', 1))
            .arg(QThread::idealThreadCount()));
    FullDecode(files); // warm the page cache for everyone
    double page = Median(9, [&] { return PageLoad(pool, files, true); });
    double scaled = Median(5, [&] { return PageLoad(pool, files, false); });
    double peer = Median(5, [&] { return Vips(vips, files, out); });
    double full = Median(3, [&] { return FullDecode(files); });
    if (page <= 0 || scaled <= 0 || peer <= 0 || full <= 0) {
        Say("bench_thumbs: a run failed");
        return 1;
    }
    Say("page load, Exif thumbnails:            " + Ms(page));
    Say("page load, decoder only (DCT scaling): " + Ms(scaled));
    Say("vipsthumbnail --size 180x120:          " + Ms(peer));
    Say("full decode, QImage load one by one:   " + Ms(full));
    Say(QString("without Exif thumbnails: %1 x vipsthumbnail, %2 x faster than full decode")
            .arg(QString::number(scaled / peer, 'f', 3), QString::number(full / scaled, 'f', 1)));
    Say(QString("thumbs: %1 x vipsthumbnail, %2 x faster than full decode")
            .arg(QString::number(page / peer, 'f', 3), QString::number(full / page, 'f', 1)));
    return 0;
}
