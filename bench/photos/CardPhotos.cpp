/*
 * Builds a reproducible set of camera JPEGs and phone HEICs, with the properties of each picture
 * derived from its index alone. Write makes the folders, runs one job per picture in parallel and
 * saves a listing last. The path functions rebuild the same names from an index without looking at
 * the disk, so the naming and the rules on the index are what tie the writer to its readers.
 */
#include "CardPhotos.h"

#include "PhoneHeic.h"
#include "Scene.h"

#include <QDir>
#include <QFile>
#include <QTransform>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

const QSize Megapixels[] = {{4000, 3000}, {4608, 3456}, {5472, 3648}, {6000, 4000}};
const QSize Phone(4032, 3024);

QString Describe(const CameraShot& s)
{
    return QStringLiteral("%1x%2 %3 %4 orientation %5")
        .arg(s.Upright.width())
        .arg(s.Upright.height())
        .arg(s.FullChroma ? "4:4:4" : "4:2:0", s.Progressive ? "progressive" : "baseline")
        .arg(s.Orientation);
}

} // namespace

CameraShot CardPhotos::Camera(int k)
{
    // The periods differ, so the properties mix. For k = 9: 9 % 4 = 1 gives 4608x3456, 9 / 4 = 2
    // is even and gives 4:2:0, 9 % 3 = 0 stays baseline, and 9 % 5 = 4 with an odd k gives
    // orientation 6, upright 3456x4608.
    CameraShot shot;
    shot.Upright = Megapixels[k % 4];
    shot.FullChroma = (k / 4) % 2 == 1;
    shot.Progressive = k % 3 == 2;
    if (k % 5 == 4) {
        shot.Orientation = k % 2 ? 6 : 8;
        shot.Upright.transpose();
    }
    return shot;
}

QString CardPhotos::CameraName(int k) { return QStringLiteral("IMG_%1.JPG").arg(k + 1, 4, 10, QChar('0')); }
QString CardPhotos::PhoneName(int k) { return QStringLiteral("IMG_%1.HEIC").arg(5001 + k); }
// Tied to the rules in Camera: 3 % 4 picks 6000x4000, 3 / 4 = 0 is 4:2:0, 3 % 3 = 0 is baseline
// and 3 % 5 = 3 leaves orientation 1.
int CardPhotos::EditorPhoto() { return 3; }

void CardPhotos::Save(const QString& path, const QByteArray& bytes)
{
    // Written under a temporary name, so a failed write throws before an existing file at path is
    // touched.
    QFile out(path + ".part");
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
    out.close();
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(path);
    if (!out.rename(path))
        throw std::runtime_error("cannot write " + path.toStdString());
}

void CardPhotos::WriteCamera(const QString& folder, int k)
{
    Save(folder + "/camera/" + CameraName(k), CameraPhoto::Make(Camera(k), k + 1));
}

void CardPhotos::WritePhone(const QString& folder, int k)
{
    const bool upright = k % 4 == 1;
    const QImage shown = Scene::Paint(upright ? Phone.transposed() : Phone, 1000 + k);
    // Taken upright, stored as the sensor reads out; the file turns it back (orientation 6).
    const QImage stored = upright ? shown.transformed(QTransform().rotate(-90)) : shown;
    const PhoneHeic::Files files = PhoneHeic::Make(stored, upright ? 6 : 1);
    Save(folder + "/phone/" + PhoneName(k), files.WithThumbnail);
    Save(folder + "/stripped/" + PhoneName(k), files.Stripped);
}

void CardPhotos::Write(const QString& folder, int cameras, int phones)
{
    for (const char* sub : {"camera", "phone", "stripped"})
        QDir().mkpath(folder + "/" + sub);
    QList<int> jobs(cameras + phones);
    std::iota(jobs.begin(), jobs.end(), 0);
    // The phones first: each is two files of many tiles.
    std::reverse(jobs.begin(), jobs.end());
    // Jobs share no output file and the folders already exist, so no lock is needed. With 30
    // cameras, job 30 is phone 0.
    QtConcurrent::blockingMap(jobs, [&](int job) {
        if (job < cameras)
            WriteCamera(folder, job);
        else
            WritePhone(folder, job - cameras);
    });
    QStringList lines;
    for (int k = 0; k < cameras; ++k)
        lines << "camera/" + CameraName(k) + " " + Describe(Camera(k));
    // The size here is the stored one even for upright shots, and the test on k must match
    // WritePhone's.
    for (int k = 0; k < phones; ++k)
        lines << "phone/" + PhoneName(k) + " 4032x3024 grid of 512x512 tiles, poison thumbnail, orientation " +
                     (k % 4 == 1 ? "6" : "1");
    Save(folder + "/photos.txt", (lines.join('\n') + '\n').toUtf8());
}

QStringList CardPhotos::CameraFiles(const QString& folder, int count)
{
    QStringList files;
    for (int k = 0; k < count; ++k)
        files << folder + "/camera/" + CameraName(k);
    return files;
}

QStringList CardPhotos::PhoneFiles(const QString& folder, int count, bool stripped)
{
    QStringList files;
    for (int k = 0; k < count; ++k)
        files << folder + (stripped ? "/stripped/" : "/phone/") + PhoneName(k);
    return files;
}
