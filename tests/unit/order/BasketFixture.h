#pragma once
// A basket on a real temporary order root, with the regional separator set to ".".
#include "order/Korzina.h"
#include "platform/files/Paths.h"
#include "platform/text/Regional.h"
#include "platform/text/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Writes raw bytes to a file at an absolute path.
inline void WriteFile(const std::string& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// An item line as Order.txt holds it: fields joined by ten blanks.
inline std::string ItemLine(const std::string& name, const std::string& count, const std::string& format,
                            const std::string& sum)
{
    const std::string ten(10, ' ');
    return name + ten + count + ten + format + ten + sum;
}

class BasketFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRegional_ = Regional();
        regionalSaved_ = true;
        Regional().DecimalSeparator = '.';
        Root = dir_.Path() + "\\Orders";
        Basket.SetRoot(Root);
    }
    void TearDown() override
    {
        if (regionalSaved_)
            Regional() = savedRegional_;
    }

    // Opens client Number's new order.
    void Open(std::int32_t number = 1234) { ASSERT_EQ(Basket.CreateClientFolder(number), number); }
    // Adds an item whose photo copy is stored before its line is saved, as the editor does.
    std::string Add(const std::string& photo, std::int32_t count, const std::string& format, float price)
    {
        return Basket.AddItem(photo, count, format, price,
                              [&photo](const std::string& path) { WriteFile(NativePath(path), "photo " + photo); });
    }
    std::string OrderBytes() const { return TempDir::Read(NativePath(Basket.OrderFolder + "\\Order.txt")); }
    void WriteOrder(const std::string& utf8) const
    {
        WriteFile(NativePath(Basket.OrderFolder + "\\Order.txt"), Utf8ToCp1251(utf8));
    }
    bool Exists(const std::string& kioskPath) const { return std::filesystem::exists(NativePath(kioskPath)); }

    TempDir dir_;
    TRegionalSettings savedRegional_;
    bool regionalSaved_ = false;
    std::string Root;
    TKorzina Basket;
};
