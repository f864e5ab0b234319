// A medium is a stranger's: nothing on it may crash or hang the scan, or make it read
// outside the medium.
#include "MediaFixture.h"

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace media_test {
namespace {

int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST_F(MediaTest, SymbolicLinksAreNeverFollowed)
{
    std::string outside = Folder("outside");
    Photo(outside + "secret.jpg");
    std::string root = Folder("card");
    Photo(root + "real.jpg");
    for (auto [link, target] : {std::pair{"link.jpg", outside + "secret.jpg"}, {"out", outside},
                                {"loop", std::string(".")}, {"up", std::string("..")},
                                {"abs", std::string("/")}, {"dangling.jpg", std::string("/nowhere")}})
        ASSERT_EQ(::symlink(target.c_str(), (root + link).c_str()), 0);
    Folder("card/sub");
    ASSERT_EQ(::symlink("..", (root + "sub/back").c_str()), 0);
    TDisk& disk = NewDisk({root});
    disk.Poll();
    EXPECT_EQ(Catalogue(disk), Names{root + "real.jpg"});
}

TEST_F(MediaTest, NamesHoldingABackslashAreSkipped)
{
    std::string outside = Folder("outside");
    Photo(outside + "secret.jpg");
    std::string root = Folder("card");
    Photo(root + "ok.jpg");
    Photo(root + "..\\outside\\secret.jpg");
    Folder("card/..\\..");
    Photo(root + "..\\../inside.jpg");
    Folder("card/a\\b");
    Photo(root + "a\\b/c.jpg");
    TDisk& disk = NewDisk({root});
    disk.Poll();
    EXPECT_EQ(Catalogue(disk), Names{root + "ok.jpg"});
}

TEST_F(MediaTest, PipesAndOtherNonFilesAreNotPhotos)
{
    std::string root = Folder("card");
    ASSERT_EQ(::mkfifo((root + "pipe.jpg").c_str(), 0644), 0);
    Photo(root + "ok.jpg");
    TDisk& disk = NewDisk({root});
    disk.Poll();
    EXPECT_EQ(Catalogue(disk), Names{root + "ok.jpg"});
}

TEST_F(MediaTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    std::string root = Folder("card");
    for (const char* f : {"\xC3\x28", "caf\xE9", "\xED\xA0\x80"})
        Folder("card/" + std::string(f));
    for (const char* f : {"\xC3\x28/\xFF\xFE.jpg", "caf\xE9/\xE9t\xE9.JPG", "\xED\xA0\x80/\x80.jpg", "\xD0.jpg"})
        Photo(root + f);
    TDisk& disk = NewDisk({root});
    disk.Poll();
    Names expected = Expected(root);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(Catalogue(disk), expected);
}

TEST_F(MediaTest, FolderOfTwentyThousandFiles)
{
    std::string root = Folder("card");
    std::string big = Folder("card/DCIM");
    for (int i = 0; i < 20000; ++i)
        MakeFile(big + "IMG_" + std::to_string(i) + (i % 4 == 0 ? ".JPG" : ".txt"), i % 8 == 0 ? 400000 : 10);
    TDisk& disk = NewDisk({root});
    disk.Poll();
    Names expected = Expected(root);
    ASSERT_EQ(expected.size(), 2500u);
    EXPECT_EQ(Catalogue(disk), expected);
}

// A chain of folders "d" 2000 deep, each holding photos before and after the way down
// (as the file system happens to list them). Paths this deep exceed PATH_MAX, so the tree
// is made and checked through descriptors, one level at a time.
class DeepMediumTest : public MediaTest, public ::testing::WithParamInterface<rlim_t> {
protected:
    static constexpr int Depth = 2000;

    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_.Path() + "/card'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        MediaTest::TearDown();
    }
    // Builds the chain and returns, level by level, the listing of each folder.
    std::vector<Names> BuildChain(const std::string& root)
    {
        std::vector<Names> levels;
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level <= Depth && fd >= 0; ++level) {
            for (const char* name : {"p.jpg", "q.jpg"}) {
                int f = ::openat(fd, name, O_WRONLY | O_CREAT, 0644);
                EXPECT_EQ(::ftruncate(f, 400000), 0);
                ::close(f);
            }
            if (level < Depth) {
                EXPECT_EQ(::mkdirat(fd, "d", 0755), 0);
            }
            levels.push_back(ListAt(fd));
            int next = level < Depth ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
            ::close(fd);
            fd = next;
        }
        return levels;
    }
    static Names ListAt(int fd)
    {
        Names names;
        DIR* d = ::fdopendir(::dup(fd));
        while (const dirent* e = ::readdir(d)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        }
        ::closedir(d);
        return names;
    }
    static void Expect(const std::vector<Names>& levels, std::size_t level, std::string path, Names& out)
    {
        for (const std::string& name : levels[level]) {
            if (name == "d" && path.size() + 2 <= MaxPathLength)
                Expect(levels, level + 1, path + "d\\", out);
            else if (name != "d" && path.size() + name.size() <= MaxPathLength)
                out.push_back(path + name);
        }
    }
};

TEST_P(DeepMediumTest, TwoThousandLevelsWithinTheDescriptorLimit)
{
    std::string root = Folder("card");
    std::vector<Names> levels = BuildChain(root);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(Depth + 1));
    Names expected;
    Expect(levels, 0, root, expected);

    rlimit saved {};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = std::min(GetParam(), saved.rlim_cur);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    int before = OpenDescriptors();
    TDisk& disk = NewDisk({root});
    disk.Poll();
    int after = OpenDescriptors();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(after, before);
    EXPECT_GT(expected.size(), 3000u); // unless the temporary folder's own path is very long
    EXPECT_EQ(disk.LastIndex(), static_cast<std::int32_t>(expected.size()) - 1);
    EXPECT_EQ(Catalogue(disk), expected);
}

TEST_F(MediaTest, PathsTooLongToOpenAreNeitherWalkedNorCatalogued)
{
    std::string root = Folder("card");
    const std::string longName(200, 'n');
    std::string rel = "card";
    std::string kiosk = root;
    Names expected;
    for (int level = 0; level < 30; ++level) {
        Photo(dir_ / rel + "/p.jpg");
        if (kiosk.size() + 5 <= MaxPathLength)
            expected.push_back(kiosk + "p.jpg");
        rel += "/" + longName;
        kiosk += longName + "\\";
        if (std::filesystem::path(dir_ / rel).string().size() < MaxPathLength)
            Folder(rel);
        else
            break;
    }
    ASSERT_LT(expected.size(), 30u);
    TDisk& disk = NewDisk({root});
    disk.Poll();
    Names got = Catalogue(disk);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected); // order is the listing's; the paths can be too long to print
}

// A generous limit exercises the walk's own window of descriptors; a tight one (below that
// window) makes it hand descriptors back whenever opening one more fails.
INSTANTIATE_TEST_SUITE_P(Limits, DeepMediumTest, ::testing::Values(rlim_t{4096}, rlim_t{40}),
                         [](const ::testing::TestParamInfo<rlim_t>& p) {
                             return p.param >= 4096 ? std::string("Generous") : std::string("Tight");
                         });

} // namespace
} // namespace media_test
