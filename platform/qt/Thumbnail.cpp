#include "platform/Thumbnail.h"

#include "platform/qt/ThumbnailImpl.h"

TThumbnail::TThumbnail() : FImpl(std::make_unique<TImpl>()) {}
TThumbnail::~TThumbnail() = default;
TThumbnail::TThumbnail(TThumbnail&&) noexcept = default;
TThumbnail& TThumbnail::operator=(TThumbnail&&) noexcept = default;

int TThumbnail::Width() const
{
    return FImpl ? FImpl->Image.width() : 0;
}

int TThumbnail::Height() const
{
    return FImpl ? FImpl->Image.height() : 0;
}

bool TThumbnail::Empty() const
{
    return !FImpl || FImpl->Image.isNull();
}
