// kiosk --check: every problem it can see one line each, a non-zero exit when there is one,
// and the same lines as warnings on standard error when the kiosk starts and runs on.
#include "core/Check.h"
#include "platform/files/Paths.h"
#include "platform/text/Regional.h"
#include "support/Command.h"
#include "support/KioskFolder.h"
#include "system/visit/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A kiosk folder that passes the check; each case breaks it in one way.
class CheckFolder {
public:
    CheckFolder()
    {
        // As root the check runs as an unprivileged user, so that writability is real.
        fs::permissions(Kiosk.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(Kiosk / "Orders");
        fs::create_directories(Kiosk / "card");
        if (::geteuid() == 0)
            fs::permissions(Kiosk / "Orders", fs::perms::all);
        Kiosk.Set("Orvanta", "Ticket", {"\\ticket.txt"});
        Kiosk.Dir.Write("ticket.txt", "#Order# #Summ#\r\n");
        Kiosk.Set("Start", "URL", {"\\pages\\start.html"});
        Kiosk.Dir.Write("pages/start.html", "<html></html>");
        Kiosk.Set("Start", "Timer", {"10000"});
    }

    // kiosk --check in the folder with a point as decimal separator; what it writes on
    // standard output (a decoder's own complaints on standard error are left out) and its status.
    int Check(std::string& output, const std::string& env = "LC_ALL=C.UTF-8") const
    {
        const std::string config = Kiosk.Write();
        if (SavedAsUtf8)
            Kiosk.Dir.Write("Config.ini", Cp1251ToUtf8(TempDir::Read(config)));
        const std::string user = ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
        const int status = RunCommand("{ cd " + Quote(Kiosk.Path()) + " && env -u LANG -u LC_ALL -u LC_NUMERIC " +
                                          env + " " + user + Quote(KIOSK_EXE) + " --check 2>/dev/null; }",
                                      output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Takes away this user's right to write into a folder (as root: the check's user's).
    static void MakeUnwritable(const std::string& folder)
    {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }

    KioskFolder Kiosk;
    bool SavedAsUtf8 = false; // as an editor that writes UTF-8 leaves it
};

struct BrokenCase {
    std::string Name;
    std::function<void(CheckFolder&)> Break;
    std::string Expected; // a part of the one problem line
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }

class BrokenKiosk : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenKiosk, ReportsTheProblemOnOneLineAndFails)
{
    CheckFolder folder;
    GetParam().Break(folder);
    std::string output;
    EXPECT_EQ(folder.Check(output), 1) << output;
    const std::string summary = "kiosk: " + folder.Kiosk.Path() + ": 1 problem(s)";
    EXPECT_NE(output.find(summary), std::string::npos) << output;
    const std::string first = output.substr(0, output.find('\n'));
    EXPECT_NE(first.find(GetParam().Expected), std::string::npos) << output;
}

// A PNG whose header gives its size, as loading reads it, but whose pixels do not inflate.
std::string PngWithBrokenPixels()
{
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(std::uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    const std::string header = be32(8) + be32(8) + std::string{8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", "not zlib") +
           chunk("IEND", "");
}

std::string Fifo(const CheckFolder& f, mode_t mode)
{
    const std::string path = f.Kiosk / "fifo";
    ::mkfifo(path.c_str(), mode);
    ::chmod(path.c_str(), mode);
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Check, BrokenKiosk,
    ::testing::Values(
        BrokenCase{"PriceWithTheOtherSeparator",
                   [](CheckFolder& f) { f.Kiosk.Set("Orvanta", "Price15x21", {"12,5"}); },
                   "[Orvanta][Price15x21] \"12,5\" is not a price under the locale \"C.UTF-8\", decimal "
                   "separator \".\": no 15x21 print"},
        BrokenCase{"MissingPrice", [](CheckFolder& f) { f.Kiosk.Remove("Orvanta", "Price25x38"); },
                   "[Orvanta][Price25x38] \"\" is not a price"},
        BrokenCase{"MinimumSizeNotAWholeNumber",
                   [](CheckFolder& f) { f.Kiosk.Set("Disk", "FileMinSize", {"20 000"}); },
                   "[Disk][FileMinSize] \"20 000\" is not a whole number"},
        BrokenCase{"TimerNotAWholeNumber", [](CheckFolder& f) { f.Kiosk.Set("Start", "Timer", {"10s"}); },
                   "[Start][Timer] \"10s\" is not a whole number"},
        BrokenCase{"IdleTimeNotAWholeNumber", [](CheckFolder& f) { f.Kiosk.Set("Orvanta", "IdleTime", {"2 min"}); },
                   "[Orvanta][IdleTime] \"2 min\" is not a whole number of seconds from 0 to 86400: a visit left "
                   "untouched never ends"},
        BrokenCase{"IdleWarningNegative", [](CheckFolder& f) { f.Kiosk.Set("Orvanta", "IdleWarn", {"-5"}); },
                   "[Orvanta][IdleWarn] \"-5\" is not a whole number of seconds"},
        BrokenCase{"ThumbnailSizeMissing", [](CheckFolder& f) { f.Kiosk.Remove("Zakaz", "FotoSize"); },
                   "[Zakaz][FotoSize] \"\" is not a whole number"},
        BrokenCase{"LineLongerThanTheStoreReads",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Message", "End3.1", {"Заказ будет готов через 30 минут, заберите его у кассы"});
                   },
                   "is longer than 50 characters; the kiosk reads only \"Заказ будет готов"},
        BrokenCase{"MoreLinesThanTheStoreReads",
                   [](CheckFolder& f) {
                       for (int i = 0; i < 200; ++i)
                           f.Kiosk.Set("Remark", std::to_string(i), {"x"});
                   },
                   "lines; the kiosk reads only the first 300"},
        BrokenCase{"MissingPicture", [](CheckFolder& f) { f.Kiosk.DropPicture("NumKey.bmp"); },
                   "[Image][NumKey] picture: Cannot open file"},
        BrokenCase{"PictureCutShort",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Image", "Finish", {"Finish.png"});
                       f.Kiosk.Dir.Write("Images/Finish.png", PngWithBrokenPixels());
                   },
                   "[Image][Finish] picture: Cannot decode picture"},
        BrokenCase{"PictureOfUnknownKind", [](CheckFolder& f) { f.Kiosk.Set("Image", "Apply", {"Apply.xyz"}); },
                   "[Image][Apply] picture: Unknown picture file extension (.xyz)"},
        BrokenCase{"FormatButtonMissing", [](CheckFolder& f) { f.Kiosk.DropPicture("25x38.bmp"); },
                   "[Image][25x38] picture"},
        BrokenCase{"DefaultFormatNotOffered", [](CheckFolder& f) { f.Kiosk.Set("Orvanta", "PriceDef", {"9x13"}); },
                   "[Orvanta][PriceDef] \"9x13\" is none of the print formats"},
        BrokenCase{"OrderRootMissing", [](CheckFolder& f) { fs::remove(f.Kiosk / "Orders"); },
                   "/Orders\": the folder does not exist"},
        BrokenCase{"OrderRootNotWritable",
                   [](CheckFolder& f) { CheckFolder::MakeUnwritable(f.Kiosk / "Orders"); },
                   "/Orders\": the folder is not writable by this user"},
        BrokenCase{"PrinterPortAnExistingFile",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Orvanta", "PrinterPort", {f.Kiosk.Dir.Write("port", "old ticket")});
                   },
                   "/port\": the port is an existing file"},
        BrokenCase{"PrinterPortInAFolderThatTakesNoFile",
                   [](CheckFolder& f) {
                       fs::create_directories(f.Kiosk / "printer");
                       CheckFolder::MakeUnwritable(f.Kiosk / "printer");
                       f.Kiosk.Set("Orvanta", "PrinterPort", {f.Kiosk / "printer/port"});
                   },
                   "the port does not exist and cannot be created"},
        BrokenCase{"PrinterPortNotWritable",
                   [](CheckFolder& f) { f.Kiosk.Set("Orvanta", "PrinterPort", {Fifo(f, 0444)}); },
                   "/fifo\": the port is not writable by this user"},
        BrokenCase{"DriveRootMissing",
                   [](CheckFolder& f) { f.Kiosk.Set("Disk", "Drv", {f.Kiosk / "card/", "/media/no-such-reader/"}); },
                   "[Disk][Drv] drive root \"/media/no-such-reader/\": the folder does not exist"},
        BrokenCase{"StartPageMissing", [](CheckFolder& f) { fs::remove(f.Kiosk / "pages/start.html"); },
                   "/pages/start.html\": the file does not exist"},
        BrokenCase{"TicketTemplateMissing", [](CheckFolder& f) { fs::remove(f.Kiosk / "ticket.txt"); },
                   "[Orvanta][Ticket] ticket template"},
        BrokenCase{"SavedAsUtf8",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Message", "Client1.1", {"Введите номер"});
                       f.SavedAsUtf8 = true;
                   },
                   "Config.ini is UTF-8 text, not code page 1251: the kiosk shows line"},
        BrokenCase{"ScaleStartUpRefuses", [](CheckFolder& f) { f.Kiosk.Set("Screen", "Scale", {"big"}); },
                   "[Screen][Scale]: 'big' is not Auto, Off or a factor from 0.25 to 5; the kiosk shows this in a "
                   "message box at start"},
        BrokenCase{"BarsStartUpRefuses", [](CheckFolder& f) { f.Kiosk.Set("Screen", "Bars", {"black"}); },
                   "[Screen][Bars]: 'black' is not a colour"},
        BrokenCase{"MoreExtensionsThanTheKioskTakes",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Disk", "Ext", {"jpg", "peg", "png", "bmp", "tif", "eic", "eif", "hif", "gif", "ebp", "vif"});
                   },
                   "[Disk][Ext] has 11 values; the kiosk takes the first 10 and ignores \"vif\""},
        BrokenCase{"MoreFormatsThanTheEditorShows",
                   [](CheckFolder& f) { f.Kiosk.Set("Orvanta", "Format", {"10x15", "15x21", "20x30", "25x38", "30x45"}); },
                   "[Orvanta][Format] has 5 values; the kiosk takes the first 4 and ignores \"30x45\""},
        BrokenCase{"NoFormatsAndTheDefaultFormatHasNoPrice",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Orvanta", "Format", {});
                       f.Kiosk.Remove("Orvanta", "Price10x15");
                   },
                   "[Orvanta][Price10x15] \"\" is not a price under the locale \"C.UTF-8\", decimal separator \".\": "
                   "[Orvanta][Format] is empty, so every photo is ordered as 10x15"},
        BrokenCase{"NoFormatAtAll",
                   [](CheckFolder& f) {
                       f.Kiosk.Set("Orvanta", "Format", {});
                       f.Kiosk.Set("Orvanta", "PriceDef", {});
                   },
                   "no photo can be put into the basket"},
        BrokenCase{"ConfigMissing",
                   [](CheckFolder& f) {
                       f.Kiosk.Write();
                       fs::remove(f.Kiosk / "Config.ini");
                       fs::create_directory(f.Kiosk / "Config.ini");
                   },
                   "Cannot open file"}),
    [](const auto& test) { return test.param.Name; });

TEST(Check, CleanKioskPassesWithOnlyItsSummary)
{
    CheckFolder folder;
    folder.Kiosk.Set("Orvanta", "PrinterPort", {Fifo(folder, 0666)});
    folder.Kiosk.Set("Orvanta", "IdleTime", {"120"});
    folder.Kiosk.Set("Orvanta", "IdleWarn", {"0"});
    std::string output;
    EXPECT_EQ(folder.Check(output), 0) << output;
    EXPECT_EQ(output, "kiosk: " + folder.Kiosk.Path() + ": no problems (locale \"C.UTF-8\", decimal separator \".\")\n");
}

// The editor then has no format buttons and orders every photo in [Orvanta][PriceDef].
TEST(Check, NoFormatListOrdersInTheDefaultFormat)
{
    CheckFolder folder;
    folder.Kiosk.Set("Orvanta", "Format", {});
    std::string output;
    EXPECT_EQ(folder.Check(output), 0) << output;
}

// A fixed factor too large for the screen is lowered at start; the check says so beforehand.
TEST(Check, FixedScaleTooLargeForAConnectedScreen)
{
    CheckFolder folder;
    folder.Kiosk.Set("Screen", "Scale", {"1.5"});
    const std::string config = folder.Kiosk.Write();
    const std::string before = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(folder.Kiosk.Path()));
    const std::vector<std::string> small = CheckKiosk(config, {{"card0-HDMI-A-1", 1280, 1024}});
    const std::vector<std::string> large = CheckKiosk(config, {{"card0-HDMI-A-1", 1920, 1200}});
    SetCurrentDir(before);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0], "[Screen][Scale] 1.5 is too large for the screen of 1280 x 1024: the kiosk is drawn at 1.25, "
                        "the largest factor that fits (card0-HDMI-A-1)");
    EXPECT_TRUE(large.empty()) << large.front();
}

TEST(Check, EveryProblemGetsItsOwnLine)
{
    CheckFolder folder;
    folder.Kiosk.Set("Orvanta", "Price10x15", {"7.5.0"});
    folder.Kiosk.DropPicture("Left.bmp");
    folder.Kiosk.Set("Disk", "Drv", {"/media/no-such-reader/"});
    std::string output;
    EXPECT_EQ(folder.Check(output), 1);
    EXPECT_NE(output.find("[Orvanta][Price10x15]"), std::string::npos) << output;
    EXPECT_NE(output.find("\n[Image][Left] picture"), std::string::npos) << output;
    EXPECT_NE(output.find("\n[Disk][Drv] drive root"), std::string::npos) << output;
    EXPECT_NE(output.find(": 3 problem(s)"), std::string::npos) << output;
}

TEST(Check, LocaleNamedButNotInstalled)
{
    CheckFolder folder;
    std::string output;
    EXPECT_EQ(folder.Check(output, "LANG=xx_YY.UTF-8"), 1) << output;
    EXPECT_NE(output.find("the locale \"xx_YY.UTF-8\" named by LANG is not installed"), std::string::npos) << output;
    // The fallback is said too: the C locale's point.
    EXPECT_NE(output.find("(locale \"C\", decimal separator \".\")"), std::string::npos) << output;
}

TEST(Check, NamedFolderIsCheckedFromAnywhere)
{
    CheckFolder folder;
    folder.Kiosk.Write();
    std::string output;
    EXPECT_EQ(RunCommand("cd / && LC_ALL=C.UTF-8 " + Quote(KIOSK_EXE) + " --check " + Quote(folder.Kiosk.Path()),
                         output),
              0)
        << output;
    EXPECT_NE(RunCommand("LC_ALL=C.UTF-8 " + Quote(KIOSK_EXE) + " --check /no/such/kiosk", output), 0);
    EXPECT_NE(output.find("cannot enter the folder \"/no/such/kiosk\""), std::string::npos) << output;
    EXPECT_EQ(WEXITSTATUS(RunCommand(Quote(KIOSK_EXE) + " --check a b", output)), 2) << output;
}

// The regional settings decide which prices convert: a comma locale takes "7,5", not "7.5".
TEST(Check, PricesFollowTheDecimalSeparatorInForce)
{
    CheckFolder folder;
    folder.Kiosk.Set("Orvanta", "Price10x15", {"7,5"});
    folder.Kiosk.Set("Orvanta", "Price15x21", {"12.5"});
    const std::string config = folder.Kiosk.Write();
    const std::string before = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(folder.Kiosk.Path()));
    const TRegionalSettings saved = Regional();
    Regional().DecimalSeparator = ',';
    const std::vector<std::string> problems = CheckKiosk(config);
    Regional() = saved;
    SetCurrentDir(before);
    ASSERT_EQ(problems.size(), 1u) << problems.front();
    EXPECT_NE(problems[0].find("[Orvanta][Price15x21] \"12.5\""), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("decimal separator \",\""), std::string::npos) << problems[0];
}

// kiosk --edit in the folder with EDITOR set to a script that edits the way the shop would;
// what it writes and its status. The folder's Config.ini is as written before.
int Edit(const CheckFolder& folder, const std::string& script, std::string& output)
{
    const std::string editor = folder.Kiosk.Dir.Write("editor.sh", "#!/bin/sh\n" + script + "\n");
    fs::permissions(editor, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec | fs::perms::others_read);
    const int status = RunCommand("cd " + Quote(folder.Kiosk.Path()) + " && env -u VISUAL EDITOR=" + Quote(editor) +
                                      " LC_ALL=C.UTF-8 " + Quote(KIOSK_EXE) + " --edit </dev/null",
                                  output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a failed edit left for the shop: the private copy it names.
std::string CopyNamedIn(const std::string& output)
{
    const std::string said = "the edited text is in ";
    const std::size_t at = output.find(said);
    return at == std::string::npos ? std::string() : output.substr(at + said.size(), output.find('\n', at) - at - said.size());
}

TEST(Edit, SavesTheEditIn1251WithCrLfKeepingModeThenChecks)
{
    CheckFolder folder;
    folder.Kiosk.Set("Message", "Client1.1", {"Введите номер"});
    const std::string config = folder.Kiosk.Write();
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    std::string output;
    const int status = Edit(folder, "sed -i 's/^Введите номер$/Ваш номер «клиента» — №/' \"$1\"", output);
    const std::string saved = TempDir::Read(config);
    EXPECT_NE(saved.find(Utf8ToCp1251("\r\nВаш номер «клиента» — №\r\n")), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\n\n"), std::string::npos) << "every line ends in CR LF";
    EXPECT_EQ(fs::status(config).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_NE(output.find("saved in code page 1251"), std::string::npos) << output;
    // On a machine with the package installed the check runs as its user in its locale, whose
    // separator may refuse this folder's prices: the status is the check's either way.
    EXPECT_NE(output.find("kiosk: " + folder.Kiosk.Path() + ": "), std::string::npos) << output;
    EXPECT_EQ(status == 0, output.find(": no problems") != std::string::npos) << output;
}

TEST(Edit, CharacterWithoutAPlaceIn1251KeepsTheOldFileAndTheEdit)
{
    CheckFolder folder;
    folder.Kiosk.Set("Message", "Client1.1", {"Введите номер"});
    const std::string config = folder.Kiosk.Write();
    const std::string before = TempDir::Read(config);
    std::string output;
    EXPECT_EQ(Edit(folder, "sed -i 's/^Введите номер$/Печать от 7 ₽/' \"$1\"", output), 1) << output;
    EXPECT_EQ(TempDir::Read(config), before);
    EXPECT_NE(output.find("code page 1251 has no place for the character at line "), std::string::npos) << output;
    EXPECT_NE(output.find(", column 13: \"₽\" (U+20BD)"), std::string::npos) << output;
    const std::string copy = CopyNamedIn(output);
    ASSERT_NE(copy, "") << output;
    EXPECT_NE(TempDir::Read(copy).find("Печать от 7 ₽"), std::string::npos) << "the shop's edit is not lost";
    fs::remove(copy);
}

TEST(Edit, FileSavedAsUtf8IsOpenedAsUtf8AndSavedIn1251)
{
    CheckFolder folder;
    folder.Kiosk.Set("Message", "Client1.1", {"Введите номер"});
    const std::string config = folder.Kiosk.Write();
    const std::string in1251 = TempDir::Read(config);
    folder.Kiosk.Dir.Write("Config.ini", Cp1251ToUtf8(in1251));
    const std::string seen = folder.Kiosk / "seen.txt";
    std::string output;
    EXPECT_LE(Edit(folder, "cp \"$1\" " + Quote(seen), output), 1) << output;
    EXPECT_NE(TempDir::Read(seen).find("\nВведите номер\n"), std::string::npos) << TempDir::Read(seen);
    EXPECT_EQ(TempDir::Read(config), in1251);
    EXPECT_NE(output.find("was saved as UTF-8"), std::string::npos) << output;
}

TEST(Edit, EditorThatFailsLeavesTheFile)
{
    CheckFolder folder;
    const std::string config = folder.Kiosk.Write();
    const std::string before = TempDir::Read(config);
    std::string output;
    EXPECT_EQ(Edit(folder, "echo broken >\"$1\"; exit 3", output), 1) << output;
    EXPECT_EQ(TempDir::Read(config), before);
    EXPECT_NE(output.find("ended with status 3; Config.ini is kept as it was"), std::string::npos) << output;
    fs::remove(CopyNamedIn(output));
}

// At start the kiosk writes what the check finds to standard error and runs as before.
TEST(Check, KioskStartsWithTheProblemsAsWarnings)
{
    CheckFolder folder;
    folder.Kiosk.Set("Orvanta", "Price20x30", {"20 руб."});
    folder.Kiosk.Write();
    fs::copy_file(KIOSK_EXE, folder.Kiosk / "kiosk");
    const std::string log = folder.Kiosk / "kiosk.log";
    Process kiosk;
    ASSERT_TRUE(kiosk.Start({folder.Kiosk / "kiosk"}, folder.Kiosk.Path(),
                            {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"}, log));
    std::string text;
    for (int i = 0; i < 100 && text.find("\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        text = TempDir::Read(log);
    }
    EXPECT_NE(text.find("kiosk: warning: [Orvanta][Price20x30] \"20 руб.\" is not a price"), std::string::npos)
        << text;
    EXPECT_FALSE(kiosk.WaitExit(3s).has_value()) << "the kiosk ended: " << TempDir::Read(log);
}

} // namespace
