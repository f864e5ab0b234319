// One kiosk's customers on a shared order root, driven through the real order code: each
// asks for a client number, and each customer who gets one fills a basket, changes and
// removes items and finishes the order, the photo copies written as the editor writes them.
//
//   share_kiosk ROOT PHOTOS GO REPORT NUMBER...
//
// ROOT is the order root, PHOTOS a folder holding this kiosk's 1.jpg, 2.jpg and 3.jpg, GO a
// file whose appearance starts the run (so that all kiosks start together), REPORT receives
// one line per number: "granted N", "refused N" or "error N: message".
#include "ShareBasket.h"

#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "order/Korzina.h"
#include "platform/text/Regional.h"
#include "platform/text/Text.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    const std::string root = argv[1];
    const std::string photos = argv[2];
    const std::string go = argv[3];
    std::ofstream report(argv[4]);

    // The kiosk folder: ticket template and Config.ini beside the working directory.
    const std::string kioskFolder = std::string(argv[4]) + ".kiosk";
    std::filesystem::create_directories(kioskFolder);
    std::ofstream(kioskFolder + "/ticket.txt", std::ios::binary) << ShareBasket::TicketTemplate;
    std::ofstream(kioskFolder + "/Config.ini", std::ios::binary)
        << "[Orvanta][PrinterPort]\r\n/dev/null\r\n\r\n";
    if (::chdir(kioskFolder.c_str()) != 0)
        return 2;
    TParametry store(kioskFolder + "/Config.ini");
    Parametry = &store;
    Regional().DecimalSeparator = '.';

    TKorzina basket;
    basket.SetOption("Ticket", "\\ticket.txt");
    while (!std::filesystem::exists(go))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 5; i < argc; ++i) {
        const std::int32_t number = std::atoi(argv[i]);
        try {
            // The screens read other settings between two customers, so each ticket reads
            // the printer port afresh.
            TOrvanta::ReadParam("Orvanta", "Ticket", false);
            basket.SetRoot(root);
            if (basket.CreateClientFolder(number) == 0) {
                report << "refused " << number << std::endl;
                continue;
            }
            ShareBasket::Fill(basket, photos, number);
            report << "granted " << number << std::endl;
        } catch (const std::exception& e) {
            report << "error " << number << ": " << e.what() << std::endl;
        }
    }
    return 0;
}
