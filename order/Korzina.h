#pragma once
// The basket: the client's order folder, its Order.txt and photo copies, and the ticket.
#include <cstdint>
#include <string>
#include <vector>

class TKorzina {
public:
    TKorzina();
    // ("flDir", "Dir") turns format folders on; ("Ticket", name) sets the ticket file name.
    void SetOption(const std::string& Key, const std::string& Value);
    // Makes Path the root of all order folders, creating it when missing.
    void SetRoot(const std::string& Path);
    // Creates the client's folder and a new Order.txt; Number on success, 0 when taken.
    std::int32_t CreateClientFolder(std::int32_t Number);
    void OpenOrderFile();
    // Adds an item line; returns the full path at which the caller stores the photo copy.
    std::string AddItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price);
    // Changes the current item; Count 0 removes it.
    void ChangeItem(std::int32_t Count, const std::string& Format, float Price);
    void RemoveItem();
    // The client folder, a backslash and item line N; "" when there is no line N.
    std::string ItemPath(std::int32_t N);
    // The line of the current item.
    std::string CurrentItem();
    std::int32_t ItemCount();
    // The running total; 0 when Order.txt is missing.
    float Total();
    // The order folder followed by a backslash.
    std::string ClientFolder() const;
    std::string ClientNumberText() const;
    // Field N (from 0) of a line whose fields are separated by codes 0 to 32.
    static std::string Field(const std::string& Line, std::int32_t N);
    // Summarises the basket into the ticket, saves it and sends it out.
    void FinishOrder();
};

// The one basket of the program.
extern TKorzina* Korzina;
