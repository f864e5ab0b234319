// The kiosk program: start-up in its fixed order, then the message loop.
#include "core/Orvanta.h"
#include "core/Parametry.h"
#include "platform/Regional.h"

#include <exception>
#include <iostream>

int main()
{
    LoadRegionalSettings();
    try {
        Parametry = new TParametry();
        Orvanta = new TOrvanta();
    } catch (const std::exception& e) {
        std::cerr << "kiosk: " << e.what() << '\n';
        return 0;
    }
    std::cerr << "kiosk: configuration loaded (" << Parametry->LineCount
              << " lines); the screens are not built yet.\n";
    return 0;
}
