#pragma once
// Thumbnail pages for the screens: every cell decodes at the size its box draws it
// (Proportional and Center: a larger picture shrinks to fit, a smaller one keeps its size),
// the cells of a page decode in parallel, and the screen is told about each cell on its own
// thread in cell order, as soon as that cell and all cells before it are ready.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TImage;
class ThumbnailPool;

class TThumbnails {
public:
    struct TCell {
        std::string File;       // kiosk path of the photo; "" for a cell without one
        TImage* Image = nullptr; // the box that shows it
    };
    // Cell k is done: Loaded when its picture is in its box, false when the file failed (or
    // there was none). Returning false stops the page; the cells not yet decoded are dropped.
    using TDeliver = std::function<bool(std::size_t k, bool Loaded)>;
    // What the screen does while the page waits for its decodes: answer touches (a page loaded
    // from one of them replaces this one), or take none until the page is in.
    enum class TWhileWaiting { AnswerTouches, TakeNoTouches };

    TThumbnails();
    // Cancels outstanding work and waits for the workers.
    ~TThumbnails();
    TThumbnails(const TThumbnails&) = delete;
    TThumbnails& operator=(const TThumbnails&) = delete;

    // Loads the page, its cells decoded in parallel and delivered in order; returns once every
    // cell has been delivered or Deliver said stop. While it waits for a decode, touches are
    // answered as Waiting says. An error raised by Deliver is passed on after the
    // workers have stopped. With a medium's
    // Root, files below it are opened only beneath it (see TMediumFile), and the page stops
    // at once, decodes in flight included, when the medium goes.
    void Load(const std::vector<TCell>& Cells, const TDeliver& Deliver, const std::string& Root = std::string(),
              TWhileWaiting Waiting = TWhileWaiting::AnswerTouches);

private:
    std::unique_ptr<ThumbnailPool> FPool;
};
