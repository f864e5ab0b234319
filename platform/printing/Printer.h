#pragma once
// The system's printers (CUPS queues on Linux), driven the way the ticket is printed:
// choose a printer by index, begin a document, draw texts at points, end the document.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The names of the printers in the system's order.
    static std::vector<std::string> Printers();
    // Chooses printer Index of Printers(); EPrinter when there is no such printer.
    void SetPrinterIndex(std::int32_t Index);
    // Reads the printer list again, keeping the chosen printer.
    void Refresh();
    // Starts a one-page document on the chosen printer.
    void BeginDoc();
    // Draws Text (UTF-8) with its left edge at X and its top at Y, in device units.
    void TextOut(std::int32_t X, std::int32_t Y, const std::string& Text);
    // Ends the document and hands it to the spooler; EPrinter when the spooler does not take it
    // (a queue that does not accept jobs, a scheduler that cannot be reached). A stopped queue
    // that accepts jobs holds the ticket until it is resumed; the journal says so.
    void EndDoc();

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
