#pragma once
// A memory card as the kiosk meets it: an exFAT image on a loop device, mounted through FUSE
// at a folder and unmounted again. Needs root; as root it makes the device nodes a container
// may lack.
#include "support/Command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

class CardImage {
public:
    CardImage() = default;
    CardImage(const CardImage&) = delete;
    CardImage& operator=(const CardImage&) = delete;
    ~CardImage()
    {
        for (const std::string& folder : mounted_)
            Shell("umount -l '" + folder + "'");
        // The mount helper sets the device read-only; the next user of the loop device writes.
        if (!loop_.empty())
            Shell("blockdev --setrw " + loop_ + "; losetup -d " + loop_);
    }

    // Why this machine cannot make a card, or "" when it can.
    static std::string Missing()
    {
        if (::geteuid() != 0)
            return "needs root for loop devices and mounts";
        // The tools live in sbin, which a non-login root shell may leave off its PATH.
        const char* path = std::getenv("PATH");
        std::string search = path ? path : "/usr/bin:/bin";
        if (search.find("/usr/sbin") == std::string::npos)
            ::setenv("PATH", (search + ":/usr/sbin:/sbin").c_str(), 1);
        for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"})
            if (Shell(std::string("command -v ") + tool) != 0)
                return std::string(tool) + " missing (scripts/setup.sh installs it)";
        if (::access("/dev/loop-control", F_OK) != 0)
            Shell("modprobe loop");
        EnsureNode("/dev/loop-control", S_IFCHR, 10, 237);
        EnsureNode("/dev/fuse", S_IFCHR, 10, 229);
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "no /dev/fuse";
        return {};
    }

    // A fresh exFAT image of the given size, attached to a free loop device.
    bool Make(const std::string& image, long long bytes)
    {
        return Shell("truncate -s " + std::to_string(bytes) + " '" + image + "'") == 0 &&
               Shell("mkfs.exfat -L KIOSKCARD '" + image + "'") == 0 && Attach(image);
    }

    // An image made before, attached to a free loop device.
    bool Attach(const std::string& image)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string device;
            if (Shell("losetup --find --show '" + image + "'", &device) == 0) {
                loop_ = device;
                return true;
            }
            // Containers may lack the node of the device the kernel hands out: make it, retry.
            if (Shell("losetup --find", &device) == 0 && device.rfind("/dev/loop", 0) == 0)
                EnsureNode(device.c_str(), S_IFBLK, 7, static_cast<unsigned>(std::atoi(device.c_str() + 9)));
        }
        return false;
    }

    // The loop device the image is attached to.
    const std::string& Device() const { return loop_; }

    bool Mount(const std::string& folder)
    {
        if (Shell("mount.exfat-fuse " + loop_ + " '" + folder + "'") != 0)
            return false;
        mounted_.push_back(folder);
        return true;
    }

    bool Unmount(const std::string& folder)
    {
        // The kiosk may still hold a descriptor on the card for a moment: detach lazily then.
        bool done = Shell("umount '" + folder + "'") == 0 || Shell("umount -l '" + folder + "'") == 0;
        if (done)
            mounted_.erase(std::remove(mounted_.begin(), mounted_.end(), folder), mounted_.end());
        return done;
    }

    // Runs a command line; its first output line goes to firstLine when asked for.
    static int Shell(const std::string& command, std::string* firstLine = nullptr)
    {
        std::string output;
        const int status = RunCommand(command, output);
        if (firstLine)
            *firstLine = output.substr(0, output.find('\n'));
        if (status != 0 && command.rfind("command -v", 0) != 0)
            std::fprintf(stderr, "card image: %s: %s", command.c_str(), output.c_str());
        return status;
    }

private:
    static void EnsureNode(const char* path, mode_t type, unsigned major, unsigned minor)
    {
        if (::access(path, F_OK) != 0)
            ::mknod(path, type | 0600, makedev(major, minor));
    }

    std::string loop_;
    std::vector<std::string> mounted_;
};
