#pragma once
// Loads a page of thumbnails: the cells decode in parallel on worker threads while the
// calling (user-interface) thread receives them strictly in cell order, each as soon as
// it and every cell before it are ready.
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class ThumbnailPool {
public:
    struct Request {
        std::string File;      // kiosk path, the file system's bytes
        QSize Cell;
        std::string Root;      // the medium's root the file lies below; "" for none
    };
    // Asked several times a second while a page loads; false stops it at once, decodes in
    // flight included (the medium has gone).
    using Present = std::function<bool()>;
    // Receives cell k's picture (a null image when it failed); false stops the page.
    using Deliver = std::function<bool(qsizetype k, QImage&& picture)>;
    // Called every few milliseconds while the page waits for a decode, so that the screen
    // answers a touch; it may load another page, which then replaces this one.
    using Pump = std::function<void()>;

    // Threads: 0 for one per decoder process.
    explicit ThumbnailPool(int threads = 0);
    // Cancels what is still queued and waits for the workers.
    ~ThumbnailPool();
    ThumbnailPool(const ThumbnailPool&) = delete;
    ThumbnailPool& operator=(const ThumbnailPool&) = delete;

    // Runs to the end of the page, or to the first Deliver that returns false, on the
    // calling thread; the work not yet started is then dropped. An exception from
    // Deliver is passed on after the workers have stopped.
    void Load(const QList<Request>& cells, const Deliver& deliver, const Present& present = {},
              const Pump& pump = {});

private:
    void Stop();

    bool Loading = false;
    std::uint64_t Generation = 0;
    QThreadPool Workers;
    std::atomic<bool> Cancelled{false};
};
