#pragma once
// A file opened for reading the way the kiosk may trust it. A medium is a stranger's and may
// have changed since the scan listed it, so a file of the medium is opened the way the scan
// walked it: the path below the medium's root is resolved from that root, never outside it,
// with no symbolic link followed anywhere in it, and only a regular file is taken. No open
// ever blocks: a FIFO or device put where a photo was is refused, not waited on. The kiosk's
// own files (skin, order folder) are opened by their configured paths, links and all, but
// likewise only as regular files and without blocking. Names are the file system's bytes.
// On the order root and on a medium every open and read is bounded (BoundedFiles.h): a root
// that stalls gives an error within seconds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Where a file's bytes go as they are read, in order from the start: the sink reads each
// piece from the file into its place, and is told after each how many bytes are in. Held
// shared, because a read abandoned on a stalled root may still land.
class TReadSink {
public:
    virtual ~TReadSink() = default;
    // Reads at most Count bytes of Fd at At into their place: how many were read, 0 at the
    // end, -1 (errno set) on an error.
    virtual std::int64_t ReadFrom(int Fd, std::size_t At, std::size_t Count) = 0;
    // The first Bytes bytes are in.
    virtual void Arrived(std::size_t Bytes) = 0;
};

class TMediumFile {
public:
    // How a path below the root is resolved: by the kernel in one step, or folder by folder
    // (where the kernel cannot resolve beneath a folder). Both follow the same rules.
    enum class TResolve { Kernel, Walk };

    // Opens Path (a kiosk path), which must lie below Root (the medium's root folder, a kiosk
    // path; links in Root itself are the configuration's and count). Raises EFOpenError
    // "Cannot open file "path". reason" (the native path) when Path is not a regular file
    // reached that way.
    static TMediumFile Open(std::string_view Root, std::string_view Path, TResolve How = TResolve::Kernel);
    // Opens a file of the kiosk's own: a regular file only, never blocking. EFOpenError otherwise.
    static TMediumFile OpenLocal(std::string_view Path);
    // Open when Path lies below Root, OpenLocal otherwise; an empty Root is no medium.
    static TMediumFile OpenPicture(std::string_view Root, std::string_view Path);
    // True when Path (a kiosk path) names something below Root.
    static bool IsBelow(std::string_view Root, std::string_view Path);
    // Takes a descriptor handed over by the process that opened the file (and owns it from
    // now on); EFOpenError unless it is a regular file. Path is for messages only.
    static TMediumFile Adopt(int Fd, std::string Path);

    TMediumFile() = default;
    ~TMediumFile();
    TMediumFile(TMediumFile&& other) noexcept;
    TMediumFile& operator=(TMediumFile&& other) noexcept;
    TMediumFile(const TMediumFile&) = delete;
    TMediumFile& operator=(const TMediumFile&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    // The size when it was opened.
    std::int64_t Size() const { return FSize; }
    // The path as given, for messages.
    const std::string& Path() const { return FPath; }
    // The open descriptor, to hand to a decoder process; the file keeps it.
    int Descriptor() const { return FFd; }
    // Reads at most Count bytes at Offset: how many were read, 0 at the end, -1 on an error.
    std::int64_t ReadAt(void* Into, std::size_t Count, std::int64_t Offset) const;
    // Reads Count bytes from the start into Into; EFOpenError when the file cannot give them.
    void ReadAll(char* Into, std::size_t Count) const;
    // Reads Count bytes from the start into Into piece by piece, telling it of each as it
    // lands; raises as ReadAll.
    void ReadAll(const std::shared_ptr<TReadSink>& Into, std::size_t Count) const;

private:
    TMediumFile(int fd, std::string path);
    [[noreturn]] static void Fail(std::string_view path, int error);
    void Close();
    std::int64_t BoundedReadAt(void* Into, std::size_t Count, std::int64_t Offset) const;

    int FFd = -1;
    std::int64_t FSize = 0;
    std::string FPath;
    // On a bounded root: the block read last, and where it starts.
    mutable std::string FCache;
    mutable std::int64_t FCacheAt = 0;
};
