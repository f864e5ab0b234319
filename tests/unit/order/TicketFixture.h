#pragma once
// A basket whose FinishOrder runs in a temporary current folder that holds the ticket
// template, with a Config.ini of the test's own loaded as the program's store.
#include "BasketFixture.h"

#include "core/Parametry.h"
#include "platform/text/Text.h"

#include <memory>
#include <unistd.h>
#include <vector>

class TicketFixture : public BasketFixture {
protected:
    void SetUp() override
    {
        BasketFixture::SetUp();
        savedDir_ = GetCurrentDir();
        ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
        Regional().ShortDateFormat = "DATE";
        Regional().LongTimeFormat = "TIME";
        Basket.SetOption("Ticket", "\\ticket.txt");
        Port = dir_ / "port.out";
        UsePort(Port);
    }
    void TearDown() override
    {
        Parametry = nullptr;
        if (!savedDir_.empty()) { // empty when the test skipped before SetUp
            ASSERT_EQ(::chdir(savedDir_.c_str()), 0);
        }
        BasketFixture::TearDown();
    }

    // Loads a Config.ini whose [Orvanta] PrinterPort is port ("" leaves the key out).
    void UsePort(const std::string& port)
    {
        std::string text = "[Orvanta][Ticket]\r\n\\ticket.txt\r\n\r\n";
        if (!port.empty())
            text += "[Orvanta][PrinterPort]\r\n" + port + "\r\n\r\n";
        store_ = std::make_unique<TParametry>(dir_.Write("Config.ini", Utf8ToCp1251(text)));
        Parametry = store_.get();
    }
    void Template(const std::vector<std::string>& lines) const
    {
        dir_.Write("ticket.txt", Utf8ToCp1251(JoinLinesCrLf(lines)));
    }
    std::string TicketFile() const { return NativePath(Basket.OrderFolder + "\\ticket.txt"); }
    std::vector<std::string> Ticket() const
    {
        std::vector<std::string> lines = SplitLines(TempDir::Read(TicketFile()));
        for (auto& line : lines)
            line = Cp1251ToUtf8(line);
        return lines;
    }
    // The basket of the walk-through: 2 x 10x15 at 8 and 1 x 15x21 at 25, client 1234.
    void WorkedBasket()
    {
        Open(1234);
        Add("IMG_0001.JPG", 2, "10x15", 8);
        Add("IMG_0002.jpg", 1, "15x21", 25);
    }
    // The value each key's placeholder gives, one line per key.
    std::vector<std::string> ValuesOf(const std::vector<std::string>& keys)
    {
        std::vector<std::string> lines;
        for (const auto& key : keys)
            lines.push_back(key + "=#" + key + "#");
        Template(lines);
        Basket.FinishOrder();
        return Ticket();
    }

    std::string savedDir_;
    std::string Port;
    std::unique_ptr<TParametry> store_;
};
