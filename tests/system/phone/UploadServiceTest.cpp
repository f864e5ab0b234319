// The upload service against hostile phones, over real HTTP on 127.0.0.1: every refusal is
// answered with its code and leaves nothing in the spool; what is accepted lands there under
// a name of the service's own, and "send" turns the spool into the phone's drive root.
#include "UploadServer.h"
#include "support/CardImage.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace phone_test {
namespace {

const std::string TokenA(32, 'a');
const std::string TokenB = "0123456789abcdef0123456789abcdef";

class UploadServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (RunCommand("command -v curl", server_.Scratch) != 0)
            GTEST_SKIP() << "curl missing (scripts/setup.sh installs it)";
        server_.Offer(TokenA);
        ASSERT_TRUE(server_.Start(dir_ / "service.log")) << Journal();
        jpeg_ = dir_.Write("a.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(30000, 'j'));
        heic_ = dir_.Write("b.heic", std::string("\0\0\0\x18" "ftypheic", 12) + std::string(30000, 'h'));
    }

    std::string Journal() const { return TempDir::Read(dir_ / "service.log"); }
    std::vector<std::string> Listing(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    UploadServer server_{dir_};
    std::string jpeg_, heic_;
};

TEST_F(UploadServiceTest, PhotosLandUnderSafeNamesAndSendMakesThemTheDriveRoot)
{
    server_.OpenPage("a", TokenA);
    EXPECT_EQ(server_.Upload("a", TokenA, jpeg_, "IMG_0001.JPG"), "{\"result\":\"ok\",\"name\":\"0001-IMG_0001.jpg\"}\n 200");
    EXPECT_EQ(server_.Upload("a", TokenA, heic_, "%D0%9E%D1%82%D0%BF%D1%83%D1%81%D0%BA.HEIC"),
              "{\"result\":\"ok\",\"name\":\"0002-Отпуск.heic\"}\n 200");
    EXPECT_EQ(Listing(server_.Spool(TokenA)), (std::vector<std::string>{"0001-IMG_0001.jpg", "0002-Отпуск.heic"}));
    EXPECT_EQ(TempDir::Read(server_.Spool(TokenA) + "/0001-IMG_0001.jpg"), TempDir::Read(jpeg_));

    EXPECT_EQ(server_.Post("a", TokenA, "send"), "{\"result\":\"ok\"}\n 200");
    EXPECT_FALSE(fs::exists(server_.Spool(TokenA)));
    EXPECT_EQ(Listing(server_.Drive()), (std::vector<std::string>{"0001-IMG_0001.jpg", "0002-Отпуск.heic"}));
    EXPECT_NE(server_.Curl("a", server_.Url(TokenA, "/status")).find("\"sent\""), std::string::npos);
    EXPECT_NE(Journal().find("send 2 photos to the kiosk"), std::string::npos) << Journal();

    SCOPED_TRACE("the phone takes its photos back: the drive root goes");
    EXPECT_EQ(server_.Post("a", TokenA, "withdraw"), "{\"result\":\"ok\"}\n 200");
    EXPECT_FALSE(fs::exists(server_.Drive()));
}

// Names a stranger sends never leave the spool, never hide a file and never keep their ending.
TEST_F(UploadServiceTest, HostileNamesAreReplaced)
{
    server_.OpenPage("a", TokenA);
    for (const char* name : {"..%2F..%2F..%2Fescape.jpg", "a%00b.jpg", "..", "%2Fetc%2Fpasswd", ".hidden.jpg",
                             "x%5C..%5Cy.sh", "%C0%AF%C0%AE.jpg"})
        EXPECT_NE(server_.Upload("a", TokenA, jpeg_, name).find("\"ok\""), std::string::npos) << name;
    EXPECT_EQ(Listing(server_.Spool(TokenA)),
              (std::vector<std::string>{"0001-escape.jpg", "0002-a_b.jpg", "0003-photo.jpg", "0004-passwd.jpg",
                                        "0005-hidden.jpg", "0006-y.jpg", "0007-photo.jpg"}));
    EXPECT_FALSE(fs::exists(dir_ / "escape.jpg"));
    EXPECT_FALSE(fs::exists(server_.Kiosk + "/phone/escape.jpg"));
}

struct Refused {
    const char* Label;
    std::string Body;
    std::string Answer;
};

class RefusedPhotoTest : public UploadServiceTest, public ::testing::WithParamInterface<Refused> {};

// A file that is no photo by its content is refused whatever its name says; nothing is kept.
TEST_P(RefusedPhotoTest, IsAnsweredAndLeavesNothing)
{
    server_.OpenPage("a", TokenA);
    const std::string file = dir_.Write("refused.jpg", GetParam().Body);
    EXPECT_EQ(server_.Upload("a", TokenA, file), GetParam().Answer);
    EXPECT_TRUE(Listing(server_.Spool(TokenA)).empty());
    EXPECT_NE(Journal().find("refused"), std::string::npos) << Journal();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPhotoTest,
    ::testing::Values(Refused{"Script", "#!/bin/sh\nrm -rf /\n" + std::string(100, ' '), "{\"result\":\"type\"}\n 415"},
                      Refused{"HtmlNamedJpeg", "<html><script>alert(1)</script></html>", "{\"result\":\"type\"}\n 415"},
                      Refused{"Empty", "", "{\"result\":\"type\"}\n 415"},
                      Refused{"JpegStartOnly", std::string("\xFF\xD8\xFF", 3), "{\"result\":\"type\"}\n 415"},
                      Refused{"VideoBrand", std::string("\0\0\0\x18" "ftypmp42", 12) + std::string(100, 'v'),
                              "{\"result\":\"type\"}\n 415"}),
    [](const auto& c) { return std::string(c.param.Label); });

TEST_F(UploadServiceTest, APhotoOverFiftyMegabytesIsRefusedBeforeItsBody)
{
    server_.OpenPage("a", TokenA);
    const std::string big = dir_ / "big.jpg";
    std::ofstream(big, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4);
    fs::resize_file(big, (50LL << 20) + 1);
    EXPECT_EQ(server_.Upload("a", TokenA, big), "{\"result\":\"size\"}\n 413");
    EXPECT_TRUE(Listing(server_.Spool(TokenA)).empty());
    // Exactly fifty megabytes is a photo.
    fs::resize_file(big, 50LL << 20);
    EXPECT_NE(server_.Upload("a", TokenA, big).find("\"ok\""), std::string::npos);
}

TEST_F(UploadServiceTest, OnlyTheCurrentTokenIsTaken)
{
    server_.OpenPage("a", TokenA);
    EXPECT_EQ(server_.Upload("a", TokenB, jpeg_), "{\"result\":\"old\"}\n 410");
    EXPECT_NE(server_.Upload("a", TokenA, jpeg_).find("\"ok\""), std::string::npos);

    SCOPED_TRACE("the visit ends: the kiosk offers a new token; the old one's uploads are wiped");
    server_.Offer(TokenB);
    EXPECT_EQ(server_.Upload("a", TokenA, jpeg_), "{\"result\":\"old\"}\n 410");
    EXPECT_EQ(server_.Post("a", TokenA, "send"), "{\"result\":\"old\"}\n 410");
    EXPECT_FALSE(fs::exists(server_.Spool(TokenA)));
    EXPECT_NE(server_.Curl("a", server_.Url(TokenA, "/status")).find("\"old\""), std::string::npos);
    // Nothing but the page and its requests is served.
    EXPECT_EQ(server_.Curl("a", "-o /dev/null " + server_.Base() + "/"), " 404");
    EXPECT_EQ(server_.Curl("a", "-o /dev/null " + server_.Base() + "/etc/passwd"), " 404");
    EXPECT_EQ(server_.Curl("a", "-o /dev/null " + server_.Url(TokenB, "/../../Config.ini")), " 404");
}

TEST_F(UploadServiceTest, ASecondPhoneIsRefusedWhileTheFirstUploads)
{
    server_.OpenPage("a", TokenA);
    server_.OpenPage("b", TokenA);
    EXPECT_NE(server_.Upload("a", TokenA, jpeg_).find("\"ok\""), std::string::npos);
    EXPECT_EQ(server_.Upload("b", TokenA, jpeg_), "{\"result\":\"busy\"}\n 409");
    EXPECT_EQ(server_.Post("b", TokenA, "send"), "{\"result\":\"busy\"}\n 409");
    EXPECT_NE(server_.Curl("b", server_.Url(TokenA, "/status")).find("\"busy\""), std::string::npos);
    // A phone without its cookie is another phone.
    EXPECT_EQ(server_.Upload("nobody", TokenA, jpeg_), "{\"result\":\"busy\"}\n 409");
    EXPECT_EQ(Listing(server_.Spool(TokenA)).size(), 1u);
}

TEST_F(UploadServiceTest, AnUploadDuringAnotherVisitIsRefused)
{
    server_.OpenPage("a", TokenA);
    server_.Offer(TokenA, false); // a card's visit runs
    EXPECT_EQ(server_.Upload("a", TokenA, jpeg_), "{\"result\":\"busy\"}\n 409");
    EXPECT_NE(server_.Curl("a", server_.Url(TokenA, "/status")).find("\"busy\""), std::string::npos);
    EXPECT_FALSE(fs::exists(server_.Spool(TokenA)));
    server_.Offer(TokenB);
    server_.OpenPage("a", TokenB);
    EXPECT_NE(server_.Upload("a", TokenB, jpeg_).find("\"ok\""), std::string::npos);
    ASSERT_EQ(server_.Post("a", TokenB, "send"), "{\"result\":\"ok\"}\n 200");
    // Once sent, the visit takes nothing more, from this phone or another.
    EXPECT_EQ(server_.Upload("a", TokenB, jpeg_), "{\"result\":\"busy\"}\n 409");
    EXPECT_EQ(server_.Post("a", TokenB, "send"), "{\"result\":\"busy\"}\n 409");
}

// One curl sends a thousand small photos: five hundred are taken, the rest refused one by one.
TEST_F(UploadServiceTest, AThousandSmallFilesStopAtFiveHundred)
{
    server_.OpenPage("a", TokenA);
    const std::string small = dir_.Write("small.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, 's'));
    // Each transfer after "next" takes only its own options.
    std::ostringstream config;
    for (int i = 0; i < 1000; ++i)
        config << "url = \"" << server_.Url(TokenA, "/photo?name=s" + std::to_string(i) + ".jpg") << "\"\n"
               << "data-binary = \"@" << small << "\"\ncookie = \"" << (dir_ / "a.jar") << "\"\n"
               << "output = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n" << (i < 999 ? "next\n" : "");
    const std::string list = dir_.Write("thousand.curl", config.str());
    const std::string codes = CommandOutput("curl -s -K " + Quote(list));
    std::map<std::string, int> count;
    std::istringstream lines(codes);
    for (std::string code; std::getline(lines, code);)
        ++count[code];
    EXPECT_EQ(count["200"], 500);
    EXPECT_EQ(count["403"], 500);
    EXPECT_EQ(Listing(server_.Spool(TokenA)).size(), 500u);
    EXPECT_NE(Journal().find("refused (count)"), std::string::npos);
}

// A sender that stops half-way is dropped after the idle time; its part file goes and the
// phone may upload again.
TEST_F(UploadServiceTest, ASlowSenderIsDroppedAndLeavesNothing)
{
    server_.OpenPage("a", TokenA);
    const std::string cookie = CommandOutput("awk '$6 == \"phone\" { printf \"%s\", $7 }' " + Quote(dir_ / "a.jar"));
    ASSERT_EQ(cookie.size(), 32u);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(server_.Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string head = "POST /" + TokenA + "/photo?name=slow.jpg HTTP/1.1\r\nHost: kiosk\r\nCookie: phone=" + cookie +
                             "\r\nContent-Length: 100000\r\n\r\n\xFF\xD8\xFF\xE0" + std::string(1000, 'x');
    ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
    // The service closes the silent connection: the read ends with nothing or an error.
    timeval limit {30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    const ssize_t got = ::read(fd, &byte, 1);
    ::close(fd);
    EXPECT_LE(got, 0) << "the connection stayed open";
    EXPECT_TRUE(Listing(server_.Spool(TokenA)).empty());
    EXPECT_NE(Journal().find("broken off"), std::string::npos) << Journal();
    EXPECT_EQ(server_.Upload("a", TokenA, jpeg_), "{\"result\":\"ok\",\"name\":\"0001-photo.jpg\"}\n 200");
}

// A terminal whose disk is nearly full takes no photo: 2 GB stay free for the orders.
TEST_F(UploadServiceTest, ANearlyFullDiskTakesNoPhoto)
{
    const std::string spool = server_.Kiosk + "/phone/spool";
    if (::geteuid() != 0 || CardImage::Shell("mount -t tmpfs -o size=64m kiosk-test-spool '" + spool + "'") != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    struct Unmount {
        std::string Path;
        ~Unmount() { CardImage::Shell("umount '" + Path + "'"); }
    } unmount{spool};
    server_.OpenPage("a", TokenA);
    EXPECT_EQ(server_.Upload("a", TokenA, jpeg_), "{\"result\":\"disk\"}\n 507");
    EXPECT_NE(Journal().find("refused (disk)"), std::string::npos) << Journal();
}

// One address holds a bounded number of connections; the rest wait outside.
TEST_F(UploadServiceTest, ConnectionsFromOneAddressAreBounded)
{
    std::vector<int> open;
    for (int i = 0; i < 12; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server_.Port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        open.push_back(fd);
    }
    // Past the bound the service closes a new connection at once.
    timeval limit {5, 0};
    ::setsockopt(open.back(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte;
    EXPECT_EQ(::read(open.back(), &byte, 1), 0);
    for (int fd : open)
        ::close(fd);
    std::this_thread::sleep_for(200ms);
    EXPECT_NE(server_.OpenPage("a", TokenA), "");
    EXPECT_EQ(server_.OpenPage("a", TokenA), " 200");
}

} // namespace
} // namespace phone_test
