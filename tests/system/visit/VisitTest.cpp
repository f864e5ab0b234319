// One whole customer visit on the real kiosk, from card in to card out: after each step the
// order folder is checked byte for byte and a screenshot shows the skin where the design puts
// it. A second card holding the exit-key file then ends the kiosk. The visit is played on the
// screen directly and in the terminal's session (cage, as an unprivileged user).
#include "CustomerVisit.h"

namespace visit_test {
namespace {

class WholeVisit : public CustomerVisit, public ::testing::WithParamInterface<bool> {
protected:
    bool InSession() const override { return GetParam(); }
};

TEST_P(WholeVisit, FromCardInToCardOutThenTheExitCardEndsTheKiosk)
{
    const std::string photoA = photos_[0], photoB = photos_[1];
    const std::string fileA1 = "10x15\\1_2_10x15" + Extension(photoA), fileB = "15x21\\2_1_15x21" + Extension(photoB);
    const std::string fileA2 = "10x15\\1_3_10x15" + Extension(photoA);
    auto native = [](std::string p) { std::replace(p.begin(), p.end(), '\\', '/'); return p; };

    SCOPED_TRACE("start screen, card in, client number");
    ASSERT_NO_FATAL_FAILURE(CardInAndClientNumber());
    EXPECT_EQ(OrderTxt(), "0\r\n");

    SCOPED_TRACE("first photo: 2 copies 10x15");
    Cell(0);
    ASSERT_TRUE(Screen("04-editor-new-photo", With(EditorScreen(), Checked(0)), {Confirm()}));
    Click(552, 692); // the 10x15 button
    EditorDigit('2');
    ASSERT_TRUE(Screen("05-editor-two-copies", With(EditorScreen(), With(Checked(0), {Confirm()}))));
    Click(740, 692);
    ASSERT_TRUE(Screen("06-photos-basket", With(BrowserScreen(), {BasketButton()})));
    EXPECT_EQ(OrderTxt(), "15\r\n" + Item(fileA1, 2, "10x15", "15"));
    EXPECT_TRUE(SameBytes(native(fileA1), photoA));

    SCOPED_TRACE("second photo: 1 copy 15x21");
    Cell(1);
    ASSERT_TRUE(Screen("07-editor-second-photo", With(EditorScreen(), Checked(0)), {Confirm()}));
    Click(552, 612); // the 15x21 button
    EditorDigit('1');
    ASSERT_TRUE(Screen("08-editor-15x21", With(EditorScreen(), With(Checked(1), {Confirm()}))));
    Click(740, 692);
    ASSERT_TRUE(Screen("09-photos-two-items", With(BrowserScreen(), {BasketButton()})));
    EXPECT_EQ(OrderTxt(), "33\r\n" + Item(fileA1, 2, "10x15", "15") + Item(fileB, 1, "15x21", "18"));
    EXPECT_TRUE(SameBytes(native(fileB), photoB));

    SCOPED_TRACE("order review");
    Click(120, BrowserPanelTop + 32 + 44);
    ASSERT_TRUE(Screen("10-review", ReviewScreen()));

    SCOPED_TRACE("reopen the first item and make it 3 copies");
    Cell(0);
    ASSERT_TRUE(Screen("11-editor-basket-item", With(EditorScreen(), With(Checked(0), {Confirm()}))));
    EditorClear();
    ASSERT_TRUE(Screen("12-editor-count-cleared", With(EditorScreen(), {ConfirmDelete()})));
    EditorDigit('3');
    ASSERT_TRUE(Screen("13-editor-three-copies", With(EditorScreen(), {Confirm()})));
    Click(740, 692);
    ASSERT_TRUE(Screen("14-review-changed", ReviewScreen()));
    EXPECT_EQ(OrderTxt(), "40.5\r\n" + Item(fileA2, 3, "10x15", "22.5") + Item(fileB, 1, "15x21", "18"));
    EXPECT_TRUE(SameBytes(native(fileA2), photoA));
    EXPECT_FALSE(fs::exists(Order() + "/" + native(fileA1)));

    SCOPED_TRACE("delete the second item");
    Cell(1);
    ASSERT_TRUE(Screen("15-editor-second-item", With(EditorScreen(), With(Checked(1), {Confirm()}))));
    EditorClear();
    ASSERT_TRUE(Screen("16-editor-delete", With(EditorScreen(), {ConfirmDelete()})));
    Click(740, 692);
    ASSERT_TRUE(Screen("17-review-one-item", ReviewScreen()));
    EXPECT_EQ(OrderTxt(), "22.5\r\n" + Item(fileA2, 3, "10x15", "22.5"));
    EXPECT_FALSE(fs::exists(Order() + "/" + native(fileB)));

    SCOPED_TRACE("finish: ticket and end screen");
    Click(308, ReviewPanelTop + 48 + 40);
    ASSERT_TRUE(Screen("18-end", EndScreen(), ReviewScreen()));
    std::string ticket = TempDir::Read(Order() + "/ticket.txt");
    EXPECT_TRUE(TicketMatches(ticket, {{"Summ", "22.5"}, {"Order", Client}, {"Date", Today()}, {"Count", "3"},
                                       {"10x15", "3"}, {"10x15Summ", "22.5"}, {"15x21", "0"}, {"15x21Summ", "0"},
                                       {"20x30", "0"}, {"20x30Summ", "0"}, {"25x38", "0"}, {"25x38Summ", "0"}}));
    EXPECT_EQ(TempDir::Read(kiosk_ + "/printer/port"), ticket) << "the ticket copied to the printer port";
    EXPECT_EQ(OrderTxt(), "22.5\r\n" + Item(fileA2, 3, "10x15", "22.5")) << "finishing leaves the basket as it is";

    SCOPED_TRACE("card out: start screen");
    ASSERT_TRUE(card_.Unmount(root_));
    ASSERT_TRUE(StartPage("19-start-again", With(EndScreen(), ClientScreen())));
    ASSERT_TRUE(Kiosk().Running());

    SCOPED_TRACE("a service card with the exit-key file");
    CardImage exitCard;
    std::string staging = dir_ / "exit-staging";
    fs::create_directories(staging);
    ASSERT_TRUE(exitCard.Make(dir_ / "exit.img", 32LL << 20));
    ASSERT_TRUE(exitCard.Mount(staging));
    std::ofstream(staging + "/service-exit.key").close();
    ASSERT_TRUE(exitCard.Unmount(staging));
    ASSERT_TRUE(exitCard.Mount(root_));
    std::optional<int> code = Kiosk().WaitExit(15s);
    ASSERT_TRUE(code.has_value()) << "the kiosk still runs with the exit card in";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(exitCard.Unmount(root_));
}

INSTANTIATE_TEST_SUITE_P(Sessions, WholeVisit, ::testing::Bool(),
                         [](const auto& c) { return std::string(c.param ? "InCage" : "OnXvfb"); });

} // namespace
} // namespace visit_test
