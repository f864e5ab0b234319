#include "platform/pictures/qt/ThumbnailPool.h"

#include "platform/pictures/qt/DecoderPool.h"
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include <QThread>

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// How often a page that waits for its decodes asks whether the medium is still there, and
// lets the screen answer a touch.
constexpr std::chrono::milliseconds PresenceCheck{100};
constexpr std::chrono::milliseconds PumpEvery{20};

// The results of one page, filled by the workers and read by the calling thread.
struct Page {
    explicit Page(qsizetype count) : Images(std::size_t(count)), Done(std::size_t(count), false) {}
    std::mutex Lock;
    std::condition_variable Ready;
    std::vector<QImage> Images;
    std::vector<bool> Done;
};

class CellTask : public QRunnable {
public:
    CellTask(Page& page, qsizetype k, const ThumbnailPool::Request& request, const std::atomic<bool>& cancelled)
        : PageOf(page), K(std::size_t(k)), Job(request), Cancelled(cancelled)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        QImage image;
        if (!Cancelled.load()) {
            ThumbnailDecoder::Options options;
            options.Root = Job.Root;
            options.Cancelled = &Cancelled;
            image = ThumbnailDecoder::Decode(Job.File, Job.Cell, options);
        }
        {
            std::lock_guard lock(PageOf.Lock);
            PageOf.Images[K] = std::move(image);
            PageOf.Done[K] = true;
        }
        PageOf.Ready.notify_all();
    }

private:
    Page& PageOf;
    std::size_t K;
    ThumbnailPool::Request Job;
    const std::atomic<bool>& Cancelled;
};

} // namespace

ThumbnailPool::ThumbnailPool(int threads)
{
    // One thread for each decoder process: each hands a cell to one and waits for its pixels.
    Workers.setMaxThreadCount(threads > 0 ? threads : DecoderPool::Instance().Count());
}

ThumbnailPool::~ThumbnailPool()
{
    Stop();
}

void ThumbnailPool::Stop()
{
    Cancelled = true;
    Workers.clear();
    Workers.waitForDone();
    // Each worker decoded in its own malloc arena; what the page freed there goes back to
    // the system rather than staying resident until the next page.
    ::malloc_trim(0);
}

void ThumbnailPool::Load(const QList<Request>& cells, const Deliver& deliver, const Present& present, const Pump& pump)
{
    // A page asked for while this thread waits for another (a tap on an arrow, answered by
    // the pump) takes over: the earlier page stops where it is, its decodes in flight with it.
    if (Loading)
        Stop();
    const std::uint64_t generation = ++Generation;
    Page page(cells.size());
    std::vector<std::unique_ptr<CellTask>> tasks;
    Cancelled = false;
    for (qsizetype k = 0; k < cells.size(); ++k)
        tasks.push_back(std::make_unique<CellTask>(page, k, cells[k], Cancelled));
    // The tasks and the page live on this stack frame: whatever way Load is left, the
    // queue is emptied and the running workers are waited for first.
    struct StopOnExit {
        ThumbnailPool& Pool;
        bool WasLoading;
        ~StopOnExit()
        {
            Pool.Stop();
            Pool.Loading = WasLoading;
        }
    } stop{*this, Loading};
    Loading = true;
    for (auto& task : tasks)
        Workers.start(task.get());
    auto lastLook = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        // A cell nobody has picked up yet is decoded here rather than waited for, unless
        // this thread must keep watching the medium or answering the screen meanwhile.
        if (!present && !pump && Workers.tryTake(tasks[k].get()))
            tasks[k]->run();
        std::unique_lock lock(page.Lock);
        while (!page.Ready.wait_for(lock, pump ? PumpEvery : PresenceCheck, [&] { return bool(page.Done[k]); })) {
            if (present && std::chrono::steady_clock::now() - lastLook >= PresenceCheck) {
                lastLook = std::chrono::steady_clock::now();
                if (!present())
                    return;
            }
            if (pump) {
                lock.unlock();
                pump();
                if (Generation != generation)
                    return;
                lock.lock();
            }
        }
        QImage image = std::move(page.Images[k]);
        lock.unlock();
        if (!deliver(qsizetype(k), std::move(image)))
            return;
    }
}
