// The photo editor on an item of the basket: the item's count and format, the "Delete" face
// for a count of 0, and the change or removal on confirm.
#include "VisitFixture.h"

class BasketItemEditor : public VisitFixture {
protected:
    void SetUp() override
    {
        VisitFixture::SetUp();
        StartVisit();
        Photo = AddItem(2, "10x15");
        ASSERT_FALSE(Korzina->ItemPath(1).empty());
        Touch([] { Orvanta->ShowScreen("EditKorzina"); });
        ASSERT_TRUE(Form2->Visible());
    }

    std::string Photo;
};

TEST_F(BasketItemEditor, TypedDigitsFollowTheCountThenClearingAndConfirmingRemovesTheItem)
{
    EXPECT_EQ(Form2->Tag, 1);
    EXPECT_EQ(Form2->PrintFormat, "10x15");
    EXPECT_EQ(Form2->Label4.Caption(), "2");
    EXPECT_EQ(Form2->Image1.Picture().FileName(), Korzina->ClientFolder() + "1_2_10x15.jpg");
    Refresh();
    EXPECT_TRUE(Form2->Image4.Visible());
    EXPECT_EQ(Face(Form2->Image4), "InAlbum.bmp");
    EXPECT_EQ(Form2->Label3.Caption(), "10");

    Type("5");
    EXPECT_EQ(Form2->Label4.Caption(), "25");
    Key(0, 0);
    Refresh();
    EXPECT_EQ(Face(Form2->Image4), "Delete.bmp");
    EXPECT_EQ(Form2->Label4.Tag, 1);
    EXPECT_TRUE(Form2->Image4.Visible()) << "a basket item always has its confirm button";

    Touch([] { Form2->Image4Click(); });
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Korzina->ItemCount(), 0);
    EXPECT_EQ(OrderText(), "0\r\n");
    EXPECT_FALSE(std::filesystem::exists(NativePath(Photo)));
    EXPECT_TRUE(Messages.empty());
}

// The item's own count takes the typed digits; at confirm it is cut to three, refresh or not.
TEST_F(BasketItemEditor, DigitsConfirmedWithinOneTickChangeTheItemToThreeDigits)
{
    Type("5678");
    Touch([] { Form2->Image4Click(); });
    ASSERT_FALSE(Form2->Visible());
    ASSERT_EQ(Korzina->ItemCount(), 1);
    EXPECT_EQ(Korzina->ItemField(Korzina->ItemPath(1), 1), "256");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BasketItemEditor, DigitAfterClearingBringsBackInAlbumAndConfirmChangesTheItem)
{
    Key(0, 0);
    Refresh();
    ASSERT_EQ(Face(Form2->Image4), "Delete.bmp");
    Type("3");
    Touch([] { Form2->Image6Click(); });
    Refresh();
    EXPECT_EQ(Face(Form2->Image4), "InAlbum.bmp");
    EXPECT_EQ(Form2->Label4.Tag, 0);

    Touch([] { Form2->Image4Click(); });
    EXPECT_FALSE(Form2->Visible());
    const std::string ten(10, ' ');
    EXPECT_EQ(OrderText(), "37.5\r\n1_3_15x21.jpg" + ten + "3" + ten + "15x21" + ten + "37.5\r\n");
    EXPECT_TRUE(std::filesystem::exists(NativePath(Korzina->ClientFolder() + "1_3_15x21.jpg")));
    EXPECT_FALSE(std::filesystem::exists(NativePath(Photo)));
}

// The face flag outlives the opening: the next new photo has no confirm button until a digit,
// and then shows "InAlbum", not the "Delete" face left from the basket item.
TEST_F(BasketItemEditor, DeleteFaceDoesNotCarryOverToTheNextNewPhoto)
{
    Key(0, 0);
    Refresh();
    Touch([] { Form2->Image4Click(); });
    ASSERT_EQ(Form2->Label4.Tag, 1);

    Touch([] { Orvanta->ShowScreen("Edit"); });
    Refresh();
    EXPECT_FALSE(Form2->Image4.Visible());
    Type("1");
    Refresh();
    EXPECT_TRUE(Form2->Image4.Visible());
    EXPECT_EQ(Face(Form2->Image4), "InAlbum.bmp");
}

TEST_F(BasketItemEditor, PriceNotANumberLeavesTheItemAsItWas)
{
    const std::string before = OrderText();
    Form2->PrintFormat = "13x18"; // no price configured
    Type("4");
    Touch([] { Form2->Image4Click(); });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "'' is not a valid floating point value");
    EXPECT_EQ(OrderText(), before);
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->Label4.Caption(), "24");
}

TEST_F(BasketItemEditor, CancelKeepsTheItem)
{
    const std::string before = OrderText();
    Key(0, 0);
    Touch([] { Form2->Image5Click(); });
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(OrderText(), before);
    EXPECT_TRUE(std::filesystem::exists(NativePath(Photo)));
}
