#pragma once
// The real kiosk for a customer visit: the executable from a kiosk folder laid out as the
// demo's, a virtual screen, a real exFAT card for its drive root, clicks at the screen
// positions of the design, and screenshots that find the skin's pictures where the design
// puts them. On a screen of another size the design positions are scaled and centred as the
// kiosk fits itself to the screen. The kiosk runs on the Xvfb screen itself, or in the
// terminal's session: in cage, as an unprivileged user, drawing into a window of that screen.
#include "support/CardImage.h"
#include "CageSession.h"
#include "PhotoRules.h"
#include "ChildProcess.h"
#include "VirtualScreen.h"
#include "core/Parametry.h"
#include "support/TempDir.h"

#include <QPoint>
#include <QSize>
#include <chrono>
#include <cmath>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace visit_test {

inline const std::string Gap(10, ' ');
constexpr int ScreenHeight = 768;
constexpr int BrowserPanelTop = ScreenHeight - 153;
constexpr int ReviewPanelTop = ScreenHeight - 169;

// Where a picture stands on the screen, and the scale its box draws it at.
struct Placed {
    const char* Key;
    int X, Y;
    double Scale = 1.0;
};

struct SkinEntry {
    QPoint Probe;
    QColor Colour;
};

// The screens' pictures at their design places on a 1024 x 768 screen; the bottom panels of
// the browser and the review follow the bottom edge.
inline std::vector<Placed> ClientScreen() { return {{"NumKey", 368, 280}, {"TabOrder", 360, 168}}; }
inline std::vector<Placed> BrowserScreen()
{
    return {{"TabSumm", 248, BrowserPanelTop + 32}, {"Right", 880, BrowserPanelTop + 32}};
}
inline Placed BasketButton() { return {"MyAlbum", 8, BrowserPanelTop + 32}; }
inline Placed PreviousPage() { return {"Left", 776, BrowserPanelTop + 32}; }
inline std::vector<Placed> EditorScreen()
{
    return {{"NumKey", 696, 104, 257.0 / 265.0}, {"TabCount", 688, 0}, {"TabSumm", 688, 440}, {"TabFormat", 688, 536},
            {"Cancel", 856, 656}, {"10x15", 472, 648}, {"15x21", 472, 568}, {"20x30", 472, 488}, {"25x38", 472, 408}};
}
inline Placed Confirm() { return {"InAlbum", 640, 648}; }
inline Placed ConfirmDelete() { return {"Delete", 640, 648}; }
// Indicators of the formats from the bottom: 10x15, 15x21, 20x30, 25x38.
inline std::vector<Placed> Checked(int chosen)
{
    std::vector<Placed> marks;
    for (int k = 0; k < 4; ++k)
        marks.push_back({k == chosen ? "CheckYes" : "CheckNo", 424, 672 - 80 * k});
    return marks;
}
inline std::vector<Placed> With(std::vector<Placed> a, const std::vector<Placed>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline std::vector<Placed> ReviewScreen()
{
    return {{"Apply", 0, ReviewPanelTop + 48}, {"Finish", 192, ReviewPanelTop + 48}, {"TabSumm", 456, ReviewPanelTop + 48}};
}
inline std::vector<Placed> EndScreen() { return {{"TabSumm", 328, 464}}; }

class CustomerVisit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = CardImage::Missing(); !missing.empty())
            GTEST_SKIP() << missing;
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (CardImage::Shell(std::string("command -v ") + tool) != 0)
                GTEST_SKIP() << tool << " missing (scripts/setup.sh installs it)";
        if (InSession()) {
            if (std::string missing = CageSession::Missing(); !missing.empty())
                GTEST_SKIP() << missing;
            ASSERT_TRUE(CageSession::EnsureUser(CageSession::TestUser));
        }
        kiosk_ = dir_ / "kiosk";
        root_ = dir_ / "card";
        shots_ = dir_ / "shots";
        fs::create_directories(root_);
        fs::create_directories(shots_);
        ASSERT_EQ(CardImage::Shell("bash '" DEMO_SOURCE_DIR "/layout.sh' '" + kiosk_ + "' --build '" BUILD_DIR
                                   "' --card '" + root_ + "/' --printer '" + PrinterPort() + "' " + LayoutOptions()),
                  0);
        if (std::string extra = ConfigLines(); !extra.empty())
            std::ofstream(kiosk_ + "/Config.ini", std::ios::app | std::ios::binary) << extra;
        for (const auto& [tag, lines] : Settings())
            ASSERT_TRUE(ReplaceSetting(tag, lines)) << tag << " is not in the demo's Config.ini";
        ASSERT_NO_FATAL_FAILURE(PrepareKiosk());
        ReadSkin();
        MakePhotoCard();
        const QSize size = ScreenSize();
        scale_ = Factor(size);
        stage_ = QPoint((size.width() - int(std::lround(1024 * scale_))) / 2,
                        (size.height() - int(std::lround(768 * scale_))) / 2);
        screen_ = std::make_unique<VirtualScreen>(dir_ / "xvfb.log", size.width(), size.height());
        ASSERT_FALSE(screen_->Display().empty()) << "Xvfb did not start";
        if (InSession()) {
            ASSERT_NO_FATAL_FAILURE(StartInSession(size));
            return;
        }
        std::vector<std::string> env = {screen_->Env(), "LC_ALL=C.UTF-8"};
        for (const std::string& e : KioskEnv())
            env.push_back(e);
        ASSERT_TRUE(direct_.Start({kiosk_ + "/kiosk"}, kiosk_, env, dir_ / "kiosk.log"));
    }

    // The kiosk in cage as the test user, who owns the kiosk folder as the kiosk user owns its
    // orders, with a home and a runtime folder of its own and the environment a unit gives.
    void StartInSession(QSize size)
    {
        const std::string user = CageSession::TestUser;
        fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        const std::string home = dir_ / "home";
        fs::create_directories(home);
        ASSERT_EQ(CardImage::Shell("chown -R " + user + ": '" + kiosk_ + "' '" + home + "'"), 0);
        std::map<std::string, std::string> env = {{"HOME", home},
                                                  {"LC_ALL", "C.UTF-8"},
                                                  {"QT_QPA_PLATFORM", "wayland"},
                                                  {"XDG_SESSION_TYPE", "wayland"}};
        for (const std::string& e : KioskEnv())
            env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
        ASSERT_TRUE(session_.Start(*screen_, user, kiosk_, {"/usr/bin/cage", "-d", "--", kiosk_ + "/kiosk"}, env,
                                   dir_ / "kiosk.log"));
        ASSERT_TRUE(session_.FillScreen(*screen_, size.width(), size.height())) << TempDir::Read(dir_ / "kiosk.log");
    }

    // True when the kiosk runs in the terminal's session rather than on the screen directly.
    virtual bool InSession() const { return false; }

    // The kiosk's process, or in the session its leader, which ends with the kiosk.
    Process& Kiosk() { return InSession() ? session_.Process() : direct_; }

    // The printer port of the kiosk's Config.ini; empty prints on the first CUPS queue.
    virtual std::string PrinterPort() const { return kiosk_ + "/printer/port"; }
    // Environment the kiosk gets besides its display and locale.
    virtual std::vector<std::string> KioskEnv() const { return {}; }
    // The virtual screen's size.
    virtual QSize ScreenSize() const { return {1024, 768}; }
    // Screen pixels per design pixel: the largest that fits unless Config.ini says otherwise.
    virtual double Factor(QSize screen) const { return std::min(screen.width() / 1024.0, screen.height() / 768.0); }
    // Writes files of the test's own onto the card, before the sample photos.
    virtual void AddToCard(const std::string&) {}
    // More options of demo/layout.sh for the kiosk folder (--idle-time 5, ...).
    virtual std::string LayoutOptions() const { return {}; }
    // Lines added at the end of the kiosk's Config.ini (1251, CR LF).
    virtual std::string ConfigLines() const { return {}; }
    // Settings of the demo's Config.ini given other values: the tag ("[Start][URL]"), its lines.
    virtual std::map<std::string, std::vector<std::string>> Settings() const { return {}; }

    // The value lines after the tag (up to an empty line or the next tag) replaced.
    bool ReplaceSetting(const std::string& tag, const std::vector<std::string>& lines)
    {
        std::string config = TempDir::Read(kiosk_ + "/Config.ini");
        const std::size_t at = config.find(tag + "\r\n");
        if (at == std::string::npos)
            return false;
        const std::size_t from = at + tag.size() + 2;
        std::size_t to = from;
        while (to < config.size() && config.compare(to, 2, "\r\n") != 0 && config[to] != '[') {
            const std::size_t end = config.find("\r\n", to);
            to = end == std::string::npos ? config.size() : end + 2;
        }
        std::string values;
        for (const std::string& line : lines)
            values += line + "\r\n";
        config.replace(from, to - from, values);
        std::ofstream(kiosk_ + "/Config.ini", std::ios::binary | std::ios::trunc) << config;
        return true;
    }

    // Runs once the kiosk folder is laid out, before the kiosk starts.
    virtual void PrepareKiosk() {}

    // The screen pixel where the kiosk draws a design position.
    QPoint OnScreen(double x, double y) const
    {
        return stage_ + QPoint(int(std::lround(x * scale_)), int(std::lround(y * scale_)));
    }

    // The start page, neither the black of an empty screen nor the white of a form. A card
    // that is in before the start screen is current is not offered to a customer.
    ::testing::AssertionResult StartPage(const std::string& name, const std::vector<Placed>& absent)
    {
        return Screen(name, {}, absent, 30s, [this](const QImage& shot) {
            QColor corner = shot.pixelColor(OnScreen(4, 4));
            int sum = corner.red() + corner.green() + corner.blue();
            return sum > 60 && sum < 700;
        });
    }

    // Card in, client number, the browser: the first steps of every visit.
    void CardInAndClientNumber()
    {
        ASSERT_TRUE(StartPage("01-start", ClientScreen()));
        // The start screen becomes current at the first media poll, 3000 ms after start-up.
        std::this_thread::sleep_for(3500ms);
        ASSERT_TRUE(card_.Mount(root_));
        ASSERT_TRUE(Screen("02-client-number", ClientScreen()));
        for (char d : Client)
            ClientDigit(d);
        ClientKey(2, 0);
        ASSERT_TRUE(Screen("03-photos", BrowserScreen(), {PreviousPage(), BasketButton()}));
    }

    void TearDown() override
    {
        Kiosk().Stop();
        if (HasFailure()) {
            // The temporary folder goes away: keep what shows the failure in the build tree.
            std::string kept = BUILD_DIR "/visit-test-failure";
            std::error_code ec;
            fs::remove_all(kept, ec);
            fs::create_directories(kept, ec);
            fs::copy(shots_, kept, ec);
            fs::copy_file(dir_ / "kiosk.log", kept + "/kiosk.log", ec);
            std::fprintf(stderr, "visit test: screenshots and the kiosk's output are in %s\n", kept.c_str());
        }
    }

    // The sample card on an exFAT image; the catalogue order is the card's listing order.
    void MakePhotoCard()
    {
        std::string staging = dir_ / "staging";
        fs::create_directories(staging);
        ASSERT_TRUE(card_.Make(dir_ / "card.img", 96LL << 20));
        ASSERT_TRUE(card_.Mount(staging));
        AddToCard(staging);
        ASSERT_EQ(CardImage::Shell("'" BUILD_DIR "/demo/kiosk_samplecard' '" + staging + "'"), 0);
        // The driver lists what it has just written in its own order: list a fresh mount.
        ASSERT_TRUE(card_.Unmount(staging));
        ASSERT_TRUE(card_.Mount(staging));
        TParametry store(kiosk_ + "/Config.ini");
        Walk(staging, "", PhotoRules(store));
        ASSERT_TRUE(card_.Unmount(staging));
        ASSERT_GE(photos_.size(), 2u);
    }

    // Depth first in listing order, as the kiosk walks a medium, by its photo rules.
    void Walk(const std::string& top, const std::string& folder, const PhotoRules& rules)
    {
        for (const auto& entry : fs::directory_iterator(top + "/" + folder)) {
            std::string name = folder + entry.path().filename().string();
            if (entry.is_directory())
                Walk(top, name + "/", rules);
            else if (rules.IsPhoto(name, entry.file_size()))
                photos_.push_back(name);
        }
    }

    void ReadSkin()
    {
        TParametry store(kiosk_ + "/Config.ini");
        std::map<std::string, SkinEntry> byFile;
        std::ifstream manifest(kiosk_ + "/Images/skin.txt");
        std::string file, colour;
        int w, h, x, y;
        while (manifest >> file >> w >> h >> x >> y >> colour)
            byFile[file] = {QPoint(x, y), QColor(QString::fromStdString("#" + colour))};
        for (const char* key : {"NumKey", "TabOrder", "Right", "Left", "MyAlbum", "TabSumm", "InAlbum", "Delete",
                                "Cancel", "TabCount", "TabFormat", "10x15", "15x21", "20x30", "25x38", "CheckYes",
                                "CheckNo", "Apply", "Finish"})
            skin_[key] = byFile[store.Lookup(std::string("[Image][") + key + "]", false)];
    }

    // The picture's probe pixel on the screenshot has the picture's colour there.
    bool Shows(const QImage& shot, const Placed& at) const
    {
        const SkinEntry& entry = skin_.at(at.Key);
        QPoint p = OnScreen(at.X + int(entry.Probe.x() * at.Scale), at.Y + int(entry.Probe.y() * at.Scale));
        if (shot.isNull() || !shot.rect().contains(p))
            return false;
        QColor seen = shot.pixelColor(p);
        auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
        return near(seen.red(), entry.Colour.red()) && near(seen.green(), entry.Colour.green()) &&
               near(seen.blue(), entry.Colour.blue());
    }

    // Takes screenshots until every picture listed shows and none of the absent ones does;
    // the last one is kept under the step's name.
    ::testing::AssertionResult Screen(const std::string& name, const std::vector<Placed>& shown,
                                      const std::vector<Placed>& absent = {}, std::chrono::milliseconds limit = 15s,
                                      const std::function<bool(const QImage&)>& also = {})
    {
        auto end = std::chrono::steady_clock::now() + limit;
        std::string path = shots_ + "/" + name + ".png";
        for (;;) {
            QImage shot = screen_->Shot(path);
            std::string wrong;
            for (const Placed& p : shown)
                if (!Shows(shot, p))
                    wrong += std::string(" ") + p.Key + " missing at " + std::to_string(p.X) + "," + std::to_string(p.Y);
            for (const Placed& p : absent)
                if (Shows(shot, p))
                    wrong += std::string(" ") + p.Key + " shown at " + std::to_string(p.X) + "," + std::to_string(p.Y);
            if (also && !also(shot))
                wrong += " not the expected screen";
            if (wrong.empty())
                return ::testing::AssertionSuccess();
            if (!Kiosk().Running())
                return ::testing::AssertionFailure() << name << ": the kiosk has ended";
            if (std::chrono::steady_clock::now() >= end)
                return ::testing::AssertionFailure() << name << ":" << wrong << " (see " << path << ")";
            std::this_thread::sleep_for(150ms);
        }
    }

    void Click(int x, int y)
    {
        const QPoint p = OnScreen(x, y);
        ASSERT_TRUE(screen_->Click(p.x(), p.y()));
        std::this_thread::sleep_for(300ms);
    }
    // A key of the client number keypad at (368, 280): 88 x 86 cells, rows from the bottom.
    void ClientKey(int column, int row) { Click(368 + 88 * column + 44, 280 + 345 - 86 * row - 43); }
    void ClientDigit(char d) { d == '0' ? ClientKey(1, 0) : ClientKey((d - '1') % 3, (d - '1') / 3 + 1); }
    // A key of the editor's keypad at (696, 104): 85 x 84 cells.
    void EditorKey(int column, int row) { Click(696 + 85 * column + 42, 104 + 337 - 84 * row - 42); }
    void EditorDigit(char d) { d == '0' ? EditorKey(1, 0) : EditorKey((d - '1') % 3, (d - '1') / 3 + 1); }
    void EditorClear() { EditorKey(0, 0); }
    // Thumbnail k of the top row of the browser or the review: 180 x 120 cells 190 apart. A
    // cell takes a press only once its photo shows, so the press waits for the picture as a
    // customer's eye does: on a loaded machine the panel can be up before the photos.
    void Cell(int k)
    {
        const int x = 10 + 190 * k + 90, y = 10 + 60;
        for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(150ms)) {
            const QColor seen = screen_->Shot(shots_ + "/cell.png").pixelColor(OnScreen(x, y));
            if (seen.red() + seen.green() + seen.blue() < 3 * 245)
                break;
        }
        Click(x, y);
    }

    std::string Order() const { return dir_.Path() + "/kiosk/Orders/" + Client; }
    std::string OrderTxt() const { return TempDir::Read(Order() + "/Order.txt"); }
    std::string Card(const std::string& photo) const { return TempDir::Read(root_ + "/" + photo); }
    std::string Copy(const std::string& name) const { return TempDir::Read(Order() + "/" + name); }
    // The photo copy in the order folder is the card's file, byte for byte.
    ::testing::AssertionResult SameBytes(const std::string& copy, const std::string& photo) const
    {
        std::string a = Copy(copy), b = Card(photo);
        if (!b.empty() && a == b)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << copy << " (" << a.size() << " bytes) is not " << photo << " ("
                                             << b.size() << " bytes)";
    }
    static std::string Item(const std::string& file, int copies, const std::string& format, const std::string& sum)
    {
        return file + Gap + std::to_string(copies) + Gap + format + Gap + sum + "\r\n";
    }
    static std::string Extension(const std::string& photo) { return photo.substr(photo.rfind('.')); }

    // The ticket template filled with this order's values; the time is matched, not known.
    ::testing::AssertionResult TicketMatches(const std::string& ticket, const std::map<std::string, std::string>& values)
    {
        std::string expected = TempDir::Read(kiosk_ + "/ticket.txt");
        for (const auto& [key, value] : values)
            for (std::size_t p; (p = expected.find("#" + key + "#")) != std::string::npos;)
                expected.replace(p, key.size() + 2, value);
        std::size_t at = expected.find("#Time#");
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "template without #Time#";
        std::string before = expected.substr(0, at), after = expected.substr(at + 6);
        std::string middle = ticket.size() >= before.size() + after.size()
                                 ? ticket.substr(before.size(), ticket.size() - before.size() - after.size())
                                 : std::string();
        if (ticket.rfind(before, 0) != 0 || !ticket.ends_with(after) ||
            !std::regex_match(middle, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
            return ::testing::AssertionFailure() << "ticket differs:\n" << ticket << "\nexpected (time left open):\n"
                                                 << expected;
        return ::testing::AssertionSuccess();
    }

    static std::string Today()
    {
        std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char text[32];
        return std::string(text, std::strftime(text, sizeof text, "%m/%d/%y", &local));
    }

    static inline const std::string Client = "2712";
    TempDir dir_;
    std::string kiosk_, root_, shots_;
    std::vector<std::string> photos_;
    std::map<std::string, SkinEntry> skin_;
    CardImage card_;
    std::unique_ptr<VirtualScreen> screen_;
    double scale_ = 1.0;
    QPoint stage_;
    Process direct_;
    CageSession session_;
};

} // namespace visit_test
