#include "TicketFixture.h"

#include "app/Orvanta.h"
#include "platform/system/Errors.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using Lines = std::vector<std::string>;
const Lines AllKeys = {"Summ", "Order", "Date", "Time", "Count", "10x15", "10x15Summ", "15x21",
                       "15x21Summ", "20x30", "20x30Summ", "25x38", "25x38Summ"};

using TicketTest = TicketFixture;

TEST_F(TicketTest, WorkedExampleValues)
{
    WorkedBasket();
    EXPECT_EQ(ValuesOf(AllKeys),
              (Lines{"Summ=41", "Order=1234", "Date=DATE", "Time=TIME", "Count=3", "10x15=2", "10x15Summ=16",
                     "15x21=1", "15x21Summ=25", "20x30=0", "20x30Summ=0", "25x38=0", "25x38Summ=0"}));
    EXPECT_TRUE(Basket.BasketLines.empty());
}

TEST_F(TicketTest, TicketFileIs1251WithCrLfAndGoesToThePort)
{
    WorkedBasket();
    dir_.Write("ticket.txt", Utf8ToCp1251("Заказ №#Order#\nКопий: #Count#"));
    Basket.FinishOrder();
    const std::string expected = Utf8ToCp1251("Заказ №1234\r\nКопий: 3\r\n");
    EXPECT_EQ(TempDir::Read(TicketFile()), expected);
    EXPECT_EQ(TempDir::Read(Port), expected);
    EXPECT_EQ(TempDir::Read(dir_ / "ticket.txt"), Utf8ToCp1251("Заказ №#Order#\nКопий: #Count#"));
}

TEST_F(TicketTest, EmptyOrderGivesZeros)
{
    Open(77);
    EXPECT_EQ(ValuesOf(AllKeys),
              (Lines{"Summ=0", "Order=77", "Date=DATE", "Time=TIME", "Count=0", "10x15=0", "10x15Summ=0",
                     "15x21=0", "15x21Summ=0", "20x30=0", "20x30Summ=0", "25x38=0", "25x38Summ=0"}));
}

TEST_F(TicketTest, TemplateWithoutPlaceholdersIsCopiedLineForLine)
{
    WorkedBasket();
    const Lines plain = {"Фотокиоск", "", "  Спасибо!  ", "# not a key #", "50% off"};
    Template(plain);
    Basket.FinishOrder();
    EXPECT_EQ(Ticket(), plain);
}

// The template's text around the placeholders reaches the ticket byte for byte.
TEST_F(TicketTest, TemplateBytesAroundPlaceholdersAreKept)
{
    WorkedBasket();
    const std::string raw = "\x98\xC8\xF2\xEE\xE3\xEE: #Summ# \x98\x88\r\n\x98\r\n";
    dir_.Write("ticket.txt", raw);
    Basket.FinishOrder();
    EXPECT_EQ(TempDir::Read(TicketFile()), "\x98\xC8\xF2\xEE\xE3\xEE: 41 \x98\x88\r\n\x98\r\n");
}

struct PlaceholderCase {
    std::string Template;
    std::string Expected;
};

class PlaceholderTest : public TicketFixture, public ::testing::WithParamInterface<PlaceholderCase> {};

TEST_P(PlaceholderTest, IsReplacedInTheWorkedBasket)
{
    WorkedBasket();
    Template({GetParam().Template});
    Basket.FinishOrder();
    EXPECT_EQ(Ticket(), Lines{GetParam().Expected});
}

INSTANTIATE_TEST_SUITE_P(Lines, PlaceholderTest, ::testing::Values(
    PlaceholderCase{"Copies: #Count#", "Copies: 3"},
    PlaceholderCase{"#Count# copies", "3 copies"},
    PlaceholderCase{"#Summ#", "41"},
    PlaceholderCase{"#Order# #Summ# #Count#", "1234 41 3"},
    PlaceholderCase{"#Count##Count#", "33"},
    PlaceholderCase{"#Count#, #Count#", "3, 3"},
    PlaceholderCase{"#Name# #Count#", "#Name# 3"},
    PlaceholderCase{"##Count#", "#3"},
    PlaceholderCase{"#Count", "#Count"},
    PlaceholderCase{"#count#", "#count#"},
    PlaceholderCase{"#10x15# / #10x15Summ#", "2 / 16"},
    PlaceholderCase{"#10x15Summ##10x15#", "162"},
    PlaceholderCase{"#20x30#:#25x38Summ#", "0:0"},
    PlaceholderCase{"Клиент #Order#, итого #Summ# руб.", "Клиент 1234, итого 41 руб."},
    PlaceholderCase{"", ""}),
                         [](const auto& c) { return CaseName(c.index, c.param.Template); });

// The scan goes on over what was inserted, and later rows are tried where a value landed.
TEST_F(TicketTest, ScanPassesOverInsertedValues)
{
    WorkedBasket();
    Regional().ShortDateFormat = "x#Order#";
    Regional().LongTimeFormat = "#Count#";
    Template({"#Date#", "#Time#"});
    Basket.FinishOrder();
    EXPECT_EQ(Ticket(), (Lines{"x1234", "3"}));
}

TEST_F(TicketTest, DateAndTimeFollowTheRegionalFormats)
{
    WorkedBasket();
    Regional().ShortDateFormat = "%d.%m.%Y";
    Regional().LongTimeFormat = "%H:%M:%S";
    Template({"#Date# #Time#"});
    Basket.FinishOrder();
    const std::regex shape("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    EXPECT_TRUE(std::regex_match(Ticket().at(0), shape)) << Ticket().at(0);
}

// Summ is line 1 as stored; the format sums are added up from the item lines.
TEST_F(TicketTest, SummIsTheStoredTotalAndFormatSumsAreAdded)
{
    Open(5);
    WriteOrder("40\r\n" + ItemLine("1_1_10x15.jpg", "1", "10x15", "7.19999980926514") + "\r\n" +
               ItemLine("2_2_10x15.jpg", "2", "10x15", "14.3999996185303") + "\r\n" +
               ItemLine("3_1_25x38.jpg", "1", "25x38", "99") + "\r\n");
    EXPECT_EQ(ValuesOf({"Summ", "Count", "10x15", "10x15Summ", "25x38", "25x38Summ"}),
              (Lines{"Summ=40", "Count=4", "10x15=3", "10x15Summ=21.6", "25x38=1", "25x38Summ=99"}));
}

TEST_F(TicketTest, SumsUseTheRegionalSeparator)
{
    Regional().DecimalSeparator = ',';
    Open(5);
    Add("a.jpg", 1, "10x15", 7.2f);
    Add("b.jpg", 1, "10x15", 0.5f);
    EXPECT_EQ(ValuesOf({"Summ", "10x15Summ"}), (Lines{"Summ=7,7", "10x15Summ=7,7"}));
}

// Three further formats take the free rows; the one after them has no row pair left and
// counts in "Count" alone.
TEST_F(TicketTest, FurtherFormatsTakeFreeRowsAndTheLastCountsOnly)
{
    Open(5);
    WriteOrder("0\r\n" + ItemLine("1.jpg", "1", "A", "5") + "\r\n" + ItemLine("2.jpg", "2", "B", "6") + "\r\n" +
               ItemLine("3.jpg", "3", "C", "7") + "\r\n" + ItemLine("4.jpg", "4", "D", "8") + "\r\n" +
               ItemLine("5.jpg", "5", "A", "1.5") + "\r\n" + ItemLine("6.jpg", "6", "D", "9") + "\r\n" +
               ItemLine("7.jpg", "7", "10x15", "56") + "\r\n");
    EXPECT_EQ(ValuesOf({"A", "ASumm", "B", "BSumm", "C", "CSumm", "D", "DSumm", "Count", "10x15"}),
              (Lines{"A=6", "ASumm=6.5", "B=2", "BSumm=6", "C=3", "CSumm=7", "D=#D#", "DSumm=#DSumm#", "Count=28",
                     "10x15=7"}));
    EXPECT_TRUE(Basket.SummaryTable[19].first.empty());
}

TEST_F(TicketTest, FormatFoldersGiveTheSameSummary)
{
    Basket.SetOption("flDir", "Dir");
    WorkedBasket();
    EXPECT_EQ(ValuesOf({"Count", "10x15Summ", "15x21"}), (Lines{"Count=3", "10x15Summ=16", "15x21=1"}));
}

TEST_F(TicketTest, SecondFinishRewritesTheTicket)
{
    WorkedBasket();
    Template({"#Count#"});
    // As the review's finish button does: it looks up Ticket first, which also starts the
    // next PrinterPort lookup at its first value again.
    auto finish = [this] {
        ASSERT_EQ(TOrvanta::ReadParam("Orvanta", "Ticket", false), "\\ticket.txt");
        Basket.FinishOrder();
    };
    finish();
    Add("c.jpg", 4, "20x30", 40);
    finish();
    EXPECT_EQ(Ticket(), Lines{"7"});
    // The port is now a regular file that exists: it is left alone.
    EXPECT_EQ(TempDir::Read(Port), "3\r\n");
}

TEST_F(TicketTest, MissingTemplateWritesNothing)
{
    WorkedBasket();
    EXPECT_THROW(Basket.FinishOrder(), EFOpenError);
    EXPECT_FALSE(std::filesystem::exists(TicketFile()));
    EXPECT_FALSE(std::filesystem::exists(Port));
}

TEST_F(TicketTest, MissingOrderFileWritesNothing)
{
    WorkedBasket();
    Template({"#Count#"});
    std::filesystem::remove(NativePath(Basket.OrderFolder + "\\Order.txt"));
    EXPECT_THROW(Basket.FinishOrder(), EFOpenError);
    EXPECT_FALSE(std::filesystem::exists(TicketFile()));
}

struct BadItemCase {
    std::string Count;
    std::string Sum;
    std::string Message;
};

class BadItemTest : public TicketFixture, public ::testing::WithParamInterface<BadItemCase> {};

TEST_P(BadItemTest, RaisesConversionErrorAndWritesNothing)
{
    Open(5);
    WriteOrder("16\r\n" + ItemLine("1.jpg", "2", "10x15", "16") + "\r\n" +
               ItemLine("2.jpg", GetParam().Count, "10x15", GetParam().Sum) + "\r\n");
    Template({"#Count#"});
    try {
        Basket.FinishOrder();
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), GetParam().Message);
    }
    EXPECT_FALSE(std::filesystem::exists(TicketFile()));
    EXPECT_FALSE(std::filesystem::exists(Port));
}

INSTANTIATE_TEST_SUITE_P(Items, BadItemTest, ::testing::Values(
    BadItemCase{"2.5", "16", "'2.5' is not a valid integer value"},
    BadItemCase{"2", "1,5", "'1,5' is not a valid floating point value"}),
                         [](const auto& c) { return CaseName("copies " + c.param.Count + " sum " + c.param.Sum); });

TEST_F(TicketTest, TicketThatCannotBeCreatedIsNotSent)
{
    WorkedBasket();
    Template({"#Count#"});
    std::filesystem::create_directories(TicketFile()); // a folder where the file should go
    EXPECT_THROW(Basket.FinishOrder(), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(Port));
}

TEST_F(TicketTest, FailedPortCopyChangesNothingForTheCustomer)
{
    WorkedBasket();
    Template({"#Count#"});
    UsePort(dir_ / "no such folder" + "/port");
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(Basket.FinishOrder());
    const std::string journal = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(journal.find("no such folder/port"), std::string::npos) << journal;
    EXPECT_EQ(Ticket(), Lines{"3"});
}

struct DamagedTemplateCase {
    std::string Name;
    std::string Line;
    std::string Filled;
};
void PrintTo(const DamagedTemplateCase& c, std::ostream* out) { *out << c.Name; }

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    while (times-- > 0)
        out += text;
    return out;
}

class DamagedTemplateTest : public TicketFixture, public ::testing::WithParamInterface<DamagedTemplateCase> {};

// A template line damaged into megabytes of placeholders or marks is filled as the rule says,
// at the finish the customer waits for.
TEST_P(DamagedTemplateTest, IsFilledWhole)
{
    WorkedBasket();
    dir_.Write("ticket.txt", GetParam().Line + "\r\nEnd #Count#\r\n");
    Basket.FinishOrder();
    const std::vector<std::string> ticket = Ticket();
    ASSERT_EQ(ticket.size(), 2u);
    EXPECT_TRUE(ticket[0] == GetParam().Filled) << ticket[0].size() << " characters, not " << GetParam().Filled.size();
    EXPECT_EQ(ticket[1], "End 3");
}

INSTANTIATE_TEST_SUITE_P(Lines, DamagedTemplateTest, ::testing::Values(
    DamagedTemplateCase{"OnePlaceholderRepeated", Repeated("#Summ#", 300000), Repeated("41", 300000)},
    DamagedTemplateCase{"MarksOnly", std::string(1000000, '#'), std::string(1000000, '#')},
    DamagedTemplateCase{"PlaceholdersSharingTheirMarks", Repeated("#Summ", 200000), Repeated("41Summ", 100000)},
    DamagedTemplateCase{"KeysCutShort", Repeated("#10x15Sum#", 100000), Repeated("#10x15Sum#", 100000)}),
    [](const auto& row) { return row.param.Name; });

// A value that brings back its own placeholder each time it is inserted would grow the line
// without end: the finish stops with a clear error and nothing is written or sent.
TEST_F(TicketTest, ValueThatHoldsItsOwnPlaceholderStopsTheFinish)
{
    WorkedBasket();
    Regional().ShortDateFormat = "##Date#";
    Template({"Date #Date#"});
    try {
        Basket.FinishOrder();
        FAIL() << "filled";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("#Date#"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(TicketFile()));
    EXPECT_FALSE(std::filesystem::exists(Port));
}

} // namespace
