#pragma once
// Thumbnail pages for the screens: every cell decodes at the size it is drawn, the cells
// of a page decode in parallel, and the screen receives them in cell order on its own
// thread, each as soon as it and all cells before it are ready.
#include "platform/Thumbnail.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ThumbnailPool;

class TThumbnails {
public:
    struct TCell {
        std::string File; // kiosk path of the photo
        int Width = 0;    // size of the box that draws it
        int Height = 0;
    };
    // Gets cell k's thumbnail (Empty() when the file failed); returning false stops the
    // page and drops the cells not yet decoded.
    using TDeliver = std::function<bool(std::size_t k, TThumbnail& picture)>;

    TThumbnails();
    // Cancels outstanding work and waits for the workers.
    ~TThumbnails();
    TThumbnails(const TThumbnails&) = delete;
    TThumbnails& operator=(const TThumbnails&) = delete;

    // Loads the page; returns once every cell has been delivered or Deliver said stop.
    void Load(const std::vector<TCell>& Cells, const TDeliver& Deliver);

private:
    std::unique_ptr<ThumbnailPool> FPool;
};
