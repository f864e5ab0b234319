#pragma once
// The real upload service on 127.0.0.1 for a kiosk folder of the test's own, with the token
// file written as the kiosk writes it, and curl as the phone.
#include "core/PhoneSettings.h"
#include "support/Command.h"
#include "support/TempDir.h"
#include "system/visit/ChildProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace phone_test {

// A port no one listens on now.
inline int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

class UploadServer {
public:
    // Config.ini with photos from phones on, 127.0.0.1 and a port of its own, a short idle time.
    explicit UploadServer(const TempDir& dir, int idleSeconds = 2) : Kiosk(dir / "kiosk"), Port(FreePort())
    {
        std::filesystem::create_directories(Kiosk + "/phone/spool");
        std::ofstream(Kiosk + "/Config.ini", std::ios::binary)
            << "[Phone][On]\r\nYes\r\n[Phone][Port]\r\n" << Port << "\r\n[Phone][Address]\r\n127.0.0.1\r\n"
            << "[Phone][Timeout]\r\n" << idleSeconds << "\r\n[Phone][Folder]\r\nphone/\r\n";
    }
    ~UploadServer() { Service.Stop(); }

    bool Start(const std::string& log)
    {
        if (!Service.Start({BUILD_DIR "/upload/kiosk-upload", Kiosk}, Kiosk, {}, log))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (RunCommand("curl -s -o /dev/null " + Base(), Scratch) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The kiosk's token file: Token offered ("open") or withheld during a visit ("busy").
    void Offer(const std::string& token, bool open = true) const
    {
        std::ofstream(Kiosk + "/phone/token.new", std::ios::binary) << TokenLine(token, open);
        std::filesystem::rename(Kiosk + "/phone/token.new", Kiosk + "/phone/token");
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port); }
    std::string Url(const std::string& token, const std::string& what = "") const { return Base() + "/" + token + what; }
    std::string Spool(const std::string& token) const { return Kiosk + "/phone/spool/" + token; }
    std::string Drive() const { return Kiosk + "/phone/drive"; }

    // A curl as one phone (its own cookie jar) against the service: "<status> <body>".
    std::string Curl(const std::string& phone, const std::string& args) const
    {
        const std::string jar = Quote(Kiosk + "/../" + phone + ".jar");
        return CommandOutput("curl -s -b " + jar + " -c " + jar + " -w ' %{http_code}' " + args);
    }
    // Opens the page (the phone gets its cookie), as a phone does first.
    std::string OpenPage(const std::string& phone, const std::string& token) const
    {
        return Curl(phone, "-o /dev/null " + Quote(Url(token)));
    }
    // Uploads File under the name Name (URL-encoded already).
    std::string Upload(const std::string& phone, const std::string& token, const std::string& file,
                       const std::string& name = "photo.jpg") const
    {
        return Curl(phone, "--data-binary @" + Quote(file) + " " + Quote(Url(token, "/photo?name=" + name)));
    }
    std::string Post(const std::string& phone, const std::string& token, const std::string& what) const
    {
        return Curl(phone, "-X POST " + Quote(Url(token, "/" + what)));
    }

    std::string Kiosk;
    int Port;
    Process Service;
    std::string Scratch;
};

} // namespace phone_test
