#include "BasketFixture.h"

#include "platform/text/Convert.h"
#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "platform/files/SharedFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <random>
#include <sys/ptrace.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that Order.txt is whole: a total, then item lines of four fields joined by ten
// blanks, every line ended by CR LF, and the total equal to the sum of the item sums
// (whole prices only, so the sums are exact).
void ExpectWholeOrderFile(const std::string& bytes)
{
    ASSERT_GE(bytes.size(), 3u);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const std::vector<std::string> lines = SplitLines(bytes);
    ASSERT_FALSE(lines.empty());
    long long sum = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string ten(10, ' ');
        const std::string& line = lines[i];
        std::string rebuilt = TKorzina::Field(line, 0) + ten + TKorzina::Field(line, 1) + ten +
                              TKorzina::Field(line, 2) + ten + TKorzina::Field(line, 3);
        ASSERT_EQ(line, rebuilt) << "torn line " << i << " in:\n" << bytes;
        sum += StrToInt(TKorzina::Field(line, 3));
    }
    EXPECT_EQ(StrToInt(lines[0]), sum) << bytes;
}

// The child's work: add, change and remove items until it is killed (or gives up).
[[noreturn]] void WorkUntilKilled(TKorzina basket, std::int32_t firstNumber, unsigned variant)
{
    std::mt19937 random(variant);
    basket.NextItemNumber = firstNumber;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    try {
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::int32_t count = static_cast<std::int32_t>(random() % 5 + 1);
            std::string photo = basket.AddItem("IMG.jpg", count, "10x15", 8);
            WriteFile(NativePath(photo), "photo");
            const std::int32_t items = basket.ItemCount();
            basket.ItemPath(static_cast<std::int32_t>(random() % static_cast<unsigned>(items)) + 1);
            basket.ChangeItem(static_cast<std::int32_t>(random() % 4), random() % 2 ? "15x21" : "10x15", 25);
            if (basket.ItemCount() > 6) {
                basket.ItemPath(1);
                basket.RemoveItem();
            }
        }
    } catch (...) {
        ::_exit(2);
    }
    ::_exit(0);
}

using CrashTest = BasketFixture;

TEST_F(CrashTest, KilledMidWorkNeverLeavesATornOrderFile)
{
    Open(1);
    std::mt19937 random(20261222);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int rounds = 0;
    for (; rounds < 60 && std::chrono::steady_clock::now() < end; ++rounds) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            WorkUntilKilled(Basket, 1000 * (rounds + 1), static_cast<unsigned>(random()));
        ::usleep(static_cast<useconds_t>(random() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
        ExpectWholeOrderFile(OrderBytes());
        if (HasFatalFailure())
            return;
    }
    EXPECT_GE(rounds, 5);
    // The next session on this order can go on with it.
    Basket.AddItem("a.jpg", 1, "10x15", 8);
    ExpectWholeOrderFile(OrderBytes());
}

// The photos of a visit: each extension its own bytes, so a copy shows which photo it holds.
const std::map<std::string, std::string>& VisitPhotos()
{
    static const std::map<std::string, std::string> photos = [] {
        std::map<std::string, std::string> made;
        for (const char* extension : {".jpg", ".png", ".bmp"}) {
            std::string bytes;
            for (int i = 0; bytes.size() < 20000; ++i)
                bytes += std::string(extension) + std::to_string(i);
            made[extension] = bytes;
        }
        return made;
    }();
    return photos;
}

// One visit as the screens drive the basket: three photos in (each copy written whole before
// its line, as the editor does), a change of format, a change of count, a removal.
void Visit(TKorzina& basket)
{
    for (const auto& [extension, bytes] : VisitPhotos())
        basket.AddItem("/card/IMG" + extension, 2, "10x15", 8,
                       [&bytes](const std::string& copy) { WriteFileAtomic(copy, bytes); });
    basket.ItemPath(1);
    basket.ChangeItem(1, "15x21", 25);
    basket.ItemPath(2);
    basket.ChangeItem(3, "10x15", 8);
    basket.ItemPath(3);
    basket.RemoveItem();
}

enum class StepEnd { Killed, VisitDone, NoTracing };

// Runs Visit in a child that is killed as it enters its system call number Step (from 1),
// that is with every earlier call done and that one not begun.
StepEnd KilledAtStep(TKorzina basket, int step)
{
    constexpr int CannotBeTraced = 3;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(CannotBeTraced);
        ::raise(SIGSTOP);
        try {
            Visit(basket);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotBeTraced)
        return StepEnd::NoTracing;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int entered = 0;
    bool entering = true;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, signal);
        signal = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the visit failed by itself";
            return StepEnd::VisitDone;
        }
        if (!WIFSTOPPED(status))
            return StepEnd::VisitDone;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        if (entering && ++entered == step) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return StepEnd::Killed;
        }
        entering = !entering;
    }
}

struct FolderState {
    std::size_t Unnamed = 0;     // photos no line names
    std::size_t Temporaries = 0; // files written but not yet renamed into place
};

// Every line of the order names a whole photo equal to the one it was added from, and the
// total is the sum of the lines; counts what else lies in the folder.
FolderState ExpectOrderAgreesWithFolder(const std::string& orderFolder)
{
    FolderState state;
    const std::vector<std::string> lines = LoadTextLines(orderFolder + "\\Order.txt");
    EXPECT_FALSE(lines.empty());
    std::set<std::string> named{"Order.txt"};
    long long sum = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string name = TKorzina::Field(lines[i], 0);
        const std::string photo = NativePath(orderFolder + "\\" + name);
        EXPECT_TRUE(std::filesystem::is_regular_file(photo)) << "line " << i << " names a missing photo: " << name;
        EXPECT_EQ(TempDir::Read(photo), VisitPhotos().at(ExtractFileExt(name))) << name << " is not its photo whole";
        named.insert(NativePath(name));
        sum += StrToInt(TKorzina::Field(lines[i], 3));
    }
    EXPECT_EQ(lines.empty() ? -1 : StrToInt(lines[0]), sum);
    const std::string folder = NativePath(orderFolder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (name.ends_with(".tmp"))
            ++state.Temporaries;
        else if (!named.count(name))
            ++state.Unnamed;
    }
    return state;
}

class KillAtEveryStepTest : public BasketFixture, public ::testing::WithParamInterface<bool> {};

// The visit is killed at each of its system calls in turn, until it runs to its end. After
// every kill the order folder agrees with Order.txt: at most the one photo being added,
// renamed or removed is named by no line, and the next start leaves neither that photo nor
// a temporary behind.
TEST_P(KillAtEveryStepTest, LeavesOrderFileAndFolderAgreeing)
{
    Basket.SetOption("flDir", GetParam() ? "Dir" : "");
    std::size_t killedWithTemporaries = 0;
    std::size_t killedWithUnnamed = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at system call " + std::to_string(step));
        Open(step);
        const StepEnd end = KilledAtStep(Basket, step);
        if (end == StepEnd::NoTracing)
            GTEST_SKIP() << "this system lets no process trace its child";
        const bool killed = end == StepEnd::Killed;
        FolderState state = ExpectOrderAgreesWithFolder(Basket.OrderFolder);
        EXPECT_LE(state.Unnamed, killed ? 1u : 0u);
        killedWithTemporaries += state.Temporaries > 0;
        killedWithUnnamed += state.Unnamed > 0;
        Basket.SweepTemporaries(Root);
        state = ExpectOrderAgreesWithFolder(Basket.OrderFolder);
        EXPECT_EQ(state.Temporaries, 0u) << "left after the start-up sweep";
        EXPECT_EQ(state.Unnamed, 0u) << "a photo no line names is left after the start-up sweep";
        if (HasFailure() || !killed) {
            EXPECT_FALSE(killed);
            EXPECT_EQ(OrderBytes(), "49\r\n" + ItemLine(GetParam() ? "15x21\\1_1_15x21.bmp" : "1_1_15x21.bmp", "1", "15x21", "25") +
                                        "\r\n" + ItemLine(GetParam() ? "10x15\\2_3_10x15.jpg" : "2_3_10x15.jpg", "3", "10x15", "24") +
                                        "\r\n");
            break;
        }
    }
    // The kills did land inside the saves, not only between them.
    EXPECT_GT(killedWithTemporaries, 0u);
    EXPECT_GT(killedWithUnnamed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KillAtEveryStepTest, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "FormatFolders" : "OneFolder"; });

// Every line of the order file in Folder (native) names a whole photo of the visit; while the
// file is aside for its replacement, the old one it will be put back from counts. Plain
// reads only: it runs inside the files layer's fault hook.
bool LinesNameWholePhotos(const std::string& folder)
{
    std::string order = folder + "/Order.txt";
    if (!std::filesystem::exists(order))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("Order.txt~") &&
                entry.path().filename().string().ends_with("~old.tmp"))
                order = entry.path().string();
    if (!std::filesystem::exists(order))
        return false;
    const std::vector<std::string> lines = SplitLines(TempDir::Read(order));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string name = TKorzina::Field(lines[i], 0);
        const std::string photo = folder + "/" + NativePath(name);
        if (!std::filesystem::is_regular_file(photo) || TempDir::Read(photo) != VisitPhotos().at(ExtractFileExt(name)))
            return false;
    }
    return true;
}

struct FaultCase {
    const char* Name;
    bool FormatFolders;
    bool ShareHoldsOrderFile; // the order file cannot be renamed over at the first try
    void (*Op)(TKorzina&);
};

void AddPhoto(TKorzina& basket)
{
    const std::string& bytes = VisitPhotos().at(".bmp");
    basket.AddItem("/card/IMG.bmp", 1, "15x21", 25, [&bytes](const std::string& copy) { WriteFileAtomic(copy, bytes); });
}
void ChangeFormat(TKorzina& basket) { basket.ChangeItem(3, "15x21", 25); }
void ChangeCount(TKorzina& basket) { basket.ChangeItem(3, "10x15", 8); }
void Remove(TKorzina& basket) { basket.RemoveItem(); }

enum ChildEnd { Done = 0, Raised = 1, FaultNeverCame = 4, LinesWrong = 5 };

class FaultAtEveryCallTest : public BasketFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    // A new order of two photos, the first one current.
    void Lay(std::int32_t number)
    {
        Open(number);
        for (const char* extension : {".jpg", ".png"}) {
            const std::string& bytes = VisitPhotos().at(extension);
            Basket.AddItem(std::string("/card/IMG") + extension, 2, "10x15", 8,
                           [&bytes](const std::string& copy) { WriteFileAtomic(copy, bytes); });
        }
        Basket.ItemPath(1);
    }

    // Runs the case's operation in a child whose Nth rename, delete or link fails with EIO;
    // the child then looks at its basket again, as the screens do after an error.
    ChildEnd RunFailing(int n)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string folder = NativePath(Basket.OrderFolder);
            int calls = 0;
            std::set<std::string> refused;
            InjectFileFaults([&](std::string_view call, const std::string& path) {
                if (!LinesNameWholePhotos(folder))
                    ::_exit(LinesWrong);
                if (++calls == n)
                    return EIO;
                if (GetParam().ShareHoldsOrderFile && call == "rename" && path.find("/Order.txt~") != std::string::npos &&
                    path.ends_with("~ready.tmp") && refused.insert(path).second)
                    return EEXIST;
                return 0;
            });
            int end = Done;
            try {
                GetParam().Op(Basket);
            } catch (const std::exception&) {
                end = Raised;
            }
            InjectFileFaults({});
            try {
                Basket.ItemCount();
                Basket.Total();
            } catch (const std::exception&) {
            }
            ::_exit(calls < n ? FaultNeverCame : end);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? static_cast<ChildEnd>(WEXITSTATUS(status)) : LinesWrong;
    }
};

// Each rename, delete and link an add, a change or a removal makes fails in turn. At every
// call the order file's lines name whole photos; afterwards the order file is the one the
// customer was told of (the old one after an error, the new one after success), also once
// the kiosk has looked at it again and once it has started anew, which leaves no photo that
// no line names.
TEST_P(FaultAtEveryCallTest, CustomerIsToldWhatTheOrderFolderHolds)
{
    Basket.SetOption("flDir", GetParam().FormatFolders ? "Dir" : "");
    Lay(1);
    const std::string before = OrderBytes();
    GetParam().Op(Basket);
    const std::string after = OrderBytes();
    ASSERT_NE(before, after);
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " fails");
        Lay(n + 1);
        const ChildEnd end = RunFailing(n);
        if (end == FaultNeverCame)
            break;
        ASSERT_NE(end, LinesWrong) << "a line named no whole photo while the operation ran";
        failures += end == Raised;
        EXPECT_EQ(OrderBytes(), end == Raised ? before : after);
        Basket.SweepTemporaries(Root);
        EXPECT_EQ(OrderBytes(), end == Raised ? before : after) << "after a new start";
        const FolderState state = ExpectOrderAgreesWithFolder(Basket.OrderFolder);
        EXPECT_EQ(state.Unnamed, 0u);
        EXPECT_EQ(state.Temporaries, 0u);
        ASSERT_LT(n, 100);
    }
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FaultAtEveryCallTest,
    ::testing::Values(FaultCase{"Add", false, false, AddPhoto}, FaultCase{"AddIntoFormatFolder", true, false, AddPhoto},
                      FaultCase{"AddWhileTheStationReads", false, true, AddPhoto},
                      FaultCase{"ChangeOfFormat", true, false, ChangeFormat},
                      FaultCase{"ChangeOfFormatWhileTheStationReads", true, true, ChangeFormat},
                      FaultCase{"ChangeOfCount", false, false, ChangeCount},
                      FaultCase{"ChangeOfCountWhileTheStationReads", false, true, ChangeCount},
                      FaultCase{"Removal", false, false, Remove}, FaultCase{"RemovalWhileTheStationReads", false, true, Remove}),
    [](const auto& c) { return std::string(c.param.Name); });

// A small tmpfs as the order root, filled up: every save fails and loses nothing.
class FullDiskTest : public BasketFixture {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        BasketFixture::SetUp();
        mount_ = dir_ / "disk";
        std::filesystem::create_directory(mount_);
        ASSERT_EQ(::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
        mounted_ = true;
        Root = mount_ + "\\Orders";
        Basket.SetRoot(Root);
        Open(3);
        photo_ = Add("a.jpg", 2, "10x15", 8);
        before_ = OrderBytes();
    }
    void TearDown() override
    {
        if (mounted_)
            ::umount2(mount_.c_str(), MNT_DETACH);
        BasketFixture::TearDown();
    }
    // Takes every free block of the disk.
    void Fill()
    {
        const std::string filler = mount_ + "/filler";
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        while (std::fwrite("x", 1, 1, f) == 1) {
        }
        std::fclose(f);
    }
    void ExpectNothingLost()
    {
        EXPECT_EQ(OrderBytes(), before_);
        EXPECT_TRUE(Exists(photo_));
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(NativePath(Basket.OrderFolder)))
            entries += entry.is_regular_file();
        EXPECT_EQ(entries, 2u) << "a temporary file was left behind";
    }

    std::string mount_;
    bool mounted_ = false;
    std::string photo_;
    std::string before_;
};

TEST_F(FullDiskTest, FailedAddRaisesACreateErrorAndKeepsOrderFile)
{
    Fill();
    try {
        Basket.AddItem("b.jpg", 1, "15x21", 25);
        FAIL() << "the save did not fail";
    } catch (const EFCreateError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Cannot create file"), std::string::npos) << message;
        EXPECT_NE(message.find("Order.txt"), std::string::npos) << message;
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    }
    ExpectNothingLost();
}

TEST_F(FullDiskTest, FailedChangeKeepsPhotoName)
{
    Fill();
    Basket.ItemPath(1);
    EXPECT_THROW(Basket.ChangeItem(3, "15x21", 25), EFCreateError);
    ExpectNothingLost();
}

TEST_F(FullDiskTest, FailedRemovalKeepsPhoto)
{
    Fill();
    Basket.ItemPath(1);
    EXPECT_THROW(Basket.RemoveItem(), EFCreateError);
    ExpectNothingLost();
}

// The folder made for a new number is taken back when its Order.txt cannot be written:
// once there is room again, the customer's own number is not taken.
TEST_F(FullDiskTest, NewClientFolderWithoutItsOrderFileIsTakenBack)
{
    const std::string previous = Basket.OrderFolder;
    Fill();
    try {
        Basket.CreateClientFolder(4);
        FAIL() << "the new order file was written";
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(NativePath(Root + "\\4\\Order.txt")), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Exists(Root + "\\4"));
    EXPECT_EQ(Basket.ClientNumber, 0);
    EXPECT_EQ(Basket.OrderFolder, previous);
    std::filesystem::remove(mount_ + "/filler");
    EXPECT_EQ(Basket.CreateClientFolder(4), 4);
    EXPECT_EQ(OrderBytes(), "0\r\n");
}

// A root that turned read-only: a photo of a format that has no folder yet is refused with
// the system's reason for the folder, not with the missing folder's "No such file".
TEST_F(FullDiskTest, ReadOnlyRootGivesTheTrueReasonForANewFormatFolder)
{
    Basket.SetOption("flDir", "Dir");
    ASSERT_EQ(::mount(nullptr, mount_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    try {
        Add("b.jpg", 1, "20x30", 40);
        FAIL() << "the photo was added";
    } catch (const EFCreateError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(NativePath(Basket.OrderFolder + "\\20x30")), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EROFS)), std::string::npos) << message;
    }
    EXPECT_EQ(OrderBytes(), before_);
}

// A read-only root where the order root itself is not there yet: the client number is refused
// and the journal gives the order root's reason, not "No such file or directory".
TEST_F(FullDiskTest, ReadOnlyRootGivesTheTrueReasonForANewOrderRoot)
{
    ASSERT_EQ(::mount(nullptr, mount_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    TKorzina basket;
    basket.SetRoot(mount_ + "\\Elsewhere");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(basket.CreateClientFolder(5), 0);
    const std::string journal = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(journal.find(std::strerror(EROFS)), std::string::npos) << journal;
    EXPECT_EQ(journal.find(std::strerror(ENOENT)), std::string::npos) << journal;
}

TEST_F(FullDiskTest, BasketGoesOnOnceThereIsRoomAgain)
{
    Fill();
    EXPECT_THROW(Basket.AddItem("b.jpg", 1, "15x21", 25), EFCreateError);
    std::filesystem::remove(mount_ + "/filler");
    Basket.AddItem("c.jpg", 1, "15x21", 25);
    EXPECT_EQ(Basket.Total(), 41.0f);
}

} // namespace
