#include "platform/printing/PrinterPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

class PrinterPortTest : public ::testing::Test {
protected:
    // A ticket larger than a pipe's buffer, so that the copy must wait for its reader.
    void SetUp() override
    {
        for (int i = 0; bytes_.size() < 200000; ++i)
            bytes_ += "line " + std::to_string(i) + " \xCA\xE8\xEE\xF1\xEA\r\n";
        ticket_ = dir_.Write("ticket.txt", bytes_);
    }
    // Copies the ticket to port and returns what went to standard error.
    std::string Copy(const std::string& port, bool expected)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CopyFileToPort(ticket_, port), expected);
        return ::testing::internal::GetCapturedStderr();
    }
    // Reads fd until all of the ticket came or the writer is gone for good.
    static std::string ReadAll(int fd, std::size_t wanted)
    {
        std::string got;
        char buffer[8192];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.size() < wanted && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 100);
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    TempDir dir_;
    std::string bytes_;
    std::string ticket_;
};

TEST_F(PrinterPortTest, FifoWithAReaderGetsTheTicketBytes)
{
    const std::string fifo = dir_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string got;
    std::thread printer([&] { got = ReadAll(reader, bytes_.size()); });
    const std::string journal = Copy(fifo, true);
    printer.join();
    ::close(reader);
    EXPECT_EQ(got, bytes_);
    EXPECT_EQ(journal, "");
}

// Nobody reads the pipe (the printer program is not running): the kiosk goes on at once.
TEST_F(PrinterPortTest, FifoWithoutAReaderFailsWithoutWaiting)
{
    const std::string fifo = dir_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string journal = Copy(fifo, false);
    EXPECT_NE(journal.find(fifo), std::string::npos) << journal;
}

TEST_F(PrinterPortTest, ReaderThatLeavesDoesNotKillTheKiosk)
{
    const std::string fifo = dir_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::thread leaver([&] {
        char buffer[100];
        pollfd p{reader, POLLIN, 0};
        ::poll(&p, 1, 5000);
        (void)!::read(reader, buffer, sizeof buffer);
        ::close(reader);
    });
    const std::string journal = Copy(fifo, false);
    leaver.join();
    EXPECT_NE(journal.find("Broken pipe"), std::string::npos) << journal;
}

// The printer program holds the pipe open but has stopped reading.
TEST_F(PrinterPortTest, ReaderThatStallsIsGivenUp)
{
    const std::string fifo = dir_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CopyFileToPort(ticket_, fifo, 200));
    const std::string journal = ::testing::internal::GetCapturedStderr();
    ::close(reader);
    EXPECT_NE(journal.find("did not take the ticket within 200 ms"), std::string::npos) << journal;
}

// A slow printer takes a page now and then, each well within the limit; the whole ticket
// does not come through within it, and the kiosk is not held longer.
TEST_F(PrinterPortTest, ReaderThatTricklesIsGivenUpAtTheLimit)
{
    const std::string fifo = dir_ / "lp0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::atomic<bool> done = false;
    std::size_t taken = 0;
    std::thread printer([&] {
        char page[4096];
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const ssize_t n = ::read(reader, page, sizeof page);
            taken += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    });
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CopyFileToPort(ticket_, fifo, 300));
    const std::string journal = ::testing::internal::GetCapturedStderr();
    done = true;
    printer.join();
    ::close(reader);
    EXPECT_GT(taken, 0u) << "the printer took nothing";
    EXPECT_NE(journal.find("did not take the ticket within 300 ms"), std::string::npos) << journal;
}

TEST_F(PrinterPortTest, ExistingRegularFileIsLeftAlone)
{
    const std::string port = dir_.Write("LPT1", "old contents");
    const std::string journal = Copy(port, false);
    EXPECT_EQ(TempDir::Read(port), "old contents");
    EXPECT_NE(journal.find("left alone"), std::string::npos) << journal;
}

TEST_F(PrinterPortTest, NewPathIsCreatedWithTheBytes)
{
    const std::string port = dir_ / "spool.prn";
    EXPECT_EQ(Copy(port, true), "");
    EXPECT_EQ(TempDir::Read(port), bytes_);
}

TEST_F(PrinterPortTest, KioskPathIsMappedToTheNativeOne)
{
    ASSERT_TRUE(CopyFileToPort(ticket_, dir_.Path() + "\\copy.prn"));
    EXPECT_EQ(TempDir::Read(dir_ / "copy.prn"), bytes_);
}

TEST_F(PrinterPortTest, CharacterDeviceIsWritten)
{
    EXPECT_EQ(Copy("/dev/null", true), "");
}

TEST_F(PrinterPortTest, SocketWithAListenerGetsTheTicketBytes)
{
    const std::string path = dir_ / "printer.sock";
    int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    std::string got;
    std::thread printer([&] {
        int peer = ::accept(server, nullptr, nullptr);
        char buffer[8192];
        for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        ::close(peer);
    });
    EXPECT_EQ(Copy(path, true), "");
    printer.join();
    ::close(server);
    EXPECT_EQ(got, bytes_);
}

TEST_F(PrinterPortTest, MissingFolderOrTicketFailsQuietlyForTheCustomer)
{
    EXPECT_NE(Copy(dir_ / "no/such/port", false), "");
    ticket_ = dir_ / "missing.txt";
    EXPECT_NE(Copy(dir_ / "port", false).find("missing.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "port"));
}

} // namespace
