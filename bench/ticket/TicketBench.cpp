// Times TKorzina::FinishOrder on a ticket template damaged into one line of "#Summ#"
// placeholders, at 0.45, 0.9 and 1.8 MB, the ticket going to /dev/null as its port. Each
// size is timed in the same process with the same warm files; the last line gives the
// median time of the largest and how the time grows when the template doubles (2 for a
// fill in linear time, 4 for one in quadratic time).
#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "order/Korzina.h"
#include "platform/text/Regional.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Runs = 9;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

double MedianMilliseconds(TKorzina& basket)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        // As the review's finish button does; it also starts the port lookup at its first value.
        TOrvanta::ReadParam("Orvanta", "Ticket", false);
        const auto start = std::chrono::steady_clock::now();
        basket.FinishOrder();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    char folder[] = "/tmp/kiosk-bench-ticket-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
        std::perror("bench_ticket");
        return 1;
    }
    const std::string dir = folder;
    Regional().DecimalSeparator = '.';
    Write(dir + "/Config.ini", "[Orvanta][Ticket]\r\n\\ticket.txt\r\n\r\n[Orvanta][PrinterPort]\r\n/dev/null\r\n\r\n");
    TParametry store(dir + "/Config.ini");
    Parametry = &store;
    TKorzina basket;
    basket.SetOption("Ticket", "\\ticket.txt");
    basket.SetRoot(dir + "\\Orders");
    basket.CreateClientFolder(1);
    basket.AddItem("a.jpg", 2, "10x15", 8);

    std::vector<std::pair<std::size_t, double>> figures;
    for (const std::size_t placeholders : {75000u, 150000u, 300000u}) {
        std::string line;
        for (std::size_t i = 0; i < placeholders; ++i)
            line += "#Summ#";
        Write(dir + "/ticket.txt", line + "\r\n");
        const double ms = MedianMilliseconds(basket);
        figures.emplace_back(line.size(), ms);
        std::printf("ticket of %zu bytes: %.1f ms (median of %d)\n", line.size(), ms, Runs);
    }
    Parametry = nullptr;
    std::system(("rm -rf '" + dir + "'").c_str());
    std::printf("ticket: %.1f ms for %.1f MB of placeholders; doubling the template takes %.2f times as long\n",
                figures.back().second, static_cast<double>(figures.back().first) / 1e6, figures[2].second / figures[1].second);
    return 0;
}
