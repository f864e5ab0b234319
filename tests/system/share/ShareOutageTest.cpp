#include "ShareFixture.h"

#include "platform/files/BoundedFiles.h"
#include "platform/files/Paths.h"
#include "platform/pictures/Picture.h"
#include "platform/files/SharedFiles.h"

#include <cstring>

#include <atomic>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Acts the moment the server's own disk holds a temporary file whose name starts with
// Prefix and that has reached MinBytes: the server is caught in the middle of that write.
// A record of pending names is no such file.
class ServerTrap {
public:
    ServerTrap(const std::string& folder, std::string prefix, std::size_t minBytes, std::function<void()> action)
        : folder_(folder), prefix_(std::move(prefix)), minBytes_(minBytes), action_(std::move(action))
    {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY);
        thread_ = std::thread([this] { Watch(); });
    }
    ~ServerTrap()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Sprung() const { return sprung_; }

private:
    void Watch()
    {
        alignas(inotify_event) char buffer[4096];
        while (!stop_ && !sprung_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            for (ssize_t n = ::read(fd_, buffer, sizeof buffer), at = 0; n > 0 && at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len ? event->name : "";
                std::error_code ec;
                if (!sprung_ && name.starts_with(prefix_) && name.ends_with(".tmp") &&
                    name.find("~pending") == std::string::npos &&
                    std::filesystem::file_size(folder_ + "/" + name, ec) >= minBytes_ && !ec) {
                    action_();
                    sprung_ = true;
                }
            }
        }
    }

    std::string folder_;
    std::string prefix_;
    std::size_t minBytes_;
    std::function<void()> action_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sprung_{false};
    std::thread thread_;
};

// One kiosk in this process, on its own mount of the share.
class ShareOutage : public ShareFixture {
protected:
    void SetUp() override
    {
        ShareFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Photos = KioskPhotos("kiosk", 7);
        // A photo whose copy takes several chunks, so that the server can go down inside it.
        Big = Photo("kiosk/big.jpg", 11, 6 << 20);
        Root = Server->Mount("kiosk");
        ASSERT_FALSE(Root.empty()) << "the share does not mount";
        Basket.SetRoot(Root);
        ASSERT_EQ(Basket.CreateClientFolder(Number), Number);
        ShareBasket::AddPhoto(Basket, Photos + "/1.jpg", 2, "10x15", 8);
    }
    void TearDown() override { BoundFilesUnder(""); }

    // Without the temporaries a failed write may leave (the kiosk's next start sweeps them).
    std::map<std::string, std::string> Final() const
    {
        std::map<std::string, std::string> files = Stored(std::to_string(Number));
        std::erase_if(files, [](const auto& file) { return file.first.ends_with(".tmp"); });
        return files;
    }

    // Order.txt and the copies after the first photo and then Items (name, photo), each once
    // as 15x21 at 25.
    std::map<std::string, std::string> WithItems(const std::vector<std::pair<std::string, std::string>>& items) const
    {
        const std::string ten(10, ' ');
        const std::string first = "1_2_10x15.jpg";
        std::string lines = first + ten + "2" + ten + "10x15" + ten + "16\r\n";
        std::map<std::string, std::string> files{
            {first, ShareBasket::Summary(first, ShareBasket::ReadAll(Photos + "/1.jpg"))}};
        for (const auto& [name, photo] : items) {
            lines += name + ten + "1" + ten + "15x21" + ten + "25\r\n";
            files[name] = ShareBasket::Summary(name, ShareBasket::ReadAll(photo));
        }
        files["Order.txt"] = std::to_string(16 + 25 * items.size()) + "\r\n" + lines;
        return files;
    }
    std::map<std::string, std::string> WithSecond(const std::string& name, const std::string& photo) const
    {
        return WithItems({{name, photo}});
    }

    // Adds Photo as a customer who tries again shortly after an error; the item's name.
    std::string AddWhenBack(const std::string& photo, Clock::duration limit)
    {
        const auto end = Clock::now() + limit;
        for (;;) {
            try {
                return ExtractFileName(ShareBasket::AddPhoto(Basket, photo, 1, "15x21", 25));
            } catch (const std::exception& e) {
                if (Clock::now() > end) {
                    ADD_FAILURE() << "still failing once the share is back: " << e.what();
                    return {};
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    const std::int32_t Number = 7;
    std::string Photos;
    std::string Big;
    std::string Root;
    TKorzina Basket;
};

struct Outage {
    const char* Name;
    const char* Caught;   // the temporary the server is writing when it dies
    std::size_t AtBytes;  // how far that write has come
    const char* Named;    // the file the error names
};

// The server dies while the basket is saved and while a photo is copied. The customer gets
// an error naming the file with the system's reason, at once; what the order folder held
// stays whole; once the server is up again the same kiosk, with the same mount, carries on.
TEST_F(ShareOutage, ServerDownMidWriteLosesNothingAndTheKioskCarriesOn)
{
    const Outage outages[] = {
        {"mid-copy", "2_1_15x21.jpg~", 1 << 20, "2_1_15x21.jpg"},
        {"mid-save", "Order.txt~", 0, "Order.txt"},
    };
    for (const Outage& outage : outages) {
        SCOPED_TRACE(outage.Name);
        if (outage.AtBytes == 0) {
            // A customer of their own, with one item in: the second photo's copy goes in
            // whole, and the server dies as the basket is saved after it.
            ASSERT_EQ(Basket.CreateClientFolder(Number + 1), Number + 1);
            ShareBasket::AddPhoto(Basket, Photos + "/1.jpg", 2, "10x15", 8);
        }
        const std::string folder = std::to_string(Basket.ClientNumber);
        const auto before = Stored(folder);
        std::string message;
        const auto start = Clock::now();
        {
            ServerTrap trap(Server->ServerPath() + "/" + folder, outage.Caught, outage.AtBytes, [this] { Server->Kill(); });
            try {
                ShareBasket::AddPhoto(Basket, Big, 1, "15x21", 25);
            } catch (const std::exception& e) {
                message = e.what();
            }
            ASSERT_TRUE(trap.Sprung()) << "the server was not caught writing " << outage.Caught;
        }
        const auto took = Clock::now() - start;
        EXPECT_NE(message.find(outage.Named + std::string("\". ")), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EIO)), std::string::npos) << message;
        EXPECT_LT(took, FileStallLimit + std::chrono::seconds(2));

        // What the server held is unchanged; a copy whose line could not be saved may stay
        // beside it, whole, under its name (the clean-up needed the server too).
        const std::string copy = outage.Named == std::string("Order.txt") ? "2_1_15x21.jpg" : "";
        const std::string bigCopy = ShareBasket::Summary(".jpg", ShareBasket::ReadAll(Big));
        auto stored = Stored(folder);
        std::erase_if(stored, [](const auto& file) { return file.first.ends_with(".tmp"); });
        if (!copy.empty() && stored.count(copy)) {
            EXPECT_EQ(stored[copy], bigCopy) << "a torn copy";
            stored.erase(copy);
        }
        EXPECT_EQ(stored, before) << "what the server holds changed, or a file is torn";

        // A customer asking for a number meanwhile hears why it fails, not that it is taken.
        TKorzina next;
        next.SetRoot(Root);
        std::string asked;
        try {
            next.CreateClientFolder(99);
        } catch (const std::exception& e) {
            asked = e.what();
        }
        EXPECT_NE(asked.find("99\". "), std::string::npos) << asked;
        EXPECT_NE(asked.find(std::strerror(EIO)), std::string::npos) << asked;

        ASSERT_TRUE(Server->Start()) << Server->Log();
        const std::string name = AddWhenBack(Big, std::chrono::seconds(3));
        auto after = Stored(folder);
        std::erase_if(after, [&](const auto& file) { return file.first.ends_with(".tmp") || file.first == copy; });
        // A failed copy took its item number along; the retried photo has the next one.
        EXPECT_EQ(name, "3_1_15x21.jpg");
        const auto expected = WithSecond(name, Big);
        EXPECT_EQ(after, expected);
    }
}

// A server that stops answering but keeps its connections (paused): the customer's action
// fails within the bound, the next one at once without queueing behind it, both with a
// journal line; once the server answers again the kiosk works on by itself.
TEST_F(ShareOutage, StalledServerAnswersWithinTheBoundAndWorksAgainAfterwards)
{
    testing::internal::CaptureStderr();
    Server->Pause();
    auto start = Clock::now();
    std::string first;
    try {
        ShareBasket::AddPhoto(Basket, Photos + "/2.jpg", 1, "15x21", 25);
    } catch (const std::exception& e) {
        first = e.what();
    }
    const auto firstTook = Clock::now() - start;
    start = Clock::now();
    std::string second;
    try {
        ShareBasket::AddPhoto(Basket, Photos + "/2.jpg", 1, "15x21", 25);
    } catch (const std::exception& e) {
        second = e.what();
    }
    const auto secondTook = Clock::now() - start;
    // A kiosk starting meanwhile gets past its sweep of the order root.
    start = Clock::now();
    EXPECT_NO_THROW(Basket.SweepTemporaries(Root));
    const auto sweepTook = Clock::now() - start;
    Server->Resume();
    const std::string name = AddWhenBack(Photos + "/2.jpg", std::chrono::seconds(3));
    const std::string journal = testing::internal::GetCapturedStderr();

    EXPECT_NE(first.find("does not answer"), std::string::npos) << first;
    EXPECT_NE(first.find("Order.txt"), std::string::npos) << first;
    EXPECT_GE(firstTook, FileStallLimit);
    EXPECT_LT(firstTook, FileStallLimit + std::chrono::seconds(2));
    EXPECT_NE(second.find("does not answer"), std::string::npos) << second;
    EXPECT_LT(secondTook, std::chrono::milliseconds(500));
    EXPECT_LT(sweepTook, std::chrono::milliseconds(500));
    EXPECT_NE(journal.find("gave no answer"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Order.txt"), std::string::npos) << journal;
    EXPECT_NE(journal.find("answers again"), std::string::npos) << journal;
    EXPECT_EQ(Final(), WithSecond(name, Photos + "/2.jpg"));
}

// The review's cells and the editor on a basket item read the order photos from the share:
// a paused server gives their read an error within the bound, and once it answers again the
// photo reads as before.
TEST_F(ShareOutage, StalledServerBoundsTheOrderPhotoReads)
{
    const std::string copy = Root + "/" + std::to_string(Number) + "/1_2_10x15.jpg";
    TPicture picture;
    picture.LoadFromFile(copy);
    const int width = picture.Width();
    Server->Pause();
    std::string error;
    try {
        TPicture stalled;
        stalled.LoadFromFile(copy);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_NE(CurrentOutage(), 0u);
    Server->Resume();
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (CurrentOutage() != 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(error.find("does not answer"), std::string::npos) << error;
    EXPECT_NE(error.find("1_2_10x15.jpg"), std::string::npos) << error;
    EXPECT_EQ(CurrentOutage(), 0u);
    TPicture again;
    again.LoadFromFile(copy);
    EXPECT_EQ(again.Width(), width);
}

using OrderStation = ShareOutage;

// The order station reads Order.txt through a mount of its own while the kiosk saves: the
// server neither replaces nor deletes a file another client holds open. A short read is
// waited for; a long one is a clear error that leaves the old file and nothing else behind,
// and the save after it works.
TEST_F(OrderStation, AFileTheStationHoldsOpenIsReplacedOnceItIsFree)
{
    const std::string station = Server->Mount("station");
    ASSERT_FALSE(station.empty());
    const std::string order = station + "/" + std::to_string(Number) + "/Order.txt";
    {
        auto held = std::make_unique<std::ifstream>(order, std::ios::binary);
        ASSERT_TRUE(*held);
        const auto start = Clock::now();
        std::thread closer([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            held.reset();
        });
        std::string name;
        try {
            name = ExtractFileName(ShareBasket::AddPhoto(Basket, Photos + "/2.jpg", 1, "15x21", 25));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        closer.join();
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500)) << "the station's read was not in the way";
        EXPECT_EQ(name, "2_1_15x21.jpg");
    }
    ASSERT_EQ(Stored(std::to_string(Number)), WithSecond("2_1_15x21.jpg", Photos + "/2.jpg"));

    const auto before = Stored(std::to_string(Number));
    std::string message;
    {
        std::ifstream held(order, std::ios::binary);
        ASSERT_TRUE(held);
        try {
            ShareBasket::AddPhoto(Basket, Photos + "/3.jpg", 1, "15x21", 25);
        } catch (const std::exception& e) {
            message = e.what();
        }
    }
    EXPECT_NE(message.find("Order.txt\". "), std::string::npos) << message;
    EXPECT_EQ(Stored(std::to_string(Number)), before) << "the failed save left something behind";

    EXPECT_EQ(ExtractFileName(ShareBasket::AddPhoto(Basket, Photos + "/3.jpg", 1, "15x21", 25)), "4_1_15x21.jpg");
    EXPECT_EQ(Stored(std::to_string(Number)),
              WithItems({{"2_1_15x21.jpg", Photos + "/2.jpg"}, {"4_1_15x21.jpg", Photos + "/3.jpg"}}));
}

// The station holds Order.txt open, so that the save must move it aside, and the rename
// that puts the new file in its place then fails: the customer is told of the failure,
// and what the server holds, then and once the kiosk has looked at the basket again, is the
// basket as it was, the add's copy or the change's new name gone.
TEST_F(OrderStation, ASaveThatFailsAfterTheOldFileWentAsideGivesTheOldFileBack)
{
    const std::string station = Server->Mount("station");
    ASSERT_FALSE(station.empty());
    const std::string order = station + "/" + std::to_string(Number) + "/Order.txt";
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"add", [this] { ShareBasket::AddPhoto(Basket, Photos + "/2.jpg", 1, "15x21", 25); }},
        {"change", [this] {
             Basket.ItemPath(1);
             Basket.ChangeItem(3, "15x21", 25);
         }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        const auto before = Stored(std::to_string(Number));
        int readyRenames = 0;
        InjectFileFaults([&](std::string_view call, const std::string& path) {
            const bool orderReady = call == "rename" && path.find("/Order.txt~") != std::string::npos &&
                                    path.ends_with("~ready.tmp");
            return orderReady && ++readyRenames == 2 ? EIO : 0;
        });
        auto held = std::make_unique<std::ifstream>(order, std::ios::binary);
        ASSERT_TRUE(*held);
        std::thread closer([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            held.reset();
        });
        std::string message;
        try {
            operation();
        } catch (const std::exception& e) {
            message = e.what();
        }
        closer.join();
        InjectFileFaults({});
        EXPECT_EQ(readyRenames, 2) << "the old file was not moved aside";
        EXPECT_NE(message.find("Order.txt\". " + std::string(std::strerror(EIO))), std::string::npos) << message;
        EXPECT_EQ(Stored(std::to_string(Number)), before);
        EXPECT_EQ(Basket.Total(), 16.0f);
        EXPECT_EQ(Basket.ItemCount(), 1);
        EXPECT_EQ(Stored(std::to_string(Number)), before) << "a later look took up the failed save";
    }
}

using CaseBlindServer = ShareOutage;

// The server compares names without case: a photo whose format changes only in case keeps
// its one file (its old name and its new are that file), found under the name Order.txt gives.
TEST_F(CaseBlindServer, APhotoWhoseNameChangesOnlyInCaseStays)
{
    Basket.ItemPath(1);
    Basket.ChangeItem(2, "10X15", 8);
    const std::string ten(10, ' ');
    const std::string photo = ShareBasket::Summary(".jpg", ShareBasket::ReadAll(Photos + "/1.jpg"));
    auto stored = Stored(std::to_string(Number));
    EXPECT_EQ(stored["Order.txt"], "16\r\n1_2_10X15.jpg" + ten + "2" + ten + "10X15" + ten + "16\r\n");
    stored.erase("Order.txt");
    ASSERT_EQ(stored.size(), 1u) << "one photo on the server";
    EXPECT_EQ(stored.begin()->second, photo);
    EXPECT_EQ(ShareBasket::Summary(".jpg", ShareBasket::ReadAll(Root + "/" + std::to_string(Number) + "/1_2_10X15.jpg")),
              photo);
}

} // namespace
