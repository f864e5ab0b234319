#pragma once
// One customer's basket on the share, as the screens drive it, and what the order folder
// holds afterwards, byte for byte.
#include "order/Korzina.h"
#include "platform/pictures/Picture.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace ShareBasket {

inline const std::string TicketTemplate = "Order #Order#\r\nTotal #Summ#\r\nCopies #Count#\r\n";

inline std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file as a test compares it: a text file by its bytes, anything else by size and hash,
// so that a failure prints a line, not a photo.
inline std::string Summary(const std::string& name, const std::string& bytes)
{
    if (name.ends_with(".txt"))
        return bytes;
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return std::to_string(bytes.size()) + " bytes #" + std::to_string(hash);
}

// Puts a photo into the basket as the photo editor does: the copy written by the picture
// first, the line only once the copy is whole.
inline std::string AddPhoto(TKorzina& basket, const std::string& photo, std::int32_t count, const std::string& format,
                            float price)
{
    TPicture picture;
    picture.LoadFromFile(photo);
    return basket.AddItem(photo, count, format, price, [&picture](const std::string& copy) { picture.SaveToFile(copy); });
}

// Every third customer empties the basket before finishing.
inline bool Emptied(std::int32_t number) { return number % 3 == 0; }

// Three photos in, the second changed to another format, the first removed, then finished.
inline void Fill(TKorzina& basket, const std::string& photos, std::int32_t number)
{
    AddPhoto(basket, photos + "/1.jpg", 2, "10x15", 8);
    AddPhoto(basket, photos + "/2.jpg", 1, "15x21", 25);
    AddPhoto(basket, photos + "/3.jpg", 3, "10x15", 8);
    basket.ItemPath(2);
    basket.ChangeItem(2, "20x30", 40);
    basket.ItemPath(1);
    basket.ChangeItem(0, "10x15", 8);
    if (Emptied(number)) {
        basket.ItemPath(1);
        basket.RemoveItem();
        basket.ItemPath(1);
        basket.RemoveItem();
    }
    basket.FinishOrder();
}

// The order folder after Fill: every file's name and Summary, nothing else.
inline std::map<std::string, std::string> FilledFolder(std::int32_t number, const std::string& photos)
{
    const std::string ten(10, ' ');
    const std::string n = std::to_string(number);
    if (Emptied(number))
        return {{"Order.txt", "0\r\n"}, {"ticket.txt", "Order " + n + "\r\nTotal 0\r\nCopies 0\r\n"}};
    return {
        {"Order.txt", "104\r\n2_2_20x30.jpg" + ten + "2" + ten + "20x30" + ten + "80\r\n" + "3_3_10x15.jpg" + ten + "3" +
                          ten + "10x15" + ten + "24\r\n"},
        {"ticket.txt", "Order " + n + "\r\nTotal 104\r\nCopies 5\r\n"},
        {"2_2_20x30.jpg", Summary("2_2_20x30.jpg", ReadAll(photos + "/2.jpg"))},
        {"3_3_10x15.jpg", Summary("3_3_10x15.jpg", ReadAll(photos + "/3.jpg"))},
    };
}

} // namespace ShareBasket
