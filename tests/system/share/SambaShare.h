#pragma once
// The shop's file server on loopback: Samba's smbd with a configuration, state and share of
// the test's own on the build tree's port, and the share mounted through the FUSE SMB client
// smbnetfs, once per kiosk. The server can be killed, restarted, paused and resumed. Needs
// root (FUSE mounts); every process is ended by its id, and dies with the test should the
// test itself die (share_cleanup.sh then unmounts what is left).
#include "support/Command.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class SambaShare {
public:
    // Why this machine cannot serve and mount a share, or "" when it can.
    static std::string Missing()
    {
        if (::geteuid() != 0)
            return "needs root for FUSE mounts";
        for (const char* tool : {"/usr/sbin/smbd", "/usr/bin/smbnetfs"})
            if (::access(tool, X_OK) != 0)
                return std::string(tool) + " missing (scripts/setup.sh installs it)";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "no /dev/fuse";
        return {};
    }

    // Lays the server out below Folder, which outlives the share, to serve on Port.
    SambaShare(std::string folder, int port) : folder_(std::move(folder)), port_(port)
    {
        // The server's forked children outlive a killed parent: they come to us to be reaped.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::filesystem::create_directories(ServerPath());
        std::filesystem::create_directories(folder_ + "/state/ncalrpc");
        WriteServerConfig();
    }

    ~SambaShare()
    {
        for (Client& c : clients_) {
            ::umount2(c.MountPoint.c_str(), MNT_DETACH);
            End(c.Pid);
        }
        Kill();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    SambaShare(const SambaShare&) = delete;
    SambaShare& operator=(const SambaShare&) = delete;

    // Starts the server; true once it takes connections.
    bool Start()
    {
        server_ = Spawn({"/usr/sbin/smbd", "-F", "--no-process-group", "--debug-stdout", "-s", folder_ + "/smb.conf"},
                        {}, folder_ + "/smbd.log");
        std::ofstream(folder_ + "/server.pid") << server_;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            // A server that could not take the port has ended: whoever answers there is not ours.
            if (::waitpid(server_, nullptr, WNOHANG) == server_) {
                server_ = -1;
                return false;
            }
            if (Accepts())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The server goes down at once, as on a power cut: every one of its processes dies.
    void Kill()
    {
        if (server_ <= 0)
            return;
        ::kill(-server_, SIGKILL);
        ::kill(-server_, SIGCONT);
        while (::waitpid(-server_, nullptr, 0) > 0 || errno == EINTR) {
        }
        server_ = -1;
    }

    // The server stops answering, its connections stay open (a hung server).
    void Pause() { ::kill(-server_, SIGSTOP); }
    void Resume() { ::kill(-server_, SIGCONT); }

    // Mounts the share for one kiosk at Folder/Name; the share's folder as that kiosk sees
    // it, or "" when the mount does not come up.
    std::string Mount(const std::string& name)
    {
        Client c;
        c.MountPoint = folder_ + "/" + name;
        const std::string home = folder_ + "/home-" + name;
        std::filesystem::create_directories(c.MountPoint);
        std::filesystem::create_directories(home + "/.smb");
        std::ofstream(home + "/.smb/smb.conf") << "[global]\n  disable netbios = yes\n  client min protocol = SMB2\n";
        std::ofstream(home + "/.smb/smbnetfs.conf") << "smb_query_browsers false\nauth \"guest\" \"\"\n";
        ::chmod((home + "/.smb/smbnetfs.conf").c_str(), 0600);
        // UTF-8 on both sides, whatever the test's locale: item names may hold Cyrillic, and
        // the client fails them in a locale without it. A failure is remembered only briefly:
        // by default the client answers every call in that folder with it for three seconds.
        c.Pid = Spawn({"/usr/bin/smbnetfs", c.MountPoint, "-f", "-o",
                       "local_charset=UTF-8,samba_charset=UTF-8,use_libsecret=false,smb_timeout=5000,"
                       "neg_cache_timeout=50,log_file=" + folder_ + "/smbnetfs-" + name + ".log"},
                      {"HOME=" + home, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}, folder_ + "/smbnetfs-" + name + ".out");
        clients_.push_back(c);
        std::ofstream(folder_ + "/client-" + name + ".pid") << c.Pid;
        const std::string share = c.MountPoint + "/127.0.0.1:" + std::to_string(port_) + "/orders";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::is_directory(share))
                return share;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // The share's folder on the server's own disk: what is really stored.
    std::string ServerPath() const { return folder_ + "/server/orders"; }
    int Port() const { return port_; }
    std::string Log() const { return CommandOutput("tail -n 30 '" + folder_ + "/smbd.log'"); }

private:
    struct Client {
        std::string MountPoint;
        pid_t Pid = -1;
    };

    bool Accepts() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        return ok;
    }

    void WriteServerConfig() const
    {
        const std::string state = folder_ + "/state";
        std::ofstream(folder_ + "/smb.conf")
            << "[global]\n"
            << "  server role = standalone server\n"
            << "  smb ports = " << port_ << "\n"
            << "  interfaces = 127.0.0.1\n  bind interfaces only = yes\n  disable netbios = yes\n"
            << "  pid directory = " << state << "\n  lock directory = " << state << "\n"
            << "  state directory = " << state << "\n  cache directory = " << state << "\n"
            << "  private dir = " << state << "\n  ncalrpc dir = " << state << "/ncalrpc\n"
            << "  passdb backend = tdbsam:" << state << "/passdb.tdb\n"
            << "  map to guest = Bad User\n  guest account = root\n"
            << "  load printers = no\n  printcap name = /dev/null\n  disable spoolss = yes\n"
            << "  log level = 1\n"
            << "[orders]\n"
            << "  path = " << ServerPath() << "\n"
            << "  read only = no\n  guest ok = yes\n  force user = root\n";
    }

    // Starts a program in a process group of its own, output to Log.
    static pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log)
    {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }

    // Ends a process group started by Spawn and reaps it.
    static void End(pid_t pid)
    {
        if (pid <= 0)
            return;
        ::kill(-pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(-pid, nullptr, WNOHANG) < 0 && errno == ECHILD)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(-pid, SIGKILL);
        while (::waitpid(-pid, nullptr, 0) > 0 || errno == EINTR) {
        }
    }

    std::string folder_;
    int port_ = 0;
    pid_t server_ = -1;
    std::vector<Client> clients_;
};
