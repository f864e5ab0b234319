#include "core/Orvanta.h"

TOrvanta* Orvanta = nullptr;

// FIXME: the poll, the screen switching and the basket services come with the screens.
TOrvanta::TOrvanta() = default;
TOrvanta::~TOrvanta() = default;
