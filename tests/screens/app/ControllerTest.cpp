// The controller's services to the screens: opening the editor on a photo or on a basket
// item, putting the current photo into the basket at its price, the photo of an index.
#include "support/ScreenKiosk.h"

#include "platform/system/Errors.h"
#include "platform/files/Paths.h"

namespace {

class Controller : public ScreenKiosk {
protected:
    // A kiosk in the middle of a visit: medium in, client 7 accepted, the browser in front.
    void StartVisit()
    {
        // Photos that decode: the editor hides itself on one that does not.
        Folder.Dir.Write("card/DCIM/a.bmp", KioskFolder::Bmp(8, 8, 0xAAAAAA));
        Folder.Dir.Write("card/DCIM/b.bmp", KioskFolder::Bmp(8, 8, 0xBBBBBB));
        CreateKiosk();
        Orvanta->PollTimer();
        Orvanta->PollTimer();
        Korzina->SetRoot(Folder / "Orders");
        ASSERT_NE(Korzina->CreateClientFolder(7), 0);
        Form5->Hide();
        Orvanta->ShowScreen("Main");
    }
};

TEST_F(Controller, MainDisablesTheStartTimerAndMarksThePageBuilt)
{
    StartVisit();
    EXPECT_EQ(Application->ActiveForm(), Form1);
    EXPECT_TRUE(Form1->PageLoaded());
    EXPECT_TRUE(Form1->Timer1.Enabled());
    EXPECT_FALSE(Form3->Timer1.Enabled());

    Orvanta->ShowScreen("Start");
    EXPECT_FALSE(Form1->PageLoaded());
    EXPECT_EQ(Application->ActiveForm(), Form3);
}

TEST_F(Controller, EditOpensTheEditorOnTheCurrentPhotoWithTheDefaultFormat)
{
    StartVisit();
    const std::string photo = Orvanta->PhotoFile(1);
    EXPECT_EQ(photo.rfind(Folder / "card/DCIM\\", 0), 0u) << photo;
    EXPECT_EQ(photo, Disk->FileName(1));
    Form2->PrintFormat = "25x38";
    Form2->SetEditingBasketItem(true);

    Orvanta->ShowScreen("Edit");

    EXPECT_EQ(Application->ActiveForm(), Form2);
    EXPECT_EQ(Form2->PrintFormat, "10x15");
    EXPECT_FALSE(Form2->EditingBasketItem());
    EXPECT_TRUE(Form2->Timer1.Enabled());
    EXPECT_EQ(Orvanta->CurrentPhoto, 1);
}

TEST_F(Controller, EditKorzinaOpensTheEditorOnTheCurrentItem)
{
    StartVisit();
    Orvanta->PhotoFile(0);
    const std::string copy = Orvanta->AddToBasket(3, "15x21");
    Form2->Image1.Picture().LoadFromFile(Orvanta->PhotoFile(0));
    Form2->Image1.Picture().SaveToFile(copy); // the copy the editor would have written
    Korzina->ItemPath(1);
    Orvanta->ShowScreen("Zakaz");

    Orvanta->ShowScreen("EditKorzina");

    EXPECT_EQ(Application->ActiveForm(), Form2);
    EXPECT_TRUE(Form2->EditingBasketItem());
    EXPECT_EQ(Form2->PrintFormat, "15x21");
    EXPECT_EQ(Form2->Label4.Caption(), "3");
    EXPECT_TRUE(Form2->Timer1.Enabled());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(Controller, AddToBasketPricesTheCurrentPhotoAndReturnsThePathOfItsCopy)
{
    StartVisit();
    Orvanta->PhotoFile(1);

    const std::string copy = Orvanta->AddToBasket(2, "15x21");

    EXPECT_EQ(ExtractFileExt(copy), ".bmp");
    EXPECT_EQ(copy.rfind(Korzina->ClientFolder(), 0), 0u) << copy;
    EXPECT_FLOAT_EQ(Orvanta->BasketTotal(), 25.0f);
    EXPECT_EQ(Korzina->ItemCount(), 1);
}

TEST_F(Controller, AddToBasketWithAMissingPriceRaisesAndAddsNothing)
{
    Folder.Remove("Orvanta", "Price20x30");
    StartVisit();
    try {
        Orvanta->AddToBasket(1, "20x30");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
    }
    EXPECT_EQ(Korzina->ItemCount(), 0);
    EXPECT_FLOAT_EQ(Orvanta->BasketTotal(), 0.0f);
}

TEST_F(Controller, PhotoFilePastTheLastPhotoIsEmptyAndStillCurrent)
{
    StartVisit();
    EXPECT_EQ(Orvanta->PhotoFile(2), "");
    EXPECT_EQ(Orvanta->CurrentPhoto, 2);
}

} // namespace
