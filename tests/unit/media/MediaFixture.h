#pragma once
// A media test's world: a temporary folder for drive roots and media, a configuration
// store loaded from a Config.ini written by the test, and a fresh TDisk.
#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "media/Disk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace media_test {

using Names = std::vector<std::string>;

// A file of the given size; sparse, so big photos cost no disk.
inline void MakeFile(const std::string& path, long long size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0) << path;
    ::close(fd);
}

inline void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

// The entries of a folder in the order the file system lists them.
inline Names Listing(const std::string& folder)
{
    Names names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

// The catalogue a depth-first walk in listing order gives for a tree of plain folders and
// files, photos being *.jpg in any case larger than minSize.
inline void ExpectedWalk(const std::string& native, const std::string& kiosk, long long minSize, Names& out)
{
    for (const std::string& name : Listing(native)) {
        struct stat st {};
        ::lstat((native + "/" + name).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            ExpectedWalk(native + "/" + name, kiosk + name + "\\", minSize, out);
        } else if (S_ISREG(st.st_mode) && name.size() >= 3 && st.st_size > minSize) {
            std::string tail = name.substr(name.size() - 3);
            for (char& c : tail)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (tail == "jpg")
                out.push_back(kiosk + name);
        }
    }
}

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override { LoadConfig("[Orvanta][ExitKey]\r\nEXIT.KEY\r\n"); }
    void TearDown() override { Parametry = nullptr; }

    void LoadConfig(const std::string& text)
    {
        store_ = std::make_unique<TParametry>(dir_.Write("Config.ini", text));
        Parametry = store_.get();
    }
    // A folder below the temporary folder, made on demand; its kiosk path ends in "/".
    std::string Folder(const std::string& relative)
    {
        std::string path = dir_ / relative;
        ::mkdir(path.c_str(), 0755);
        return path + "/";
    }
    // A photo catalogued by default settings (jpg, over 300000 bytes).
    void Photo(const std::string& path) { MakeFile(path, 400000); }

    TDisk& NewDisk(const Names& drives, const Names& exts = {"jpg"})
    {
        disk_ = std::make_unique<TDisk>();
        for (const auto& d : drives)
            disk_->SetOption("Drv", d);
        for (const auto& e : exts)
            disk_->SetOption("Ext", e);
        return *disk_;
    }
    static Names Catalogue(const TDisk& disk)
    {
        Names names;
        for (std::int32_t i = 0; i <= disk.LastIndex(); ++i)
            names.push_back(disk.FileName(i));
        return names;
    }
    Names Expected(const std::string& root, long long minSize = 300000)
    {
        Names names;
        ExpectedWalk(root.substr(0, root.size() - 1), root, minSize, names);
        return names;
    }

    TempDir dir_;
    std::unique_ptr<TParametry> store_;
    std::unique_ptr<TDisk> disk_;
};

} // namespace media_test
