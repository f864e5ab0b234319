// A customer's visit from a phone on the real kiosk under Xvfb: the QR code on the start
// screen is read off a screenshot, a real headless Chromium opens its address, picks a JPEG,
// a HEIC and a file that is no photo through the page's file input and sends; the kiosk asks
// for the client number, shows the photos, an order goes through, and after the end screen
// the phone's photos are gone and the code offers a new token. The other two ways a phone's
// visit ends, the phone taking its photos back and the idle time, wipe the photos as well.
#include "UploadServer.h"
#include "system/visit/CageSession.h"
#include "system/visit/CustomerVisit.h"

#include <regex>

namespace phone_test {
namespace {

using namespace visit_test;

class PhoneVisit : public CustomerVisit {
protected:
    void PrepareKiosk() override
    {
        for (const char* tool : {"zbarimg", "/usr/bin/chromium", "/usr/bin/chromedriver", "/usr/bin/python3"})
            if (CardImage::Shell(std::string("command -v ") + tool + " >/dev/null") != 0)
                GTEST_SKIP() << tool << " missing (scripts/setup.sh installs it)";
        if (CardImage::Shell("/usr/bin/python3 -c 'import selenium' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-selenium missing (scripts/setup.sh installs it)";
        port_ = FreePort();
        // The demo's phone settings, on this machine's loopback and a port of the test's own.
        std::string config = TempDir::Read(kiosk_ + "/Config.ini");
        Replace(config, "[Phone][Port]\r\n8080\r\n", "[Phone][Port]\r\n" + std::to_string(port_) + "\r\n");
        Replace(config, "[Phone][Address]\r\n\r\n", "[Phone][Address]\r\n127.0.0.1\r\n");
        if (idle_) {
            Replace(config, "[Orvanta][IdleTime]\r\n120\r\n", "[Orvanta][IdleTime]\r\n4\r\n");
            Replace(config, "[Orvanta][IdleWarn]\r\n20\r\n", "[Orvanta][IdleWarn]\r\n0\r\n");
        }
        std::ofstream(kiosk_ + "/Config.ini", std::ios::binary) << config;
        photos_dir_ = dir_ / "phone-photos";
        ASSERT_EQ(CardImage::Shell("'" BUILD_DIR "/demo/kiosk_samplecard' '" + photos_dir_ + "' >/dev/null"), 0);
    }
    void TearDown() override
    {
        service_.Stop();
        CustomerVisit::TearDown();
    }

    // The upload service for the kiosk's folder, as the user the kiosk runs as: in the session
    // both share the phone folder as the package's two users share it through their group.
    void StartService()
    {
        std::vector<std::string> command = {kiosk_ + "/kiosk-upload", kiosk_};
        if (InSession())
            command.insert(command.begin(), {"/usr/sbin/runuser", "-u", CageSession::TestUser, "--"});
        ASSERT_TRUE(service_.Start(command, kiosk_, {}, dir_ / "upload.log"));
    }

    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }

    // The address in the QR code on the screen, once the code shows one other than Not.
    std::string CodeOnScreen(const std::string& name, const std::string& unlike = "")
    {
        const std::string shot = shots_ + "/" + name + ".png";
        for (int i = 0; i < 100; ++i) {
            screen_->Shot(shot);
            std::string out = CommandOutput("(zbarimg -q --raw '" + shot + "' 2>/dev/null)");
            while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
                out.pop_back();
            if (!out.empty() && out != unlike)
                return out;
            std::this_thread::sleep_for(300ms);
        }
        return {};
    }

    std::string Phone(const std::string& url, const std::vector<std::string>& files)
    {
        std::string command = "/usr/bin/python3 '" TESTS_DIR "/system/phone/phone_page.py' '" + url + "'";
        for (const std::string& f : files)
            command += " '" + f + "'";
        std::string output;
        phoneStatus_ = RunCommand("timeout 300 " + command, output);
        return output;
    }

    std::string PhoneFolder() const { return kiosk_ + "/phone"; }

    // curl as the phone: "<body> <status>" of a request with the phone's cookie jar.
    std::string Curl(const std::string& args) const
    {
        const std::string jar = "'" + dir_ / "phone.jar" + "'";
        return CommandOutput("curl -s -b " + jar + " -c " + jar + " -w ' %{http_code}' " + args);
    }

    // A phone that opens the page, uploads one JPEG and sends it; the kiosk then asks for the
    // client number.
    void PhoneSendsOnePhoto(const std::string& url)
    {
        Curl("-o /dev/null '" + url + "'");
        const std::string jpeg = photos_dir_ + "/DCIM/100CANON/IMG_0002.JPG";
        ASSERT_NE(Curl("--data-binary @'" + jpeg + "' '" + url + "/photo?name=IMG_0002.JPG'").find("\"ok\""), std::string::npos);
        ASSERT_EQ(Curl("-X POST '" + url + "/send'"), "{\"result\":\"ok\"}\n 200");
        ASSERT_TRUE(Screen("03-client-number", ClientScreen()));
        EXPECT_TRUE(fs::exists(PhoneFolder() + "/drive/0001-IMG_0002.jpg"));
    }

    // The visit has ended: the start page is back with a new code, the photos are gone.
    void StartPageWithANewCode(const std::string& url)
    {
        ASSERT_TRUE(StartPage("04-start-again", ClientScreen()));
        const std::string next = CodeOnScreen("05-new-code", url);
        EXPECT_NE(next, "");
        EXPECT_NE(next, url);
        EXPECT_FALSE(fs::exists(PhoneFolder() + "/drive"));
        EXPECT_TRUE(fs::is_empty(PhoneFolder() + "/spool"));
        EXPECT_NE(Curl("'" + url + "/status'").find("\"old\""), std::string::npos);
    }

    bool idle_ = false;

    int port_ = 0;
    int phoneStatus_ = -1;
    std::string photos_dir_;
    Process service_;
};

TEST_F(PhoneVisit, PhotosFromAPhoneAreOrderedAndWipedAfterTheEndScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartService());
    ASSERT_TRUE(StartPage("01-start", ClientScreen()));
    const std::string url = CodeOnScreen("02-code");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(url, m, std::regex("http://127\\.0\\.0\\.1:" + std::to_string(port_) + "/([0-9a-f]{32})")))
        << "the code holds \"" << url << "\"";
    const std::string token = m[1];
    EXPECT_EQ(TempDir::Read(PhoneFolder() + "/token"), token + " open\n");

    SCOPED_TRACE("the phone picks a JPEG, a HEIC and a text file, and sends");
    const std::string jpeg = photos_dir_ + "/DCIM/100CANON/IMG_0001.JPG";
    const std::string heic = photos_dir_ + "/DCIM/100APPLE/IMG_5001.HEIC";
    const std::string phone = Phone(url, {jpeg, heic, photos_dir_ + "/readme.txt"});
    EXPECT_EQ(phoneStatus_, 0) << phone;
    EXPECT_NE(phone.find("IMG_0001.JPG | готово | " + std::to_string(fs::file_size(jpeg))), std::string::npos) << phone;
    EXPECT_NE(phone.find("IMG_5001.HEIC | готово | " + std::to_string(fs::file_size(heic))), std::string::npos) << phone;
    EXPECT_NE(phone.find("readme.txt | Это не фото JPEG, HEIC или PNG"), std::string::npos) << phone;
    EXPECT_NE(phone.find("total 100"), std::string::npos) << phone;
    EXPECT_NE(phone.find("message Фото на киоске"), std::string::npos) << phone;

    SCOPED_TRACE("the kiosk takes the phone's photos as a medium");
    ASSERT_TRUE(Screen("03-client-number", ClientScreen()));
    EXPECT_EQ(TempDir::Read(PhoneFolder() + "/token"), token + " busy\n");
    for (char d : Client)
        ClientDigit(d);
    ClientKey(2, 0);
    // Two photos make one page: no page buttons.
    const Placed sum{"TabSumm", 248, BrowserPanelTop + 32}, nextPage{"Right", 880, BrowserPanelTop + 32};
    ASSERT_TRUE(Screen("04-photos", {sum}, {PreviousPage(), nextPage, BasketButton()}));

    SCOPED_TRACE("one photo into the basket, then finish");
    Cell(0);
    ASSERT_TRUE(Screen("05-editor", With(EditorScreen(), Checked(0)), {Confirm()}));
    Click(552, 692);
    EditorDigit('1');
    ASSERT_TRUE(Screen("06-editor-one-copy", With(EditorScreen(), With(Checked(0), {Confirm()}))));
    Click(740, 692);
    ASSERT_TRUE(Screen("07-photos-basket", {sum, BasketButton()}));
    const std::string order = OrderTxt();
    const std::regex item("10x15[\\\\](1_1_10x15[.](jpg|heic))");
    const bool listed = std::regex_search(order, m, item);
    ASSERT_TRUE(listed) << order;
    const std::string copy = TempDir::Read(Order() + "/10x15/" + m[1].str());
    EXPECT_TRUE(copy == TempDir::Read(jpeg) || copy == TempDir::Read(heic)) << "the copy is a phone's photo, byte for byte";
    Click(120, BrowserPanelTop + 32 + 44);
    ASSERT_TRUE(Screen("08-review", ReviewScreen()));
    Click(308, ReviewPanelTop + 48 + 40);
    ASSERT_TRUE(Screen("09-end", EndScreen(), ReviewScreen()));

    SCOPED_TRACE("the end screen ends the phone's visit: its photos go, the code changes");
    EXPECT_FALSE(fs::exists(PhoneFolder() + "/drive"));
    EXPECT_TRUE(fs::is_empty(PhoneFolder() + "/spool"));
    const std::string next = CodeOnScreen("10-new-code", url);
    EXPECT_TRUE(std::regex_match(next, std::regex("http://127\\.0\\.0\\.1:" + std::to_string(port_) + "/[0-9a-f]{32}")))
        << next;
    EXPECT_NE(next, url);
    EXPECT_NE(CommandOutput("curl -s " + url + "/status").find("\"old\""), std::string::npos);
    EXPECT_NE(TempDir::Read(Order() + "/ticket.txt"), "") << "the order went through";
}

// The phone takes its photos back: the medium leaves, the visit ends as when a card is pulled.
TEST_F(PhoneVisit, PhotosWithdrawnFromThePhoneEndTheVisit)
{
    ASSERT_NO_FATAL_FAILURE(StartService());
    ASSERT_TRUE(StartPage("01-start", ClientScreen()));
    const std::string url = CodeOnScreen("02-code");
    ASSERT_NO_FATAL_FAILURE(PhoneSendsOnePhoto(url));
    EXPECT_EQ(Curl("-X POST '" + url + "/withdraw'"), "{\"result\":\"ok\"}\n 200");
    ASSERT_NO_FATAL_FAILURE(StartPageWithANewCode(url));
}

class IdlePhoneVisit : public PhoneVisit {
protected:
    IdlePhoneVisit() { idle_ = true; }
};

// Nobody touches the kiosk after the phone sent: the idle end wipes the phone's photos.
TEST_F(IdlePhoneVisit, AVisitNobodyTouchesEndsAndWipesThePhonesPhotos)
{
    ASSERT_NO_FATAL_FAILURE(StartService());
    ASSERT_TRUE(StartPage("01-start", ClientScreen()));
    const std::string url = CodeOnScreen("02-code");
    ASSERT_NO_FATAL_FAILURE(PhoneSendsOnePhoto(url));
    ASSERT_NO_FATAL_FAILURE(StartPageWithANewCode(url));
    EXPECT_NE(TempDir::Read(dir_ / "kiosk.log").find("The phone's photos are wiped"), std::string::npos);
}

class SessionPhoneVisit : public PhoneVisit {
protected:
    bool InSession() const override { return true; }
};

// In the terminal's session (cage, an unprivileged user): the code reads off the screen, the
// phone's photo brings the client number screen and then the photos, and taking it back ends
// the visit with a new code.
TEST_F(SessionPhoneVisit, CodeClientNumberPhotosAndWithdrawal)
{
    ASSERT_NO_FATAL_FAILURE(StartService());
    ASSERT_TRUE(StartPage("01-start", ClientScreen()));
    const std::string url = CodeOnScreen("02-code");
    ASSERT_NO_FATAL_FAILURE(PhoneSendsOnePhoto(url));
    for (char d : Client)
        ClientDigit(d);
    ClientKey(2, 0);
    const Placed sum{"TabSumm", 248, BrowserPanelTop + 32}, nextPage{"Right", 880, BrowserPanelTop + 32};
    ASSERT_TRUE(Screen("03-photos-after-number", {sum}, {PreviousPage(), nextPage, BasketButton()}));
    EXPECT_EQ(Curl("-X POST '" + url + "/withdraw'"), "{\"result\":\"ok\"}\n 200");
    ASSERT_NO_FATAL_FAILURE(StartPageWithANewCode(url));
}

} // namespace
} // namespace phone_test
