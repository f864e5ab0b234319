#pragma once
// One decoded thumbnail, as the page loader hands it to a screen: a picture already at
// the size its cell draws it. The pixels stay inside the toolkit layer.
#include <memory>

class TThumbnail {
public:
    struct TImpl;

    TThumbnail();
    ~TThumbnail();
    TThumbnail(TThumbnail&&) noexcept;
    TThumbnail& operator=(TThumbnail&&) noexcept;

    // Size in pixels; 0 x 0 for an empty thumbnail.
    int Width() const;
    int Height() const;
    // True when there is no picture (the file failed to load).
    bool Empty() const;

    // The toolkit's side of the picture, for the toolkit layer only.
    TImpl& Impl() { return *FImpl; }

private:
    std::unique_ptr<TImpl> FImpl;
};
