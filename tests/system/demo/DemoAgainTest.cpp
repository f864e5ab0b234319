// Laying a kiosk folder out again keeps what the shop made of it, and the demo plays a whole
// visit again however many orders earlier runs left, and in the terminal's session too.
#include "core/Parametry.h"
#include "support/Command.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// demo/layout.sh on folder with the given options; "" when it succeeds, else what it wrote.
std::string Layout(const std::string& folder, const std::string& options = "")
{
    std::string output;
    const int status = RunCommand("bash " + Quote(SOURCE_DIR "/demo/layout.sh") + " " + Quote(folder) +
                                      " --build " + Quote(BUILD_DIR) + " " + options,
                                  output);
    return status == 0 ? std::string() : output;
}

std::string Value(const std::string& config, const std::string& tag)
{
    TParametry store(config);
    return store.Lookup(tag, false);
}

class LaidOutKiosk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Layout(Kiosk()), ""); }
    std::string Kiosk() const { return Dir / "kiosk"; }
    std::string File(const std::string& name) const { return TempDir::Read(Kiosk() + "/" + name); }

    // What a shop does with its folder: its own settings, pictures, pages and ticket, orders.
    void MakeItTheShops() const
    {
        Dir.Write("kiosk/Config.ini", "[Disk][Drv]\r\n/media/shop/card/\r\n");
        Dir.Write("kiosk/Images/numkey.bmp", "the shop's keypad");
        Dir.Write("kiosk/pages/start1.html", "<html>the shop's page</html>");
        Dir.Write("kiosk/ticket.txt", "the shop's ticket #Order#\r\n");
        Dir.Write("kiosk/Orders/17/Order.txt", "5\r\n");
        Dir.Write("kiosk/kiosk", "an older kiosk");
    }

    TempDir Dir;
};

TEST_F(LaidOutKiosk, AgainKeepsTheShopsFilesAndOrdersAndUpdatesTheProgram)
{
    MakeItTheShops();
    fs::remove(Kiosk() + "/Images/left.png");
    ASSERT_EQ(Layout(Kiosk(), "--card /media/other/"), "");
    EXPECT_EQ(File("Config.ini"), "[Disk][Drv]\r\n/media/shop/card/\r\n");
    EXPECT_EQ(File("Images/numkey.bmp"), "the shop's keypad");
    EXPECT_EQ(File("pages/start1.html"), "<html>the shop's page</html>");
    EXPECT_EQ(File("ticket.txt"), "the shop's ticket #Order#\r\n");
    EXPECT_EQ(File("Orders/17/Order.txt"), "5\r\n");
    EXPECT_TRUE(fs::is_regular_file(Kiosk() + "/Images/left.png")) << "a missing picture comes back";
    EXPECT_EQ(File("kiosk"), TempDir::Read(BUILD_DIR "/app/kiosk")) << "the program is brought up to date";
}

TEST_F(LaidOutKiosk, ReplaceWritesTheDemosFilesButKeepsTheOrders)
{
    MakeItTheShops();
    ASSERT_EQ(Layout(Kiosk(), "--replace"), "");
    EXPECT_EQ(Value(Kiosk() + "/Config.ini", "[Orvanta][Price10x15]"), "7.5");
    EXPECT_EQ(File("Images/numkey.bmp"), TempDir::Read(BUILD_DIR "/demo/Images/numkey.bmp"));
    EXPECT_EQ(File("pages/start1.html"), TempDir::Read(SOURCE_DIR "/demo/pages/start1.html"));
    EXPECT_EQ(File("Orders/17/Order.txt"), "5\r\n");
}

// The installed terminal's template: the shop's files alone, prices for a comma locale.
TEST(Layout, TemplateHoldsTheShopsFilesOnlyWithPricesInTheChosenSeparator)
{
    TempDir dir;
    const std::string kiosk = dir / "template";
    ASSERT_EQ(Layout(kiosk, "--template --separator , --card /var/lib/photo-kiosk/card/ --printer ''"), "");
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(kiosk))
        entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"Config.ini", "Images", "pages", "ticket.txt"}));
    const std::string config = kiosk + "/Config.ini";
    EXPECT_EQ(Value(config, "[Orvanta][Price10x15]"), "7,5");
    EXPECT_EQ(Value(config, "[Orvanta][Price15x21]"), "18");
    EXPECT_EQ(Value(config, "[Orvanta][PriceDef]"), "10x15");
    EXPECT_EQ(Value(config, "[Orvanta][Ticket]"), "\\ticket.txt") << "only prices change";
    EXPECT_EQ(Value(config, "[Disk][Drv]"), "/var/lib/photo-kiosk/card/");
    EXPECT_EQ(Value(config, "[Orvanta][PrinterPort]"), "");
}

TEST(Layout, RefusesASeparatorOfMoreThanOneCharacter)
{
    TempDir dir;
    EXPECT_NE(Layout(dir / "kiosk", "--separator ',,'"), "");
    EXPECT_FALSE(fs::exists(dir / "kiosk"));
}

// Each run without a display plays a whole visit: the second one too, on a new client number.
TEST(Demo, RunsAgainAndAgain)
{
    std::set<std::string> orders;
    for (int run = 1; run <= 2; ++run) {
        std::string output;
        const int status =
            RunCommand("cd " + Quote(SOURCE_DIR) + " && env -u DISPLAY -u WAYLAND_DISPLAY bash scripts/run.sh", output);
        ASSERT_EQ(status, 0) << "run " << run << ":\n" << output;
        std::smatch order;
        ASSERT_TRUE(std::regex_search(output, order, std::regex("Order folder: +(\\S+)"))) << output;
        EXPECT_TRUE(fs::is_regular_file(order[1].str() + "/Order.txt")) << order[1];
        orders.insert(order[1]);
    }
    EXPECT_EQ(orders.size(), 2u) << "each visit has an order folder of its own";
}

// The visit in the terminal's session: the kiosk in cage as the unprivileged user the script
// makes, on a kiosk folder of its own, with the same screenshots.
TEST(Demo, PlaysItsVisitInCage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the kiosk as another user: root only (as CI does)";
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string kiosk = dir / "kiosk";
    ASSERT_EQ(Layout(kiosk), "");
    std::string output;
    ASSERT_EQ(RunCommand(Quote(BUILD_DIR "/demo/kiosk_samplecard") + " " + Quote(kiosk + "/card-tray"), output), 0)
        << output;
    const int status = RunCommand("cd " + Quote(SOURCE_DIR) +
                                      " && env -u DISPLAY -u WAYLAND_DISPLAY bash demo/visit.sh --cage " + Quote(kiosk),
                                  output);
    ASSERT_EQ(status, 0) << output << TempDir::Read(kiosk + "/kiosk.log");
    for (const char* shot : {"01-start", "02-client-number", "04-photos", "05-editor", "10-order-review", "11-end",
                             "12-start-again"})
        EXPECT_TRUE(fs::is_regular_file(kiosk + "/screenshots/" + shot + ".png")) << shot;
    std::string owner;
    RunCommand("stat -c %U " + Quote(kiosk + "/Orders/2712/Order.txt"), owner);
    EXPECT_EQ(owner, "kiosk-session\n") << "the order is written by the session's user";
}

} // namespace
