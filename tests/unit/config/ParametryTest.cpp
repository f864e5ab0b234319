#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "core/ReadParam.h"
#include "platform/system/Errors.h"
#include "platform/text/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A store loaded from a Config.ini that the test writes (UTF-8 text, stored as 1251).
class ParametryTest : public ::testing::Test {
protected:
    TParametry& Load(const std::string& text, const std::string& raw1251 = "")
    {
        std::string file = dir_.Write("Config.ini", Utf8ToCp1251(text) + raw1251);
        store_ = std::make_unique<TParametry>(file);
        Parametry = store_.get();
        return *store_;
    }
    std::vector<std::string> Read(const std::string& section, const std::string& key, bool stop, int times)
    {
        std::vector<std::string> got;
        for (int i = 0; i < times; ++i)
            got.push_back(TOrvanta::ReadParam(section, key, stop));
        return got;
    }
    void TearDown() override { Parametry = nullptr; }

    TempDir dir_;
    std::unique_ptr<TParametry> store_;
};

using Values = std::vector<std::string>;

TEST_F(ParametryTest, ListWrapsOrStopsOnceAtItsEnd)
{
    Load("[Disk][Drv]\r\nA\r\nB\r\n\r\n");
    EXPECT_EQ(Read("Disk", "Drv", false, 5), (Values{"A", "B", "A", "B", "A"}));
    Load("[Disk][Drv]\r\nA\r\nB\r\n[Next][Tag]\r\n");
    EXPECT_EQ(Read("Disk", "Drv", true, 6), (Values{"A", "B", "", "A", "B", ""}));
}

TEST_F(ParametryTest, SingleValueReadTwice)
{
    Load("[Orvanta][Ticket]\n\\ticket.txt\n\n[Orvanta][EndPage]\nYes\n");
    EXPECT_EQ(Read("Orvanta", "Ticket", true, 3), (Values{"\\ticket.txt", "", "\\ticket.txt"}));
    EXPECT_EQ(Read("Orvanta", "EndPage", false, 2), (Values{"Yes", "Yes"}));
}

TEST_F(ParametryTest, AnotherTagInBetweenRestartsTheList)
{
    Load("[X][K]\nx1\nx2\n\n[Y][K]\ny1\n");
    EXPECT_EQ(TOrvanta::ReadParam("X", "K", true), "x1");
    EXPECT_EQ(TOrvanta::ReadParam("Y", "K", true), "y1");
    EXPECT_EQ(TOrvanta::ReadParam("X", "K", true), "x1");
    EXPECT_EQ(TOrvanta::ReadParam("X", "K", true), "x2");
}

TEST_F(ParametryTest, TagsMatchExactlyAfterTrim)
{
    Load("  [Disk][Drv]\t\n\t /media/card/  \n\n[Disk][Ext] remark\njpg\n");
    EXPECT_EQ(TOrvanta::ReadParam("Disk", "Drv", true), "/media/card/");
    EXPECT_EQ(TOrvanta::ReadParam("disk", "drv", true), "");
    EXPECT_EQ(TOrvanta::ReadParam("Disk", "Ext", true), "");
    EXPECT_EQ(TOrvanta::ReadParam(" Disk", "Drv", true), "");
}

TEST_F(ParametryTest, OnlyTheFirstOccurrenceOfATagCounts)
{
    Load("[A][B]\n1\n\n[A][B]\n2\n");
    EXPECT_EQ(Read("A", "B", true, 3), (Values{"1", "", "1"}));
}

TEST_F(ParametryTest, RemarkDirectlyUnderAListIsAValue)
{
    Load("[A][B]\n1\nremark\n\nlater remark\n");
    EXPECT_EQ(Read("A", "B", true, 3), (Values{"1", "remark", ""}));
}

TEST_F(ParametryTest, EmptyFirstValueLine)
{
    // Read to its end, the list is empty: the first lookup already gives "".
    Load("[A][B]\n\nnot a value\n");
    EXPECT_EQ(TOrvanta::ReadParam("A", "B", true), "");
    Load("[A][B]\n   \t\nnot a value\n");
    EXPECT_EQ(TOrvanta::ReadParam("A", "B", false), "");
}

TEST_F(ParametryTest, TagDirectlyAfterTagIsReturnedAsValue)
{
    Load("[A][B]\n[C][D]\nx\n");
    EXPECT_EQ(TOrvanta::ReadParam("A", "B", false), "[C][D]");
}

TEST_F(ParametryTest, TagOnTheLastLineHasAnEmptyValue)
{
    Load("[A][B]\n1\n\n[Last][Tag]");
    EXPECT_EQ(Read("Last", "Tag", false, 2), (Values{"", ""}));
    Load("[A][B]\n1");
    EXPECT_EQ(Read("A", "B", false, 3), (Values{"1", "1", "1"}));
}

TEST_F(ParametryTest, EmptyFileAnswersEmpty)
{
    TParametry& p = Load("");
    EXPECT_EQ(p.LineCount, 0);
    EXPECT_EQ(TOrvanta::ReadParam("A", "B", false), "");
    EXPECT_EQ(TOrvanta::ReadParam("A", "B", true), "");
}

TEST_F(ParametryTest, MissingTagAlwaysEmpty)
{
    Load("[A][B]\n1\n");
    EXPECT_EQ(Read("A", "C", false, 2), (Values{"", ""}));
    EXPECT_EQ(Read("A", "C", true, 2), (Values{"", ""}));
}

TEST_F(ParametryTest, KeepsTheFirst300Lines)
{
    std::string text;
    for (int i = 0; i < 298; ++i)
        text += "line\n";
    text += "[In][Tag]\nv\n[Out][Tag]\nw\n";
    TParametry& p = Load(text);
    EXPECT_EQ(p.LineCount, 300);
    EXPECT_EQ(TOrvanta::ReadParam("In", "Tag", false), "v");
    EXPECT_EQ(TOrvanta::ReadParam("Out", "Tag", false), "");
}

TEST_F(ParametryTest, ValueCutTo50CharactersBeforeTheTrim)
{
    const std::string sixty = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъы";
    ASSERT_EQ(Utf8ToCp1251(sixty).size(), 60u);
    const std::string fifty = Cp1251ToUtf8(Utf8ToCp1251(sixty).substr(0, 50));
    Load("[Message][Main1.1]\n \t" + sixty + "\t \n[Message][Edit1]\n" +
         "Выберите формат" + std::string(40, ' ') + "хвост\n");
    EXPECT_EQ(TOrvanta::ReadParam("Message", "Main1.1", false), Cp1251ToUtf8(Utf8ToCp1251(sixty).substr(0, 48)));
    EXPECT_EQ(TOrvanta::ReadParam("Message", "Edit1", false), "Выберите формат");
    Load("[Message][Main1.1]\n" + sixty + "  \t\n");
    EXPECT_EQ(TOrvanta::ReadParam("Message", "Main1.1", false), fifty);
}

TEST_F(ParametryTest, CyrillicKeysAndMixedLineEnds)
{
    Load("[Message][Client1.1]\r\nВведите номер клиента\r[Orvanta][Format]\n10x15\r\n15x21\r\n");
    EXPECT_EQ(TOrvanta::ReadParam("Message", "Client1.1", false), "Введите номер клиента");
    EXPECT_EQ(Read("Orvanta", "Format", true, 3), (Values{"10x15", "15x21", ""}));
}

// Each list reading starts on a fresh store, as the screens read their lists once each.
TEST_F(ParametryTest, ListReadsToItsEndOrItsLimit)
{
    const std::string config = "[Disk][Ext]\r\n.jpg\r\n.png\r\n.heic\r\n[Next][Key]\r\nx\r\n";
    Load(config);
    EXPECT_EQ(ReadParamList("Disk", "Ext", 10), (Values{".jpg", ".png", ".heic"}));
    Load(config);
    EXPECT_EQ(ReadParamList("Disk", "Ext", 2), (Values{".jpg", ".png"}));
    EXPECT_EQ(ReadParamList("Disk", "Missing", 10), Values{});
}

// The check reads its lists from a store of its own: the kiosk's cursor, half-way through the
// same list, goes on where it was.
TEST_F(ParametryTest, ListFromAStoreOfItsOwnLeavesTheSharedCursor)
{
    const std::string config = "[Disk][Ext]\r\n.jpg\r\n.png\r\n.heic\r\n";
    Load(config);
    TParametry own(dir_.Write("Own.ini", "[Disk][Ext]\r\n.bmp\r\n.gif\r\n"));
    EXPECT_EQ(ReadParam("Disk", "Ext", true), ".jpg");
    EXPECT_EQ(ReadParamList(own, "Disk", "Ext", 10), (Values{".bmp", ".gif"}));
    EXPECT_EQ(ReadParamList("Disk", "Ext", 10), (Values{".png", ".heic"}));
}

TEST_F(ParametryTest, NulEndsTheFile)
{
    Load("[A][B]\nvisible\n", std::string("\0\n[C][D]\nhidden\n", 15));
    EXPECT_EQ(TOrvanta::ReadParam("A", "B", false), "visible");
    EXPECT_EQ(TOrvanta::ReadParam("C", "D", false), "");
}

TEST_F(ParametryTest, MissingFileNamesThePath)
{
    std::string file = dir_ / "Config.ini";
    try {
        TParametry p(file);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos);
    }
}

} // namespace
