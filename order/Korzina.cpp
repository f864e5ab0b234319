#include "order/Korzina.h"

#include "core/Orvanta.h"
#include "platform/BoundedFiles.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/PrinterPort.h"
#include "platform/Regional.h"

#include <ctime>

TKorzina* Korzina = nullptr;

namespace {

const std::string TenBlanks(10, ' ');

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string JoinItem(const std::string& name, std::int32_t count, const std::string& format,
                     long double sum)
{
    return name + TenBlanks + IntToStr(count) + TenBlanks + format + TenBlanks + FloatToStr(sum);
}

// Money read back from Order.txt is held as a 32-bit float before any arithmetic.
float ToMoney(const std::string& text) { return static_cast<float>(StrToFloat(text)); }

} // namespace

TKorzina::TKorzina() = default;

void TKorzina::SetOption(const std::string& Key, const std::string& Value)
{
    if (Key == "flDir")
        FormatFolders = Value == "Dir";
    else if (Key == "Ticket")
        TicketName = Value;
}

void TKorzina::SetRoot(const std::string& Path)
{
    // The order root may be a file server's share: no operation on it may hang the screen.
    BoundFilesUnder(Path);
    if (!DirectoryExists(Path))
        CreateDir(Path);
    RootFolder = Path;
}

std::int32_t TKorzina::CreateClientFolder(std::int32_t Number)
{
    ClientNumber = 0;
    const std::string folder = RootFolder + "\\" + IntToStr(Number);
    if (DirectoryExists(folder) || !CreateDir(folder))
        return 0;
    ClientNumber = Number;
    OrderFolder = folder;
    LastAddedLine.clear();
    OpenOrderFile();
    return Number;
}

void TKorzina::OpenOrderFile()
{
    NextItemNumber = 1;
    if (FileExists(OrderFile())) {
        BasketLines = LoadTextLines(OrderFile());
        return;
    }
    BasketLines = {"0"};
    SaveBasket();
}

std::string TKorzina::AddItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price)
{
    Reload();
    const float total = ToMoney(Line(0));
    const long double sum = static_cast<long double>(Count) * Price;
    const std::string oldTotalLine = BasketLines[0];
    BasketLines[0] = FloatToStr(static_cast<float>(sum + total));
    const std::int32_t number = NextItemNumber;
    if (FormatFolders)
        CreateDir(OrderFolder + "\\" + Format);
    NextItemNumber = number + 1;
    const std::string name = ItemFileName(number, Count, Format, ExtractFileExt(Photo));
    BasketLines.push_back(JoinItem(name, Count, Format, sum));
    SaveBasket();
    LastAddedLine = BasketLines.back();
    TotalBeforeAdd = oldTotalLine;
    return OrderFolder + "\\" + name;
}

void TKorzina::WithdrawLastItem()
{
    if (LastAddedLine.empty())
        return;
    Reload();
    // Only the line just added is taken back; the basket changed since then keeps it.
    if (BasketLines.size() < 2 || BasketLines.back() != LastAddedLine)
        return;
    BasketLines.pop_back();
    BasketLines[0] = TotalBeforeAdd;
    SaveBasket();
    LastAddedLine.clear();
}

void TKorzina::ChangeItem(std::int32_t Count, const std::string& Format, float Price)
{
    if (Count == 0) {
        RemoveItem();
        return;
    }
    const std::string old = Field(CurrentItem(), 0);
    const std::string newName = ChangedItemName(old, Count, Format);
    const std::string oldFile = OrderFolder + "\\" + old;
    const std::string newFile = OrderFolder + "\\" + newName;
    const bool renamed = NativePath(oldFile) != NativePath(newFile) && RenameFile(oldFile, newFile);
    try {
        RewriteChangedItem(newName, Count, Format, Price);
    } catch (...) {
        // Order.txt still names the old file: give the photo its old name back.
        if (renamed)
            RenameFile(newFile, oldFile);
        throw;
    }
}

void TKorzina::RewriteChangedItem(const std::string& NewName, std::int32_t Count, const std::string& Format, float Price)
{
    const std::string line = CurrentItem();
    const float oldSum = ToMoney(Field(line, 3));
    Reload();
    const float total = ToMoney(Line(0));
    const long double sum = static_cast<long double>(Count) * Price;
    BasketLines[0] = FloatToStr(static_cast<long double>(total) - oldSum + sum);
    Line(CurrentIndex); // the index error, should the file have shrunk meanwhile
    BasketLines[static_cast<std::size_t>(CurrentIndex)] = JoinItem(NewName, Count, Format, sum);
    SaveBasket();
}

void TKorzina::RemoveItem()
{
    const std::string line = CurrentItem();
    const float oldSum = ToMoney(Field(line, 3));
    Reload();
    const float total = ToMoney(Line(0));
    Line(CurrentIndex); // the index error, should the file have shrunk meanwhile
    BasketLines[0] = FloatToStr(static_cast<long double>(total) - oldSum);
    BasketLines.erase(BasketLines.begin() + CurrentIndex);
    SaveBasket();
    // Only now that Order.txt no longer lists it may the photo go.
    DeleteFile(OrderFolder + "\\" + Field(line, 0));
}

std::string TKorzina::ItemPath(std::int32_t N)
{
    Reload();
    if (N > static_cast<std::int32_t>(BasketLines.size()) - 1)
        return "";
    const std::string& line = Line(N);
    CurrentIndex = N;
    return OrderFolder + "\\" + line;
}

std::string TKorzina::ItemField(const std::string& ItemPathText, std::int32_t N) const
{
    const std::string folder = ClientFolder();
    if (OrderFolder.empty() || ItemPathText.compare(0, folder.size(), folder) != 0)
        return Field(ItemPathText, N);
    const std::string line = ItemPathText.substr(folder.size());
    if (N != 0)
        return Field(line, N);
    const std::string name = Field(line, 0);
    return name.empty() ? "" : folder + name;
}

std::string TKorzina::CurrentItem()
{
    Reload();
    return Line(CurrentIndex);
}

std::int32_t TKorzina::ItemCount()
{
    Reload();
    return static_cast<std::int32_t>(BasketLines.size()) - 1;
}

float TKorzina::Total()
{
    if (!FileExists(OrderFile()))
        return 0;
    Reload();
    return ToMoney(Line(0));
}

std::string TKorzina::ClientFolder() const { return OrderFolder + "\\"; }

std::string TKorzina::ClientNumberText() const { return IntToStr(ClientNumber); }

std::string TKorzina::Field(const std::string& Line, std::int32_t N)
{
    std::size_t p = 0;
    for (std::int32_t field = 0;; ++field) {
        while (p < Line.size() && IsSeparator(Line[p]))
            ++p;
        if (p == Line.size() || N < 0)
            return "";
        std::size_t end = p;
        while (end < Line.size() && !IsSeparator(Line[end]))
            ++end;
        if (field == N)
            return Line.substr(p, end - p);
        p = end;
    }
}

std::string TKorzina::OrderFile() const { return OrderFolder + "\\Order.txt"; }

void TKorzina::Reload()
{
    BasketLines.clear();
    BasketLines = LoadTextLines(OrderFile());
}

void TKorzina::SaveBasket() { SaveTextLines(OrderFile(), BasketLines); }

const std::string& TKorzina::Line(std::int32_t Index) const
{
    if (Index < 0 || Index >= static_cast<std::int32_t>(BasketLines.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
    return BasketLines[static_cast<std::size_t>(Index)];
}

std::string TKorzina::ItemFileName(std::int32_t Number, std::int32_t Count, const std::string& Format,
                                   const std::string& Extension) const
{
    std::string name = IntToStr(Number) + "_" + IntToStr(Count) + "_" + Format + Extension;
    return FormatFolders ? Format + "\\" + name : name;
}

std::string TKorzina::ChangedItemName(const std::string& Old, std::int32_t Count, const std::string& Format)
{
    const std::size_t slash = Old.rfind('\\');
    std::string name = slash == std::string::npos ? Old : Old.substr(slash + 1);
    const std::size_t underscore = name.find('_');
    if (underscore != std::string::npos)
        name = name.substr(0, underscore + 1) + IntToStr(Count) + "_" + Format + ExtractFileExt(Old);
    if (!FormatFolders)
        return name;
    CreateDir(OrderFolder + "\\" + Format);
    return Format + "\\" + name;
}

void TKorzina::FinishOrder()
{
    Reload();
    BuildSummary();
    for (std::size_t i = 1; i < BasketLines.size(); ++i)
        AddToSummary(BasketLines[i]);
    for (auto& row : SummaryTable)
        if (!row.first.empty())
            row.first = "#" + row.first + "#";
    BasketLines.clear();
    BasketLines = LoadTextLines(GetCurrentDir() + TicketName);
    for (auto& line : BasketLines)
        ReplacePlaceholders(line);
    const std::string ticketFile = OrderFolder + TicketName;
    SaveTextLines(ticketFile, BasketLines);
    SendTicket(ticketFile);
    BasketLines.clear();
}

void TKorzina::BuildSummary()
{
    const std::time_t now = std::time(nullptr);
    SummaryTable = {};
    const char* preset[] = {"Summ", "Order", "Date", "Time", "Count", "10x15", "10x15Summ", "15x21",
                            "15x21Summ", "20x30", "20x30Summ", "25x38", "25x38Summ"};
    for (std::size_t r = 0; r < std::size(preset); ++r)
        SummaryTable[r] = {preset[r], "0"};
    SummaryTable[0].second = Line(0);
    SummaryTable[1].second = ClientNumberText();
    SummaryTable[2].second = DateToStr(now);
    SummaryTable[3].second = TimeToStr(now);
}

void TKorzina::AddToSummary(const std::string& Item)
{
    const std::string format = Field(Item, 2);
    const std::string copies = Field(Item, 1);
    const std::string sum = Field(Item, 3);
    auto addCopies = [&copies](std::string& value) { value = IntToStr(std::int64_t{StrToInt(value)} + StrToInt(copies)); };
    std::string& count = SummaryTable[4].second;
    for (std::size_t r = 0; r < SummaryTable.size(); ++r) {
        auto& row = SummaryTable[r];
        const bool hasSumRow = r + 1 < SummaryTable.size();
        if (row.first == format) {
            addCopies(count);
            addCopies(row.second);
            // A guard only: the last row never receives a key (see below).
            if (hasSumRow)
                SummaryTable[r + 1].second = FloatToStr(StrToFloat(SummaryTable[r + 1].second) + StrToFloat(sum));
            return;
        }
        if (row.first.empty()) {
            addCopies(count);
            // A format that finds only the last row free takes no row: its copies count in
            // "Count" alone, so no placeholder ever shows copies without its sum.
            if (hasSumRow) {
                row = {format, copies};
                SummaryTable[r + 1] = {format + "Summ", sum};
            }
            return;
        }
    }
}

void TKorzina::ReplacePlaceholders(std::string& TicketLine) const
{
    for (std::size_t p = 0; p < TicketLine.size(); ++p) {
        if (TicketLine[p] != '#')
            continue;
        for (const auto& [key, value] : SummaryTable)
            if (!key.empty() && TicketLine.compare(p, key.size(), key) == 0)
                TicketLine.replace(p, key.size(), value);
    }
}

void TKorzina::SendTicket(const std::string& TicketFile)
{
    const std::string port = TOrvanta::ReadParam("Orvanta", "PrinterPort", true);
    if (!port.empty()) {
        CopyFileToPort(TicketFile, port);
        return;
    }
    TPrinter printer;
    printer.SetPrinterIndex(0);
    printer.Refresh();
    printer.BeginDoc();
    for (std::size_t j = 0; j < BasketLines.size(); ++j)
        printer.TextOut(50, static_cast<std::int32_t>(30 * j), BasketLines[j]);
    printer.EndDoc();
}
