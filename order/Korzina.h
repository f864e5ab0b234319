#pragma once
// The basket: the client's order folder, its Order.txt and photo copies, and the ticket.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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
    // Loads the client's Order.txt, or writes a new one holding the total "0".
    void OpenOrderFile();
    // Writes the photo copy at the full path it is given; raises when it cannot.
    using TStoreCopy = std::function<void(const std::string& Path)>;

    // Adds an item line at once; returns the full path at which the caller stores the photo copy.
    std::string AddItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price);
    // Adds an item whose copy StoreCopy writes first: the line is saved only once the photo is
    // whole under its name, so Order.txt never names a photo that is not there. Returns the path.
    std::string AddItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price,
                        const TStoreCopy& StoreCopy);
    // Changes the current item; Count 0 removes it.
    void ChangeItem(std::int32_t Count, const std::string& Format, float Price);
    // Removes the current item's line, corrects the total, then deletes its photo.
    void RemoveItem();
    // The client folder, a backslash and item line N; "" when there is no line N.
    // Line N, when there is one, becomes the current item.
    std::string ItemPath(std::int32_t N);
    // Makes line N the current item, as ItemPath does; false when there is no line N.
    bool SelectItem(std::int32_t N) { return !ItemPath(N).empty(); }
    // Field N of a text from ItemPath, the folder kept whole even when it holds blanks:
    // field 0 is the photo's full path, 1 to 3 the count, format and sum.
    std::string ItemField(const std::string& ItemPathText, std::int32_t N) const;
    // The line of the current item.
    std::string CurrentItem();
    // The number of item lines.
    std::int32_t ItemCount();
    // The running total; 0 when Order.txt is missing.
    float Total();
    // The order folder followed by a backslash.
    std::string ClientFolder() const;
    // The client number in decimal, "0" before the first client.
    std::string ClientNumberText() const;
    // Field N (from 0) of a line whose fields are separated by codes 0 to 32.
    static std::string Field(const std::string& Line, std::int32_t N);
    // Summarises the basket into the ticket, saves it and sends it out.
    void FinishOrder();
    // Settles what this host's stopped kiosk processes left half-done in the client folders
    // below Root and their format folders: temporaries go, an Order.txt cut short in its
    // replacement is put back, and a photo an add, change or removal cut short left named by
    // no line goes. Called at start-up.
    void SweepTemporaries(const std::string& Root) const;

    static constexpr int SummaryRows = 20;
    using TSummaryTable = std::array<std::pair<std::string, std::string>, SummaryRows>;

    std::string RootFolder;
    std::string OrderFolder;
    std::string TicketName;
    std::int32_t ClientNumber = 0;
    std::int32_t CurrentIndex = 0;
    std::vector<std::string> BasketLines;
    std::int32_t NextItemNumber = 0;
    bool FormatFolders = false;
    // Rows 1 to 20 of the last FinishOrder as (placeholder or "", value).
    TSummaryTable SummaryTable;

private:
    std::string OrderFile() const;
    void Reload();
    void SaveBasket();
    // Raises the list index error unless the loaded basket has a line Index.
    void CheckLineIndex(std::int32_t Index) const;
    // Line Index of the loaded basket, after CheckLineIndex.
    const std::string& Line(std::int32_t Index) const;
    std::string ItemFileName(std::int32_t Number, std::int32_t Count, const std::string& Format,
                             const std::string& Extension) const;
    std::string AppendItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price);
    // Makes the folder of Format in the order folder unless it is there; raises the reason when it cannot.
    void MakeFormatFolder(const std::string& Format);
    // The photos of Names (relative to Folder, a stopped process's record) that Folder's
    // Order.txt names by no line are deleted; true when that is done.
    static bool SettlePending(const std::string& Folder, const std::vector<std::string>& Names);
    std::string ChangedItemName(const std::string& Old, std::int32_t Count, const std::string& Format);
    void RewriteChangedItem(const std::string& NewName, std::int32_t Count, const std::string& Format, float Price);

    void BuildSummary();
    void AddToSummary(const std::string& Item);
    // Rounds the total and the per-format sums to whole cents, as a person reads money.
    void ShowSumsAsMoney();
    std::string FilledLine(const std::string& TicketLine) const;
    void SendTicket(const std::string& TicketFile);
};

// The one basket of the program.
extern TKorzina* Korzina;
