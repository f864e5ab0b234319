#include "BasketFixture.h"

#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string CRLF = "\r\n";

using KorzinaTest = BasketFixture;

// The basket walk-through: two items, a change, a removal, and the numbering after it.
TEST_F(KorzinaTest, WorkedExampleOrderFileAfterEachStep)
{
    Open(1234);
    const std::string folder = Root + "\\1234";
    EXPECT_EQ(Basket.OrderFolder, folder);
    EXPECT_EQ(OrderBytes(), "0" + CRLF);

    EXPECT_EQ(Add("/media/card/DCIM/IMG_0001.JPG", 2, "10x15", 8), folder + "\\1_2_10x15.JPG");
    EXPECT_EQ(OrderBytes(), "16" + CRLF + ItemLine("1_2_10x15.JPG", "2", "10x15", "16") + CRLF);

    EXPECT_EQ(Add("/media/card/DCIM/IMG_0002.jpg", 1, "15x21", 25), folder + "\\2_1_15x21.jpg");
    const std::string line3 = ItemLine("2_1_15x21.jpg", "1", "15x21", "25");
    EXPECT_EQ(OrderBytes(), "41" + CRLF + ItemLine("1_2_10x15.JPG", "2", "10x15", "16") + CRLF + line3 + CRLF);
    EXPECT_EQ(Basket.Total(), 41.0f);
    EXPECT_EQ(Basket.ItemCount(), 2);

    Basket.ItemPath(1);
    Basket.ChangeItem(3, "15x21", 25);
    EXPECT_EQ(OrderBytes(), "100" + CRLF + ItemLine("1_3_15x21.JPG", "3", "15x21", "75") + CRLF + line3 + CRLF);
    EXPECT_TRUE(Exists(folder + "\\1_3_15x21.JPG"));
    EXPECT_FALSE(Exists(folder + "\\1_2_10x15.JPG"));

    Basket.ItemPath(2);
    Basket.RemoveItem();
    EXPECT_EQ(OrderBytes(), "75" + CRLF + ItemLine("1_3_15x21.JPG", "3", "15x21", "75") + CRLF);
    EXPECT_FALSE(Exists(folder + "\\2_1_15x21.jpg"));

    EXPECT_EQ(Basket.AddItem("x.png", 1, "20x30", 40), folder + "\\3_1_20x30.png");
}

TEST_F(KorzinaTest, OrderFileIsCodePage1251)
{
    Open();
    Basket.AddItem("a.jpg", 1, "10х15", 5); // Cyrillic "х"
    EXPECT_EQ(OrderBytes(), "5\r\n1_1_10\xF5" "15.jpg" + std::string(10, ' ') + "1" + std::string(10, ' ') +
                                "10\xF5" "15" + std::string(10, ' ') + "5\r\n");
}

// A line the kiosk does not change keeps its bytes when the file is rewritten, the byte
// 1251 leaves undefined included.
TEST_F(KorzinaTest, LinesTheKioskOnlyCopiesKeepEveryByte)
{
    Open();
    const std::string ten(10, ' ');
    std::string kept = "1_1_10x15.jpg" + ten + "1" + ten + "10x15" + ten + "5";
    kept.insert(2, "\x98\xFF\x88");
    WriteFile(NativePath(Basket.OrderFolder + "\\Order.txt"), "5\r\n" + kept + "\r\n");
    Basket.AddItem("a.jpg", 1, "15x21", 25);
    EXPECT_EQ(OrderBytes(), "30\r\n" + kept + "\r\n1_1_15x21.jpg" + ten + "1" + ten + "15x21" + ten + "25\r\n");
}

struct FieldCase {
    std::string Line;
    std::int32_t N;
    std::string Expected;
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, SplitsAtCodesUpTo32)
{
    EXPECT_EQ(TKorzina::Field(GetParam().Line, GetParam().N), GetParam().Expected);
}

const std::string Item = ItemLine("1_2_10x15.JPG", "2", "10x15", "16");

INSTANTIATE_TEST_SUITE_P(Lines, FieldTest, ::testing::Values(
    FieldCase{"", 0, ""},
    FieldCase{"0", 0, "0"},
    FieldCase{"0", 1, ""},
    FieldCase{Item, 0, "1_2_10x15.JPG"},
    FieldCase{Item, 1, "2"},
    FieldCase{Item, 2, "10x15"},
    FieldCase{Item, 3, "16"},
    FieldCase{Item, 4, ""},
    FieldCase{Item, -1, ""},
    FieldCase{"  \t a\x01" "b\x1f" "c ", 0, "a"},
    FieldCase{"  \t a\x01" "b\x1f" "c ", 2, "c"},
    FieldCase{"   ", 0, ""},
    FieldCase{"Фото №1 мир", 2, "мир"}),
                         [](const auto& c) { return CaseName(c.index, c.param.Line + " field " + std::to_string(c.param.N)); });

TEST_F(KorzinaTest, ItemPathGivesFolderAndWholeLine)
{
    Open(7);
    std::string photo = Add("IMG_1.JPG", 2, "10x15", 8);
    const std::string text = Basket.ItemPath(1);
    EXPECT_EQ(text, Root + "\\7\\" + ItemLine("1_2_10x15.JPG", "2", "10x15", "16"));
    EXPECT_EQ(TKorzina::Field(text, 0), photo);
    EXPECT_EQ(TKorzina::Field(text, 1), "2");
    EXPECT_EQ(TKorzina::Field(text, 2), "10x15");
}

TEST_F(KorzinaTest, ItemPathBeyondLastKeepsCurrentItemAndZeroSelectsTotal)
{
    Open();
    Add("a.jpg", 1, "10x15", 8);
    Add("b.jpg", 2, "15x21", 25);
    Basket.ItemPath(2);
    EXPECT_EQ(Basket.ItemPath(3), "");
    EXPECT_EQ(Basket.ItemPath(100), "");
    EXPECT_EQ(Basket.CurrentIndex, 2);
    EXPECT_EQ(TKorzina::Field(Basket.CurrentItem(), 0), "2_2_15x21.jpg");
    EXPECT_EQ(Basket.ItemPath(0), Basket.ClientFolder() + "58");
    EXPECT_EQ(Basket.CurrentItem(), "58");
}

TEST_F(KorzinaTest, TakenNumberReturnsZeroAndLeavesFolderAlone)
{
    Open(5);
    const std::string previous = Basket.OrderFolder;
    std::filesystem::create_directories(NativePath(Root + "\\9"));
    WriteFile(NativePath(Root + "\\9\\Order.txt"), "12\r\nhand made\r\n");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Basket.CreateClientFolder(9), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // a taken number is no fault
    EXPECT_EQ(Basket.ClientNumber, 0);
    EXPECT_EQ(Basket.ClientNumberText(), "0");
    EXPECT_EQ(Basket.OrderFolder, previous);
    EXPECT_EQ(TempDir::Read(NativePath(Root + "\\9\\Order.txt")), "12\r\nhand made\r\n");
}

struct RefusalCase {
    std::string Name;
    // Makes the order root under the test's folder and returns its kiosk path.
    std::function<std::string(const TempDir&, std::vector<std::string>& mounts)> Root;
    std::string Reason;
    bool NeedsRoot = false;
    bool AsAnotherUser = false;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }

// Mounts a small tmpfs with the given options at dir/name.
std::string MountTmpfs(const TempDir& dir, const std::string& name, unsigned long flags, const std::string& options,
                       std::vector<std::string>& mounts)
{
    const std::string at = dir / name;
    std::filesystem::create_directory(at);
    if (::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) == 0)
        mounts.push_back(at);
    return dir.Path() + "\\" + name;
}

class ClientFolderRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    void TearDown() override
    {
        for (const std::string& at : mounts_)
            ::umount2(at.c_str(), MNT_DETACH);
    }
    TempDir dir_;
    std::vector<std::string> mounts_;
};

// The customer hears that the number is taken; the journal says why it was refused, with
// the folder's native path and the system's reason, each time.
TEST_P(ClientFolderRefusalTest, WritesTheRealReasonToTheJournal)
{
    if (GetParam().NeedsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const std::string root = GetParam().Root(dir_, mounts_);
    const std::string journal = dir_ / "stderr.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
        if (GetParam().AsAnotherUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            TKorzina basket;
            basket.SetRoot(root);
            const bool refused = basket.CreateClientFolder(5) == 0 && basket.CreateClientFolder(5) == 0;
            ::_exit(refused && basket.ClientNumber == 0 ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string line = "kiosk: Client number 5 refused: cannot create the folder \"" + NativePath(root + "\\5") +
                             "\": " + GetParam().Reason + "\n";
    EXPECT_EQ(TempDir::Read(journal), line + line);
}

INSTANTIATE_TEST_SUITE_P(Roots, ClientFolderRefusalTest, ::testing::Values(
    RefusalCase{"Missing", [](const TempDir& dir, auto&) { return dir.Path() + "\\gone\\Orders"; },
                "No such file or directory"},
    RefusalCase{"AFile", [](const TempDir& dir, auto&) { dir.Write("Orders", "x"); return dir.Path() + "\\Orders"; },
                "Not a directory"},
    RefusalCase{"ReadOnly", [](const TempDir& dir, auto& mounts) { return MountTmpfs(dir, "ro", MS_RDONLY, "size=64k", mounts); },
                "Read-only file system", true},
    RefusalCase{"Full", [](const TempDir& dir, auto& mounts) { return MountTmpfs(dir, "full", 0, "size=64k,nr_inodes=1", mounts); },
                "No space left on device", true},
    RefusalCase{"NotTheKiosksOwn",
                [](const TempDir& dir, auto&) {
                    using std::filesystem::perms;
                    std::filesystem::permissions(dir.Path(), perms::owner_all | perms::group_exec | perms::others_exec);
                    std::filesystem::create_directory(dir / "Orders");
                    std::filesystem::permissions(dir / "Orders", ::geteuid() == 0 ? perms::owner_all | perms::group_exec | perms::others_exec
                                                                                   : perms::owner_read | perms::owner_exec);
                    return dir.Path() + "\\Orders";
                },
                "Permission denied", false, true}),
    [](const auto& row) { return row.param.Name; });

TEST_F(KorzinaTest, NewOrderHoldsZero)
{
    EXPECT_EQ(Basket.Total(), 0.0f); // no order yet: no Order.txt
    EXPECT_EQ(Basket.ClientNumberText(), "0");
    Open(42);
    EXPECT_EQ(OrderBytes(), "0\r\n");
    EXPECT_EQ(Basket.Total(), 0.0f);
    EXPECT_EQ(Basket.ItemCount(), 0);
    EXPECT_EQ(Basket.ClientNumberText(), "42");
    EXPECT_EQ(Basket.ClientFolder(), Root + "\\42\\");
    EXPECT_EQ(Basket.NextItemNumber, 1);
}

TEST_F(KorzinaTest, SetRootCreatesMissingFolder)
{
    EXPECT_TRUE(std::filesystem::is_directory(NativePath(Root)));
    EXPECT_EQ(Basket.RootFolder, Root);
}

TEST_F(KorzinaTest, RemovalNeverFreesANumber)
{
    Open();
    Add("a.jpg", 1, "10x15", 8);
    Add("b.jpg", 2, "10x15", 8);
    Add("c.jpg", 3, "20x30", 40);
    Basket.ItemPath(2);
    Basket.RemoveItem();
    EXPECT_EQ(Basket.AddItem("d.jpg", 1, "10x15", 8), Basket.ClientFolder() + "4_1_10x15.jpg");
    // The total follows the remaining items: 8 + 120 + 8.
    EXPECT_EQ(Basket.Total(), 136.0f);
    EXPECT_EQ(Basket.ItemCount(), 3);
}

TEST_F(KorzinaTest, FormatFoldersMoveThePhotoAndKeepItsNumber)
{
    Basket.SetOption("flDir", "Dir");
    Open();
    const std::string photo = Add("IMG.JPG", 2, "10x15", 8);
    EXPECT_EQ(photo, Basket.ClientFolder() + "10x15\\1_2_10x15.JPG");
    EXPECT_EQ(TKorzina::Field(Basket.ItemPath(1), 0), photo);

    Basket.ChangeItem(1, "15x21", 25);
    EXPECT_FALSE(Exists(photo));
    EXPECT_TRUE(Exists(Basket.ClientFolder() + "15x21\\1_1_15x21.JPG"));
    EXPECT_TRUE(std::filesystem::is_directory(NativePath(Basket.ClientFolder() + "10x15"))); // emptied, stays
    EXPECT_EQ(OrderBytes(), "25\r\n" + ItemLine("15x21\\1_1_15x21.JPG", "1", "15x21", "25") + "\r\n");
}

// Two baskets driven the same way, one with ChangeItem(0, ...) and one with RemoveItem.
TEST_F(KorzinaTest, ChangeToZeroCopiesIsRemoval)
{
    auto run = [this](std::int32_t client, bool byChange) {
        Open(client);
        Add("a.jpg", 1, "10x15", 8);
        Add("b.jpg", 2, "15x21", 25);
        Basket.ItemPath(1);
        if (byChange)
            Basket.ChangeItem(0, "20x30", 99);
        else
            Basket.RemoveItem();
        return std::make_pair(OrderBytes(), Exists(Basket.ClientFolder() + "1_1_10x15.jpg"));
    };
    const auto removed = run(1, false);
    const auto changed = run(2, true);
    EXPECT_EQ(changed, removed);
    EXPECT_EQ(changed.first, "50\r\n" + ItemLine("2_2_15x21.jpg", "2", "15x21", "50") + "\r\n");
    EXPECT_FALSE(changed.second);
}

struct NameCase {
    std::string Name;
    std::string Photo;
    std::string Added;
    std::string Changed;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.Name; }

class ItemNameTest : public BasketFixture, public ::testing::WithParamInterface<NameCase> {
protected:
    // Line 1 of Order.txt as the review reads it back: exactly the four fields, and its
    // name the very file on disk that holds the photo.
    void ExpectLineNamesItsPhoto(const std::string& name, const std::string& count, const std::string& format,
                                 const std::string& sum)
    {
        const std::vector<std::string> lines = LoadTextLines(Basket.OrderFolder + "\\Order.txt");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], ItemLine(name, count, format, sum));
        const std::string photo = Basket.ItemField(Basket.ItemPath(1), 0);
        EXPECT_EQ(photo, Basket.ClientFolder() + name);
        EXPECT_EQ(TempDir::Read(NativePath(photo)), "photo " + GetParam().Photo);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(NativePath(Basket.OrderFolder)))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 2u) << "a photo or temporary file besides the one the line names";
    }
};

// The item name keeps the photo's extension whenever it can name the same file in Order.txt
// (code page 1251, fields split at blanks) and on disk; otherwise the last three letters the
// catalogue took the photo by, or nothing.
TEST_P(ItemNameTest, OrderFileAndDiskNameTheSameFileThroughAChange)
{
    Open();
    EXPECT_EQ(Add(GetParam().Photo, 2, "10x15", 8), Basket.ClientFolder() + GetParam().Added);
    ExpectLineNamesItsPhoto(GetParam().Added, "2", "10x15", "16");
    Basket.ItemPath(1);
    Basket.ChangeItem(3, "15x21", 25);
    ExpectLineNamesItsPhoto(GetParam().Changed, "3", "15x21", "75");
    EXPECT_EQ(Basket.ItemCount(), 1);
    EXPECT_EQ(Basket.Total(), 75.0f);
}

INSTANTIATE_TEST_SUITE_P(Photos, ItemNameTest, ::testing::Values(
    NameCase{"Extension", "/card/IMG_0001.JPG", "1_2_10x15.JPG", "1_3_15x21.JPG"},
    NameCase{"FourLetters", "/card/holiday.jpeg", "1_2_10x15.jpeg", "1_3_15x21.jpeg"},
    NameCase{"NoDot", "/card/README", "1_2_10x15", "1_3_15x21"},
    NameCase{"DotInTheFolderOnly", "/card/dotted.dir/README", "1_2_10x15", "1_3_15x21"},
    NameCase{"LastDotCounts", "/card/two.dots.Tif", "1_2_10x15.Tif", "1_3_15x21.Tif"},
    NameCase{"CyrillicExtension", "/card/снимок.фото", "1_2_10x15.фото", "1_3_15x21.фото"},
    NameCase{"BlanksAfterTheDot", "/card/Mr. Smith jpg", "1_2_10x15.jpg", "1_3_15x21.jpg"},
    NameCase{"CharacterBeyondCodePage", "/card/IMG_8.日jpg", "1_2_10x15.jpg", "1_3_15x21.jpg"},
    NameCase{"NameNotUtf8", "/card/\xff\xfe.jpg", "1_2_10x15.jpg", "1_3_15x21.jpg"},
    NameCase{"ExtensionNotUtf8", "/card/IMG.\xff\xfe", "1_2_10x15", "1_3_15x21"},
    NameCase{"TabInTheLastLetters", "/card/IMG.j\tpg", "1_2_10x15", "1_3_15x21"},
    NameCase{"ColonAFileServerRefuses", "/card/IMG.a:b", "1_2_10x15", "1_3_15x21"}),
    [](const auto& row) { return row.param.Name; });

class PrintFormatTest : public BasketFixture, public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

// The format is part of the photo's file name and a field of its line: one that cannot be
// either is refused before anything is written.
TEST_P(PrintFormatTest, ThatCannotNameAFileIsRefused)
{
    Open();
    const std::string photo = Add("a.jpg", 1, "10x15", 8);
    const std::string before = OrderBytes();
    const std::string format = GetParam().second;
    const std::string message = "'" + format + "' is not a valid print format";
    bool stored = false;
    auto storeCopy = [&stored](const std::string&) { stored = true; };
    try {
        Basket.AddItem("b.jpg", 1, format, 8, storeCopy);
        FAIL() << "added";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_THROW(Basket.AddItem("b.jpg", 1, format, 8), EConvertError);
    Basket.ItemPath(1);
    EXPECT_THROW(Basket.ChangeItem(2, format, 8), EConvertError);
    EXPECT_FALSE(stored);
    EXPECT_EQ(OrderBytes(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(NativePath(Basket.OrderFolder)), {}), 2);
    EXPECT_TRUE(Exists(photo));
}

INSTANTIATE_TEST_SUITE_P(Formats, PrintFormatTest, ::testing::Values(
    std::pair<std::string, std::string>{"Empty", ""},
    std::pair<std::string, std::string>{"Blank", "10 x15"},
    std::pair<std::string, std::string>{"Backslash", "10\\15"},
    std::pair<std::string, std::string>{"Slash", "10/15"},
    std::pair<std::string, std::string>{"CharacterBeyondCodePage", "10日15"}),
    [](const auto& row) { return row.param.first; });

struct EmptiedCase {
    std::string Name;
    float First;
    float Second;
    std::string AfterFirstRemoved; // extended arithmetic kept while an item is left
};
void PrintTo(const EmptiedCase& c, std::ostream* out) { *out << c.Name; }

class EmptiedBasketTest : public BasketFixture, public ::testing::WithParamInterface<EmptiedCase> {};

// Prices a 32-bit float cannot hold leave a residue when subtracted back; a basket with no
// item left totals exactly 0, on the total line and for the screens.
TEST_P(EmptiedBasketTest, TotalsExactlyZero)
{
    for (const bool byChange : {false, true}) {
        SCOPED_TRACE(byChange ? "removed by a change to 0 copies" : "removed");
        Open(byChange ? 2 : 1);
        Add("a.jpg", 1, "10x15", GetParam().First);
        Add("b.jpg", 1, "15x21", GetParam().Second);
        Basket.ItemPath(1);
        byChange ? Basket.ChangeItem(0, "10x15", 0) : Basket.RemoveItem();
        EXPECT_EQ(Basket.ItemPath(0), Basket.ClientFolder() + GetParam().AfterFirstRemoved);
        Basket.ItemPath(1);
        byChange ? Basket.ChangeItem(0, "10x15", 0) : Basket.RemoveItem();
        EXPECT_EQ(OrderBytes(), "0\r\n");
        EXPECT_EQ(Basket.Total(), 0.0f);
        EXPECT_FALSE(std::signbit(Basket.Total()));
    }
}

INSTANTIATE_TEST_SUITE_P(Prices, EmptiedBasketTest, ::testing::Values(
    EmptiedCase{"SevenTwiceTwoSevenTwo", 7.2f, 7.2f, "7.19999980926514"},
    EmptiedCase{"SevenTwoAndTwelveFive", 7.2f, 12.5f, "12.5000009536743"},
    EmptiedCase{"SevenTwoAndFourNine", 7.2f, 4.9f, "4.90000057220459"},
    EmptiedCase{"WholePrices", 8.0f, 25.0f, "25"}),
    [](const auto& row) { return row.param.Name; });

struct OptionCase {
    std::string Key;
    std::string Value;
    bool FormatFolders;
};

class OptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, OnlyExactDirTurnsFormatFoldersOn)
{
    TKorzina basket;
    basket.SetOption(GetParam().Key, GetParam().Value);
    EXPECT_EQ(basket.FormatFolders, GetParam().FormatFolders);
}

INSTANTIATE_TEST_SUITE_P(Values, OptionTest, ::testing::Values(
    OptionCase{"flDir", "Dir", true},
    OptionCase{"flDir", "dir", false},
    OptionCase{"flDir", "DIR", false},
    OptionCase{"flDir", "Dir ", false},
    OptionCase{"flDir", "", false},
    OptionCase{"fldir", "Dir", false}),
                         [](const auto& c) { return CaseName(c.index, c.param.Key + " " + c.param.Value); });

TEST(KorzinaOptions, TicketNameIsKeptAsGiven)
{
    TKorzina basket;
    basket.SetOption("Ticket", "\\ticket.txt");
    basket.SetOption("Other", "x");
    EXPECT_EQ(basket.TicketName, "\\ticket.txt");
    EXPECT_FALSE(basket.FormatFolders);
}

class PriceTest : public BasketFixture, public ::testing::WithParamInterface<char> {};

// 7.2 is not a 32-bit float: its 32-bit value is what the customer pays and sees.
TEST_P(PriceTest, PriceShowsItsThirtyTwoBitValue)
{
    const char sep = GetParam();
    Regional().DecimalSeparator = sep;
    Open();
    Basket.AddItem("a.jpg", 1, "10x15", 7.2f);
    const std::string sum = std::string("7") + sep + "19999980926514";
    EXPECT_EQ(OrderBytes(), sum + "\r\n" + ItemLine("1_1_10x15.jpg", "1", "10x15", sum) + "\r\n");
    EXPECT_EQ(Basket.Total(), 7.2f);
    Basket.AddItem("b.jpg", 1, "10x15", 11.7f);
    EXPECT_EQ(TKorzina::Field(Basket.ItemPath(0), 0), Basket.ClientFolder() + "18" + sep + "8999996185303");
}

INSTANTIATE_TEST_SUITE_P(Separators, PriceTest, ::testing::Values('.', ','),
                         [](const auto& c) { return c.param == ',' ? std::string("Comma") : std::string("Point"); });

// Adding rounds the new total to 32 bits; a change and a removal write theirs unrounded.
TEST_F(KorzinaTest, EachOperationRoundsAsItsOwn)
{
    Open();
    Basket.AddItem("a.jpg", 1, "10x15", 0.1f);
    Basket.AddItem("b.jpg", 1, "10x15", 0.2f);
    EXPECT_EQ(Basket.ItemPath(0), Basket.ClientFolder() + "0.300000011920929");
    EXPECT_EQ(TKorzina::Field(Basket.ItemPath(2), 3), "0.200000002980232");

    Basket.ChangeItem(1, "10x15", 0.3f);
    EXPECT_EQ(Basket.ItemPath(0), Basket.ClientFolder() + "0.400000020861626");

    Basket.ItemPath(1);
    Basket.RemoveItem();
    EXPECT_EQ(Basket.ItemPath(0), Basket.ClientFolder() + "0.300000034272671");
}

TEST_F(KorzinaTest, TotalIsCorrectedNotRecomputed)
{
    Open();
    Add("a.jpg", 1, "10x15", 8);
    WriteOrder("100\r\n" + ItemLine("1_1_10x15.jpg", "1", "10x15", "8") + "\r\n");
    Basket.ItemPath(1);
    Basket.ChangeItem(2, "10x15", 8);
    EXPECT_EQ(Basket.Total(), 108.0f);
}

// After the last item went, the current index names no line: nothing may change.
TEST_F(KorzinaTest, CurrentItemOutsideTheFileRaisesIndexError)
{
    Open();
    Add("a.jpg", 1, "10x15", 8);
    Add("b.jpg", 1, "10x15", 8);
    Basket.ItemPath(2);
    Basket.RemoveItem();
    const std::string before = OrderBytes();
    EXPECT_THROW(Basket.CurrentItem(), EListError);
    EXPECT_THROW(Basket.ChangeItem(2, "10x15", 8), EListError);
    EXPECT_THROW(Basket.ChangeItem(0, "10x15", 8), EListError);
    try {
        Basket.RemoveItem();
        FAIL() << "no index error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_EQ(OrderBytes(), before);
    EXPECT_TRUE(Exists(Basket.ClientFolder() + "1_1_10x15.jpg"));
}

TEST_F(KorzinaTest, MissingOrderFileRaisesOpenError)
{
    Open();
    std::filesystem::remove(NativePath(Basket.OrderFolder + "\\Order.txt"));
    EXPECT_EQ(Basket.Total(), 0.0f);
    EXPECT_THROW(Basket.AddItem("a.jpg", 1, "10x15", 8), EFOpenError);
    EXPECT_THROW(Basket.ItemCount(), EFOpenError);
    EXPECT_THROW(Basket.ItemPath(1), EFOpenError);
    EXPECT_FALSE(Exists(Basket.OrderFolder + "\\Order.txt"));
}

TEST_F(KorzinaTest, TotalThatIsNoNumberStopsTheAddBeforeWriting)
{
    Open();
    WriteOrder("abc\r\n");
    try {
        Basket.AddItem("a.jpg", 1, "10x15", 8);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    EXPECT_EQ(OrderBytes(), "abc\r\n");
}

// A change that cannot be written gives the photo its old name back.
TEST_F(KorzinaTest, FailedChangeRenamesPhotoBack)
{
    Open();
    const std::string photo = Add("a.jpg", 2, "10x15", 8);
    const std::string broken = "x16\r\n" + ItemLine("1_2_10x15.jpg", "2", "10x15", "16") + "\r\n";
    WriteOrder(broken);
    Basket.ItemPath(1);
    EXPECT_THROW(Basket.ChangeItem(3, "15x21", 25), EConvertError);
    EXPECT_TRUE(Exists(photo));
    EXPECT_FALSE(Exists(Basket.ClientFolder() + "1_3_15x21.jpg"));
    EXPECT_EQ(OrderBytes(), Utf8ToCp1251(broken));
}

// A removal that cannot be written keeps the photo its line still names.
TEST_F(KorzinaTest, FailedRemovalKeepsThePhoto)
{
    Open();
    const std::string photo = Add("a.jpg", 2, "10x15", 8);
    WriteOrder("x16\r\n" + ItemLine("1_2_10x15.jpg", "2", "10x15", "16") + "\r\n");
    Basket.ItemPath(1);
    EXPECT_THROW(Basket.RemoveItem(), EConvertError);
    EXPECT_TRUE(Exists(photo));
}

TEST_F(KorzinaTest, ChangeOfAMissingPhotoStillChangesTheLine)
{
    Open();
    const std::string photo = Add("a.jpg", 2, "10x15", 8);
    std::filesystem::remove(NativePath(photo));
    Basket.ItemPath(1);
    Basket.ChangeItem(1, "10x15", 8);
    EXPECT_EQ(OrderBytes(), "8\r\n" + ItemLine("1_1_10x15.jpg", "1", "10x15", "8") + "\r\n");
}

// A kiosk installed under a folder with a blank: the review must still find every photo.
TEST_F(KorzinaTest, OrderRootWithBlanksKeepsItemPathsWhole)
{
    Root = dir_.Path() + "/photo kiosk\\Orders";
    std::filesystem::create_directories(dir_.Path() + "/photo kiosk");
    Basket.SetRoot(Root);
    Open(3);
    const std::string photo = Add("IMG 1.jpg", 2, "10x15", 8);
    Add("b.jpg", 1, "15x21", 25);

    const std::string text = Basket.ItemPath(1);
    EXPECT_EQ(Basket.ItemField(text, 0), photo);
    EXPECT_TRUE(Exists(Basket.ItemField(text, 0)));
    EXPECT_EQ(Basket.ItemField(text, 1), "2");
    EXPECT_EQ(Basket.ItemField(text, 2), "10x15");
    EXPECT_EQ(Basket.ItemField(text, 3), "16");
    EXPECT_EQ(Basket.ItemField(Basket.ItemPath(9), 0), "");

    Basket.ItemPath(1);
    Basket.ChangeItem(1, "20x30", 40);
    EXPECT_TRUE(Exists(Basket.ClientFolder() + "1_1_20x30.jpg"));
    Basket.ItemPath(2);
    Basket.RemoveItem();
    EXPECT_FALSE(Exists(Basket.ClientFolder() + "2_1_15x21.jpg"));
    EXPECT_EQ(Basket.Total(), 40.0f);
}

TEST_F(KorzinaTest, ItemFieldOfForeignTextIsPlainField)
{
    Open();
    EXPECT_EQ(Basket.ItemField("a b c", 1), "b");
    EXPECT_EQ(Basket.ItemField("", 0), "");
}

} // namespace
