#pragma once
// The toolkit's side of a TThumbnail, shared by the toolkit layer's units.
#include "platform/Thumbnail.h"

#include <QImage>

struct TThumbnail::TImpl {
    QImage Image;
};
