// Resident memory of the real kiosk (under Xvfb, on an exFAT card image) after five customer
// visits, each a page of 20 photos of 24 megapixels and one of them opened in the editor,
// over its resident memory at the first start page. Prints each visit's figure, last
//   memory: M x after 5 visits
#include "../../tests/system/visit/VisitFixture.h"

#include <QDir>
#include <QFile>
#include <QString>

#include "../thumbs/CameraPhotos.h"

#include <dirent.h>

namespace visit_test {
namespace {

class MemoryVisits : public CustomerVisit {
protected:
    // The kiosk's process: our child running the kiosk folder's executable.
    pid_t KioskPid() const
    {
        const std::string exe = fs::canonical(kiosk_ + "/kiosk").string();
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::error_code ec;
            if (fs::read_symlink(entry.path() / "exe", ec).string() == exe)
                return pid_t(std::stoi(name));
        }
        return -1;
    }

    static double ResidentMiB(pid_t pid)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0;
        return -1;
    }

    // Card in, a client number of its own, the page, the first photo in the editor, cancel,
    // card out, the start page again.
    void OneVisit(CardImage& card, int client)
    {
        ASSERT_TRUE(card.Mount(root_));
        ASSERT_TRUE(Screen("client-number", ClientScreen()));
        for (char d : std::to_string(client))
            ClientDigit(d);
        ClientKey(2, 0);
        // One page of 20: no arrow to another page.
        const std::vector<Placed> browser{BrowserScreen().front()};
        ASSERT_TRUE(Screen("photos", browser, {PreviousPage()}, 60s));
        Cell(0);
        ASSERT_TRUE(Screen("editor", EditorScreen(), {}, 30s));
        Click(856 + 40, 656 + 40); // cancel
        ASSERT_TRUE(Screen("photos-again", browser, {}, 30s));
        ASSERT_TRUE(card.Unmount(root_));
        ASSERT_TRUE(StartPage("start-again", ClientScreen()));
    }
};

TEST_F(MemoryVisits, ResidentMemoryAfterFiveVisits)
{
    // The photos of the thumbnail benchmark, on a card of their own.
    const QStringList photos =
        CameraPhotos::Ensure(QDir::tempPath() + "/kiosk-bench-thumbs-24mp", 20, {6000, 4000}, {});
    CardImage card;
    const std::string staging = dir_ / "big-staging";
    fs::create_directories(staging);
    ASSERT_TRUE(card.Make(dir_ / "big.img", 400LL << 20));
    ASSERT_TRUE(card.Mount(staging));
    fs::create_directories(staging + "/DCIM");
    for (const QString& photo : photos)
        fs::copy_file(QFile::encodeName(photo).toStdString(),
                      staging + "/DCIM/" + QFile::encodeName(QFileInfo(photo).fileName()).toStdString());
    ASSERT_TRUE(card.Unmount(staging));

    ASSERT_TRUE(StartPage("01-start", ClientScreen()));
    // The start screen becomes current at the first media poll.
    std::this_thread::sleep_for(3500ms);
    const pid_t pid = KioskPid();
    ASSERT_GT(pid, 0);
    const double first = ResidentMiB(pid);
    std::printf("bench_memory: resident at the first start page %.0f MiB\n", first);
    double last = first;
    for (int visit = 1; visit <= 5; ++visit) {
        ASSERT_NO_FATAL_FAILURE(OneVisit(card, 3000 + visit));
        last = ResidentMiB(pid);
        std::printf("  after visit %d: %.0f MiB (%.2f x)\n", visit, last, last / first);
    }
    std::printf("memory: %.2f x after 5 visits\n", last / first);
}

} // namespace
} // namespace visit_test
