#include "order/Korzina.h"

TKorzina* Korzina = nullptr;
