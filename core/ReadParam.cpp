// The settings lookup lives with the store so that the media and basket rooms can read
// settings without the screens the rest of the controller drives.
#include "core/Orvanta.h"
#include "core/Parametry.h"

std::string TOrvanta::ReadParam(const std::string& Section, const std::string& Key, bool StopAtEnd)
{
    return Parametry->Lookup("[" + Section + "][" + Key + "]", StopAtEnd);
}
