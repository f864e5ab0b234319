#include "platform/files/BoundedFiles.h"
#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// An order root of local folders whose operations are bounded. A FIFO in it stands for a
// file on a server that does not answer: opening it for reading waits for a writer.
class BoundedRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        Root = dir_ / "Orders";
        std::filesystem::create_directories(Root + "/7");
        BoundFilesUnder(Root);
    }
    void TearDown() override { BoundFilesUnder(""); }

    std::string Fifo(const std::string& name) const
    {
        const std::string path = Root + "/7/" + name;
        ::mkfifo(path.c_str(), 0600);
        return path;
    }

    // The error Op raises, "" when it raises none.
    template <class Op>
    static std::string ErrorOf(Op op)
    {
        try {
            op();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    TempDir dir_;
    std::string Root;
};

// An operation that hangs gives an error naming the native path once the limit has passed;
// while it hangs, every other operation on the root is refused at once (and nothing outside
// the root is); once it has come back, the root answers again by itself.
TEST_F(BoundedRoot, StalledOperationErrsWithinTheLimitAndTheRootIsRefusedUntilItReturns)
{
    const std::string fifo = Fifo("Order.txt");
    const std::string kioskPath = Root + "\\7\\Order.txt";
    const std::string nativePath = Root + "/7/Order.txt";
    auto start = Clock::now();
    const std::string stalled = ErrorOf([&] { ReadFileBytes(kioskPath); });
    const auto took = Clock::now() - start;
    EXPECT_NE(stalled.find("\"" + nativePath + "\""), std::string::npos) << stalled;
    EXPECT_NE(stalled.find("does not answer"), std::string::npos) << stalled;
    EXPECT_GE(took, FileStallLimit);
    EXPECT_LT(took, FileStallLimit + std::chrono::milliseconds(1500));

    start = Clock::now();
    const std::string refused = ErrorOf([&] { WriteFileAtomic(Root + "/7/ticket.txt", "x"); });
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_NE(refused.find("ticket.txt"), std::string::npos) << refused;
    EXPECT_NE(refused.find(nativePath), std::string::npos) << "the refusal names what hangs: " << refused;
    EXPECT_FALSE(std::filesystem::exists(Root + "/7/ticket.txt"));
    const std::string outside = dir_.Write("elsewhere.txt", "here");
    EXPECT_EQ(ReadFileBytes(outside), "here");

    // The server answers: the hung open returns.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
    const auto end = Clock::now() + std::chrono::seconds(2);
    std::string again;
    do {
        again = ErrorOf([&] { WriteFileAtomic(Root + "/7/ticket.txt", "x"); });
    } while (!again.empty() && Clock::now() < end);
    EXPECT_EQ(again, "");
    EXPECT_EQ(TempDir::Read(Root + "/7/ticket.txt"), "x");
}

// The limit counts from the last progress, not from the start: a slow server that keeps
// delivering is waited for, however long the whole file takes.
TEST_F(BoundedRoot, SlowButLivingTransferIsNotCutOff)
{
    const std::string fifo = Fifo("big.jpg");
    const int bytes = 10;
    std::thread server([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        for (int i = 0; i < bytes; ++i) {
            std::this_thread::sleep_for(FileStallLimit / 6);
            (void)!::write(fd, "p", 1);
        }
        ::close(fd);
    });
    const auto start = Clock::now();
    std::string read;
    const std::string error = ErrorOf([&] { read = ReadFileBytes(fifo); });
    server.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(read, std::string(bytes, 'p'));
    EXPECT_GT(Clock::now() - start, FileStallLimit) << "the transfer was not slow enough to show anything";
}

// An operation whose worker hands its part to a thread of its own that works for it, and
// only waits for that thread.
std::function<void()> Helped(std::function<void()> part)
{
    return [part] {
        std::thread helper([work = CurrentFileWork(), part] {
            WorkFor(work);
            part();
        });
        helper.join();
    };
}

// A worker's own threads speak for its operation: their progress alone keeps a slow one from
// being given up on; one stalled in a helper is given up on, and the helper, once it is
// answered, learns that nobody waits for it any more.
TEST_F(BoundedRoot, ThreadsWorkingForAnOperationSpeakForIt)
{
    const std::string slow = ErrorOf([&] {
        RunBounded(Root, "Cannot open folder", false, Helped([] {
            for (int i = 0; i < 8; ++i) {
                std::this_thread::sleep_for(FileStallLimit / 6);
                FileProgress();
            }
        }));
    });
    EXPECT_EQ(slow, "");

    const std::string fifo = Fifo("ahead");
    // 0 while the helper waits, 1 once told it was given up on, 2 once told to go on.
    auto told = std::make_shared<std::atomic<int>>(0);
    const std::string stalled = ErrorOf([&] {
        RunBounded(Root, "Cannot open folder", false, Helped([fifo, told] {
            ::close(::open(fifo.c_str(), O_RDONLY));
            *told = FileProgress() ? 2 : 1;
        }));
    });
    EXPECT_NE(stalled.find("does not answer"), std::string::npos) << stalled;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while ((*told == 0 || CurrentOutage() != 0) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(*told, 1);
    EXPECT_EQ(CurrentOutage(), 0u);
}

struct CutShort {
    const char* Name;
    const char* Target; // the target, or nullptr when it was aside or missing
    const char* Old;    // the old file moved aside, or nullptr
    const char* Ready;  // the complete replacement waiting, or nullptr
    const char* Stands; // what stands after the start-up sweep
};

// A stopped process of this host.
std::string StoppedOwner()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string tag = OwnerTag(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return tag;
}

// A replacement this process reported failed while the old file was aside (the server
// refused the last rename and then putting it back): the next look puts the old one back,
// never the new one, and the next save replaces it.
TEST_F(BoundedRoot, FailedReplacementGivesTheOldFileBackAtTheNextLook)
{
    const std::string order = Root + "/7/Order.txt";
    dir_.Write("Orders/7/Order.txt~" + OwnerTag() + "~old.tmp", "0\r\n");
    EXPECT_TRUE(FileExists(Root + "\\7\\Order.txt"));
    EXPECT_EQ(ReadFileBytes(Root + "\\7\\Order.txt"), "0\r\n");
    WriteFileAtomic(Root + "\\7\\Order.txt", "66\r\n");
    EXPECT_EQ(TempDir::Read(order), "66\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Root + "/7"), {}), 1);
}

// A replacement cut short by a stop, on a share where the old file had to go aside before
// the new one could take its name: the start-up sweep puts the old file back when it is
// aside, puts the new one in place when there is nothing else, and otherwise keeps what
// stands; another host's names wait for that host.
TEST_F(BoundedRoot, ReplacementCutShortIsPutBackOrFinishedAtStart)
{
    const CutShort cases[] = {
        {"old file aside", nullptr, "0\r\n", "41\r\n", "0\r\n"},
        {"new file waiting alone", nullptr, nullptr, "41\r\n", "41\r\n"},
        {"old file still in place", "0\r\n", nullptr, "41\r\n", "0\r\n"},
        {"new file in place, old not yet gone", "41\r\n", "0\r\n", nullptr, "41\r\n"},
    };
    const std::string owner = StoppedOwner();
    const std::string order = Root + "/7/Order.txt";
    const std::string other = "Order.txt~other-host~" + owner.substr(owner.rfind('~') + 1) + "~ready.tmp";
    for (const CutShort& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(Root + "/7");
        std::filesystem::create_directories(Root + "/7");
        if (c.Target)
            dir_.Write("Orders/7/Order.txt", c.Target);
        if (c.Old)
            dir_.Write("Orders/7/Order.txt~" + owner + "~old.tmp", c.Old);
        if (c.Ready)
            dir_.Write("Orders/7/Order.txt~" + owner + "~ready.tmp", c.Ready);
        dir_.Write("Orders/7/" + other, "13\r\n");
        SweepStaleTemporaries(Root, 2);
        EXPECT_EQ(TempDir::Read(order), c.Stands);
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Root + "/7"))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"Order.txt", other}));
    }
}

} // namespace
