#include "ShareFixture.h"

#include "system/visit/Process.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <set>
#include <sstream>

namespace {

using ParallelKiosks = ShareFixture;

struct Kiosk {
    std::string Name;
    std::string Photos;
    std::vector<std::int32_t> Numbers;
    std::string Report;
    Process Run;
};

// Two kiosks, each on its own mount of the one share, both asking for the same 24 numbers
// in their own order and each for four numbers of its own, starting at the same moment.
// Every number goes to one customer only; every order folder is the granting kiosk's
// alone, with Order.txt, the ticket and the photo copies exactly as its customer left them.
TEST_F(ParallelKiosks, EachNumberIsGrantedOnceAndEveryOrderIsWhole)
{
    Kiosk kiosks[2];
    std::vector<std::int32_t> shared(24);
    std::iota(shared.begin(), shared.end(), 1);
    std::mt19937 random(16);
    const std::string go = dir_ / "go";
    for (int k = 0; k < 2; ++k) {
        Kiosk& kiosk = kiosks[k];
        kiosk.Name = k == 0 ? "kiosk-a" : "kiosk-b";
        kiosk.Photos = KioskPhotos(kiosk.Name, 100 * k);
        kiosk.Numbers = shared;
        std::shuffle(kiosk.Numbers.begin(), kiosk.Numbers.end(), random);
        for (std::int32_t own = 1; own <= 4; ++own)
            kiosk.Numbers.insert(kiosk.Numbers.begin() + own * 5, 100 * (k + 1) + own);
        const std::string root = Server->Mount(kiosk.Name);
        ASSERT_FALSE(root.empty()) << "the share does not mount for " << kiosk.Name;
        kiosk.Report = dir_ / (kiosk.Name + ".report");
        std::vector<std::string> argv = {SHARE_KIOSK, root, kiosk.Photos, go, kiosk.Report};
        for (std::int32_t n : kiosk.Numbers)
            argv.push_back(std::to_string(n));
        ASSERT_TRUE(kiosk.Run.Start(argv, "", {}, dir_ / (kiosk.Name + ".log")));
    }
    std::ofstream(go) << "go";
    for (Kiosk& kiosk : kiosks)
        ASSERT_EQ(kiosk.Run.WaitExit(std::chrono::seconds(90)), 0) << TempDir::Read(dir_ / (kiosk.Name + ".log"));

    std::map<std::int32_t, std::vector<std::string>> grantedTo;
    for (Kiosk& kiosk : kiosks) {
        std::istringstream report(TempDir::Read(kiosk.Report));
        std::size_t lines = 0;
        for (std::string line; std::getline(report, line); ++lines) {
            ASSERT_TRUE(line.starts_with("granted ") || line.starts_with("refused ")) << kiosk.Name << ": " << line;
            if (line.starts_with("granted "))
                grantedTo[std::stoi(line.substr(8))].push_back(kiosk.Name);
        }
        EXPECT_EQ(lines, kiosk.Numbers.size()) << kiosk.Name;
    }
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(Server->ServerPath()))
        folders.insert(entry.path().filename().string());
    std::set<std::string> granted;
    for (const auto& [number, who] : grantedTo) {
        ASSERT_EQ(who.size(), 1u) << "number " << number << " granted twice";
        granted.insert(std::to_string(number));
    }
    EXPECT_EQ(folders, granted) << "a folder without a customer, or a customer without a folder";
    for (std::int32_t n : shared)
        EXPECT_EQ(grantedTo.count(n), 1u) << "number " << n << " granted to nobody";
    for (int k = 0; k < 2; ++k)
        for (std::int32_t own = 1; own <= 4; ++own)
            EXPECT_EQ(grantedTo[100 * (k + 1) + own], std::vector<std::string>{kiosks[k].Name});

    for (const auto& [number, who] : grantedTo) {
        const Kiosk& kiosk = who[0] == kiosks[0].Name ? kiosks[0] : kiosks[1];
        EXPECT_EQ(Stored(std::to_string(number)), ShareBasket::FilledFolder(number, kiosk.Photos))
            << "order " << number << " of " << kiosk.Name;
    }
}

} // namespace
