#include "order/Korzina.h"

#include "core/PrintFormats.h"
#include "core/ReadParam.h"
#include "platform/files/BoundedFiles.h"
#include "platform/text/Convert.h"
#include "platform/system/Errors.h"
#include "platform/files/Files.h"
#include "platform/system/Journal.h"
#include "platform/files/Paths.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterPort.h"
#include "platform/text/Regional.h"
#include "platform/files/SharedFiles.h"
#include "platform/text/Text.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <ctime>
#include <string_view>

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

// A part of an item file name that names the same file in Order.txt and on disk: no code up
// to 32 (they separate the fields), only characters code page 1251 holds, no path separator
// and none of the characters a Windows file server refuses in a name.
bool IsPortableNamePart(const std::string& part)
{
    for (const char c : part)
        if (IsSeparator(c) || c == '\x7F' || std::strchr("\\/:*?\"<>|", c))
            return false;
    return Cp1251ToUtf8(Utf8ToCp1251(part)) == part;
}

// The source photo's extension when it can stand in an item name. Otherwise the last three
// characters, by which the catalogue took the file for a photo, when they can; else none.
std::string ItemExtension(const std::string& photo)
{
    const std::string name = ExtractFileName(photo);
    const std::string extension = ExtractFileExt(name);
    if (extension.empty() || IsPortableNamePart(extension))
        return extension;
    const std::string tail = LastChars(name, 3);
    return tail.find('.') == std::string::npos && IsPortableNamePart(tail) ? "." + tail : "";
}

// The format becomes part of the item's file name and a field of its line.
void RequirePrintFormat(const std::string& format)
{
    if (format.empty() || !IsPortableNamePart(format))
        throw EConvertError("'" + format + "' is not a valid print format");
}

// The photos an operation may leave named by no line if the process stops half-way, on
// record until it has left them as it means to; a record left behind is settled at the next
// start (TKorzina::SweepTemporaries). Kept when a clean-up could not be done.
class TPending {
public:
    TPending(const std::string& orderFile, std::vector<std::string> names)
        : Record(RecordPendingNames(orderFile, names))
    {
    }
    ~TPending()
    {
        if (!Kept)
            DropPendingNames(Record);
    }
    TPending(const TPending&) = delete;
    TPending& operator=(const TPending&) = delete;
    // Deletes a photo the order no longer names; when that fails, the record stays for the next start.
    void Delete(const std::string& file)
    {
        if (!DeleteFile(file) && errno != ENOENT)
            Kept = true;
    }

private:
    std::string Record;
    bool Kept = false;
};

// A value that holds placeholders is scanned again, as the ticket's rule says; one that
// comes back this deep holds its own placeholder and would grow the line without end.
constexpr int MaxValueDepth = 1000;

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
    if (DirectoryExists(folder))
        return 0;
    std::string reason;
    if (!CreateDir(folder, reason)) {
        // A root that is missing because it could not be made itself (read-only, say) is
        // the true reason, not the missing folder's.
        std::string rootReason;
        if (errno == ENOENT && !DirectoryExists(RootFolder) && !CreateDir(RootFolder, rootReason) && rootReason != reason)
            reason = "the order root \"" + NativePath(RootFolder) + "\" cannot be created: " + rootReason;
        // The customer hears that the number is taken; the operator learns why it was refused.
        WriteJournalError("Client number " + IntToStr(Number) + " refused: cannot create the folder \"" +
                          NativePath(folder) + "\": " + reason);
        return 0;
    }
    const std::string previousFolder = OrderFolder;
    ClientNumber = Number;
    OrderFolder = folder;
    try {
        OpenOrderFile();
    } catch (...) {
        // A folder without its Order.txt would tell this customer later that the number is taken.
        ClientNumber = 0;
        OrderFolder = previousFolder;
        RemoveDir(folder);
        throw;
    }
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
    const std::string name = AppendItem(Photo, Count, Format, Price);
    SaveBasket();
    return OrderFolder + "\\" + name;
}

std::string TKorzina::AddItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price,
                              const TStoreCopy& StoreCopy)
{
    const std::string name = AppendItem(Photo, Count, Format, Price);
    const std::string copy = OrderFolder + "\\" + name;
    TPending pending(OrderFile(), {name});
    try {
        StoreCopy(copy);
        SaveBasket();
    } catch (...) {
        // No line names the copy: it would only be left over.
        pending.Delete(copy);
        throw;
    }
    return copy;
}

std::string TKorzina::AppendItem(const std::string& Photo, std::int32_t Count, const std::string& Format, float Price)
{
    RequirePrintFormat(Format);
    Reload();
    const float total = ToMoney(Line(0));
    const long double sum = static_cast<long double>(Count) * Price;
    BasketLines[0] = FloatToStr(static_cast<float>(sum + total));
    const std::int32_t number = NextItemNumber;
    if (FormatFolders)
        MakeFormatFolder(Format);
    NextItemNumber = number + 1;
    const std::string name = ItemFileName(number, Count, Format, ItemExtension(Photo));
    BasketLines.push_back(JoinItem(name, Count, Format, sum));
    return name;
}

void TKorzina::ChangeItem(std::int32_t Count, const std::string& Format, float Price)
{
    if (Count == 0) {
        RemoveItem();
        return;
    }
    RequirePrintFormat(Format);
    const std::string old = Field(CurrentItem(), 0);
    const std::string newName = ChangedItemName(old, Count, Format);
    const std::string oldFile = OrderFolder + "\\" + old;
    const std::string newFile = OrderFolder + "\\" + newName;
    if (NativePath(oldFile) == NativePath(newFile)) {
        RewriteChangedItem(newName, Count, Format, Price);
        return;
    }
    // The photo gets its new name beside the old one, and loses the old one only once
    // Order.txt names the new: whenever the process stops, the line's photo is there, and
    // the next start takes away the name the line does not give.
    TPending pending(OrderFile(), {old, newName});
    // A photo that is missing already does not stop the change.
    const bool renamed = DuplicateFile(oldFile, newFile);
    // Names that differ only in case are one file on a server that ignores case: it stays.
    const bool twoNames = renamed && !NameOneFile(oldFile, newFile);
    try {
        RewriteChangedItem(newName, Count, Format, Price);
    } catch (...) {
        // Order.txt still names the old file.
        if (twoNames)
            pending.Delete(newFile);
        throw;
    }
    if (twoNames)
        pending.Delete(oldFile);
}

void TKorzina::RewriteChangedItem(const std::string& NewName, std::int32_t Count, const std::string& Format, float Price)
{
    const std::string line = CurrentItem();
    const float oldSum = ToMoney(Field(line, 3));
    Reload();
    const float total = ToMoney(Line(0));
    const long double sum = static_cast<long double>(Count) * Price;
    BasketLines[0] = FloatToStr(static_cast<long double>(total) - oldSum + sum);
    // The file may have shrunk since the line was chosen.
    CheckLineIndex(CurrentIndex);
    BasketLines[static_cast<std::size_t>(CurrentIndex)] = JoinItem(NewName, Count, Format, sum);
    SaveBasket();
}

void TKorzina::RemoveItem()
{
    const std::string line = CurrentItem();
    const float oldSum = ToMoney(Field(line, 3));
    Reload();
    const float total = ToMoney(Line(0));
    // The file may have shrunk since the line was chosen.
    CheckLineIndex(CurrentIndex);
    BasketLines[0] = FloatToStr(static_cast<long double>(total) - oldSum);
    BasketLines.erase(BasketLines.begin() + CurrentIndex);
    // Prices a 32-bit float cannot hold leave a residue; a basket without items owes nothing.
    if (BasketLines.size() == 1)
        BasketLines[0] = "0";
    TPending pending(OrderFile(), {Field(line, 0)});
    SaveBasket();
    // Only now that Order.txt no longer lists it may the photo go.
    pending.Delete(OrderFolder + "\\" + Field(line, 0));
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

void TKorzina::CheckLineIndex(std::int32_t Index) const
{
    if (Index < 0 || Index >= static_cast<std::int32_t>(BasketLines.size()))
        throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

const std::string& TKorzina::Line(std::int32_t Index) const
{
    CheckLineIndex(Index);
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
    MakeFormatFolder(Format);
    return Format + "\\" + name;
}

void TKorzina::FinishOrder()
{
    Reload();
    BuildSummary();
    for (std::size_t i = 1; i < BasketLines.size(); ++i)
        AddToSummary(BasketLines[i]);
    ShowSumsAsMoney();
    for (auto& row : SummaryTable)
        if (!row.first.empty())
            row.first = "#" + row.first + "#";
    BasketLines.clear();
    BasketLines = LoadTextLines(GetCurrentDir() + TicketName);
    for (auto& line : BasketLines)
        line = FilledLine(line);
    const std::string ticketFile = OrderFolder + TicketName;
    SaveTextLines(ticketFile, BasketLines);
    SendTicket(ticketFile);
    BasketLines.clear();
}

void TKorzina::BuildSummary()
{
    const std::time_t now = std::time(nullptr);
    SummaryTable = {};
    std::size_t r = 0;
    for (const char* key : {"Summ", "Order", "Date", "Time", "Count"})
        SummaryTable[r++] = {key, "0"};
    for (const std::string_view format : PrintFormats) {
        SummaryTable[r++] = {std::string(format), "0"};
        SummaryTable[r++] = {std::string(format) + "Summ", "0"};
    }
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

void TKorzina::ShowSumsAsMoney()
{
    // The total goes through the same 32-bit float the screens show, so the ticket and the
    // end screen print the same amount.
    auto& total = SummaryTable[0].second;
    try {
        total = MoneyToStr(ToMoney(total));
    } catch (const EConvertError&) {
        // A total that is no number is copied as it stands, as it always was: the ticket
        // still goes out and the staff see what Order.txt holds.
    }
    for (std::size_t r = 5; r < SummaryTable.size(); ++r) {
        auto& [key, value] = SummaryTable[r];
        if (key.size() > 4 && key.ends_with("Summ"))
            value = MoneyToStr(StrToFloat(value));
    }
}

std::string TKorzina::FilledLine(const std::string& TicketLine) const
{
    // The scan walks the changed text, inserted values included. That text is kept as what
    // is written already plus the rest still to scan: a stack of pieces, the last value
    // inserted on top of what remained under it. Every character is looked at once.
    struct Piece {
        std::string_view Text;
        int Depth; // how many values deep it lies
    };
    std::vector<Piece> rest{{TicketLine, 0}};
    std::string filled;
    filled.reserve(TicketLine.size());
    auto dropEmpty = [&rest] {
        while (!rest.empty() && rest.back().Text.empty())
            rest.pop_back();
    };
    auto startsWith = [&rest](const std::string& key) {
        std::size_t matched = 0;
        for (auto piece = rest.rbegin(); piece != rest.rend() && matched < key.size(); ++piece) {
            const std::size_t n = std::min(piece->Text.size(), key.size() - matched);
            if (piece->Text.substr(0, n) != std::string_view(key).substr(matched, n))
                return false;
            matched += n;
        }
        return matched == key.size();
    };
    auto consume = [&rest](std::size_t n) {
        while (n > 0) {
            Piece& top = rest.back();
            const std::size_t taken = std::min(n, top.Text.size());
            top.Text.remove_prefix(taken);
            n -= taken;
            if (top.Text.empty())
                rest.pop_back();
        }
    };
    for (dropEmpty(); !rest.empty(); dropEmpty()) {
        Piece& top = rest.back();
        if (top.Text.front() != '#') {
            // No placeholder starts here: copy up to the next "#" at once.
            const std::size_t run = std::min(top.Text.find('#'), top.Text.size());
            filled.append(top.Text.substr(0, run));
            top.Text.remove_prefix(run);
            continue;
        }
        for (const auto& [key, value] : SummaryTable) {
            dropEmpty();
            if (key.empty() || rest.empty() || !startsWith(key))
                continue;
            const int depth = rest.back().Depth + 1;
            if (depth > MaxValueDepth)
                throw Exception("The ticket cannot be filled: the value of " + key + " holds placeholders without end");
            consume(key.size());
            rest.push_back({value, depth});
        }
        dropEmpty();
        if (rest.empty())
            break;
        filled += rest.back().Text.front();
        rest.back().Text.remove_prefix(1);
    }
    return filled;
}

void TKorzina::MakeFormatFolder(const std::string& Format)
{
    const std::string folder = OrderFolder + "\\" + Format;
    std::string reason;
    // It usually exists already; when it does not and cannot be made, the copy could not be
    // written either, and the folder's own reason is the true one (a read-only root, say).
    if (!CreateDir(folder, reason) && !DirectoryExists(folder))
        throw EFCreateError("Cannot create folder \"" + NativePath(folder) + "\". " + reason);
}

void TKorzina::SweepTemporaries(const std::string& Root) const
{
    // A share that does not answer at start-up delays the sweep to the next start, not the kiosk.
    BoundFilesUnder(Root);
    try {
        SweepStaleTemporaries(Root, 2, SettlePending);
    } catch (const std::exception& e) {
        WriteJournal(std::string("Temporary files not swept: ") + e.what());
    }
}

bool TKorzina::SettlePending(const std::string& Folder, const std::vector<std::string>& Names)
{
    // The order file as the stopped process left it decides which of the names stay.
    std::vector<std::string> lines;
    try {
        lines = LoadTextLines(Folder + "/Order.txt");
    } catch (const std::exception& e) {
        WriteJournal("The order folder \"" + Folder + "\" is left for the next start: " + e.what());
        return false;
    }
    std::set<std::string> named;
    for (std::size_t i = 1; i < lines.size(); ++i)
        named.insert(NativePath(Field(lines[i], 0)));
    auto isNamed = [&named](const std::string& name) { return named.count(NativePath(name)) > 0; };
    bool settled = true;
    for (const std::string& name : Names) {
        if (name.empty() || isNamed(name))
            continue;
        const std::string file = Folder + "/" + name;
        // On a server that ignores case a named name may be this very file.
        bool sameAsNamed = false;
        for (const std::string& other : Names)
            sameAsNamed = sameAsNamed || (isNamed(other) && FileExists(file) && FileExists(Folder + "/" + other) &&
                                          NameOneFile(file, Folder + "/" + other));
        if (!sameAsNamed && !DeleteFile(file) && errno != ENOENT)
            settled = false;
    }
    return settled;
}

void TKorzina::SendTicket(const std::string& TicketFile)
{
    const std::string port = ReadParam("Orvanta", "PrinterPort", true);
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
