// Times one page of 20 phone photos (HEIC, 4032 x 3024, a quarter of them portraits stored on
// their side) into 180 x 120 cells: the kiosk's page load (heic_page) against vipsthumbnail,
// which reads HEIF through the same libheif. Both sides are whole processes on the same files
// in the same (warm) cache; vipsthumbnail runs in its faster form, one process for the page or
// one per core, whichever is faster. Runs alternate; the figure is the median of the paired
// ratios (below 1: the kiosk is faster).
#include "HeifWriter.h"
#include "PhotoPainter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int PageSize = 20;
constexpr int Pairs = 7;
const QSize Phone(4032, 3024);

void Say(const QString& line)
{
    std::fputs(qPrintable(line + "\n"), stdout);
    std::fflush(stdout);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString Ms(double ms) { return QString::number(ms, 'f', 1) + " ms"; }

// Photo k as a phone writes it: every fourth one a portrait stored on its side with the
// orientation that turns it upright, with or without the embedded 320 x 240 thumbnail.
void MakePhoto(const QString& file, int k, bool thumbnail)
{
    const bool portrait = k % 4 == 1;
    const QImage upright = PhotoPainter().Paint(portrait ? Phone.transposed() : Phone, k + 1,
                                                QStringLiteral("IMG_%1").arg(k + 1));
    HeifWriter::Picture picture;
    picture.Stored = portrait ? upright.transformed(QTransform().rotate(-90)) : upright;
    picture.Orientation = portrait ? 6 : 1;
    if (thumbnail)
        picture.Thumbnail = picture.Stored;
    const QByteArray bytes = HeifWriter::Encode(picture);
    QFile out(file + ".part");
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush()) {
        out.close();
        QFile::remove(file);
        out.rename(file);
    }
}

QStringList EnsurePhotos(const QString& folder, bool thumbnail)
{
    QDir().mkpath(folder);
    QStringList files;
    QList<int> missing;
    for (int k = 0; k < PageSize; ++k) {
        files << QDir(folder).filePath(QStringLiteral("IMG_%1.HEIC").arg(5001 + k));
        if (!QFile::exists(files.last()))
            missing << k;
    }
    QtConcurrent::blockingMap(missing, [&](int k) { MakePhoto(files[k], k, thumbnail); });
    for (const QString& file : files)
        if (!QFile::exists(file))
            return {};
    return files;
}

// Milliseconds from the first start to the last end of the processes; -1 when one failed.
// Quiet drops what they write to standard error (vipsthumbnail warns about every colour
// profile it ignores).
double RunAll(const std::vector<std::pair<QString, QStringList>>& commands, bool quiet = false)
{
    std::vector<std::unique_ptr<QProcess>> running;
    QElapsedTimer clock;
    clock.start();
    for (const auto& [program, args] : commands) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setStandardOutputFile(QProcess::nullDevice());
        if (quiet)
            running.back()->setStandardErrorFile(QProcess::nullDevice());
        else
            running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.back()->start(program, args);
    }
    bool ok = true;
    for (auto& p : running)
        ok = p->waitForFinished(300000) && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0 && ok;
    return ok ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

struct Result {
    double Kiosk, VipsOne, VipsCores, Ratio;
    bool CoresBest;
};

// A warm-up round runs the kiosk and both forms of vipsthumbnail and picks vipsthumbnail's
// faster form; then the kiosk and that form run in turn, in pairs.
bool Measure(const QString& page, const QString& vips, const QStringList& files, const QString& out, Result& result)
{
    const QStringList vipsArgs{"--size", "180x120", "-o", out + "/%s.jpg"};
    const int cores = QThread::idealThreadCount();
    const std::vector<std::pair<QString, QStringList>> onePage{{vips, vipsArgs + files}};
    std::vector<std::pair<QString, QStringList>> perCore(std::size_t(std::min(cores, int(files.size()))));
    for (qsizetype k = 0; k < files.size(); ++k) {
        auto& c = perCore[std::size_t(k) % perCore.size()];
        if (c.second.isEmpty())
            c = {vips, vipsArgs};
        c.second << files[k];
    }
    for (const QString& file : files) {
        QFile f(file); // the page cache holds every file for everyone
        if (!f.open(QIODevice::ReadOnly) || f.readAll().isEmpty())
            return false;
    }
    if (RunAll({{page, files}}) < 0)
        return false;
    result.VipsOne = RunAll(onePage, true);
    result.VipsCores = RunAll(perCore, true);
    if (result.VipsOne < 0 || result.VipsCores < 0)
        return false;
    result.CoresBest = result.VipsCores < result.VipsOne;
    std::vector<double> kiosk, peer, ratios;
    for (int pair = 0; pair < Pairs; ++pair) {
        kiosk.push_back(RunAll({{page, files}}));
        peer.push_back(RunAll(result.CoresBest ? perCore : onePage, true));
        if (kiosk.back() < 0 || peer.back() < 0)
            return false;
        ratios.push_back(kiosk.back() / peer.back());
    }
    result.Kiosk = Median(kiosk);
    (result.CoresBest ? result.VipsCores : result.VipsOne) = Median(peer);
    result.Ratio = Median(ratios);
    return true;
}

QString Describe(const Result& r)
{
    // The slower form ran once, in the warm-up round.
    return QStringLiteral("kiosk page %1, vipsthumbnail one process %2%3, one process per core %4%5")
        .arg(Ms(r.Kiosk), Ms(r.VipsOne), r.CoresBest ? " (once)" : "", Ms(r.VipsCores), r.CoresBest ? "" : " (once)");
}

QString RatioLine(const Result& r)
{
    return QStringLiteral("%1 x vipsthumbnail (%2)")
        .arg(QString::number(r.Ratio, 'f', 3), r.CoresBest ? "one process per core" : "one process");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString cache = QDir::tempPath() + "/kiosk-bench-heic-v1";
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Without it every process of the kiosk's side warns on start.
        QDir().mkpath(cache + "/runtime");
        QFile::setPermissions(cache + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(cache + "/runtime"));
    }
    QGuiApplication app(argc, argv);
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (vips.isEmpty()) {
        Say("bench_heic: vipsthumbnail not found (package libvips-tools)");
        return 1;
    }
    const QString page = QCoreApplication::applicationDirPath() + "/heic_page";
    const QStringList phone = EnsurePhotos(cache + "/phone", true);
    const QStringList plain = EnsurePhotos(cache + "/plain", false);
    if (phone.isEmpty() || plain.isEmpty()) {
        Say("bench_heic: the photos could not be made in " + cache);
        return 1;
    }
    qint64 bytes = 0;
    for (const QString& file : phone)
        bytes += QFileInfo(file).size();
    const QString out = cache + "/vips-out";
    QDir().mkpath(out);
    Say(QStringLiteral("bench_heic: 20 HEIC 4032x3024 (5 portraits stored on their side), %1 MB each on average; "
                       "cells 180x120; whole processes; %2 cores; median of %3 paired runs")
            .arg(QString::number(double(bytes) / double(phone.size()) / 1e6, 'f', 1))
            .arg(QThread::idealThreadCount())
            .arg(Pairs));
    Result withThumbnail{}, without{};
    if (!Measure(page, vips, phone, out, withThumbnail) || !Measure(page, vips, plain, out, without)) {
        Say("bench_heic: a run failed");
        return 1;
    }
    Say("with the phone's 320x240 thumbnail:  " + Describe(withThumbnail));
    Say("without an embedded thumbnail:       " + Describe(without));
    // The headline decodes every photo whole on both sides; reading the phone's own
    // thumbnail is different work and stays a side figure.
    Say("with the phone's thumbnail (different work, not the headline): " + RatioLine(withThumbnail));
    Say("thumbs-heic: " + RatioLine(without));
    return 0;
}
