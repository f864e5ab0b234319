#pragma once
// A QR code with a few lines of text under it, on a white card that stacks above the views
// of its form (the start page's web view).
#include "platform/toolkit/Controls.h"

#include <string>
#include <vector>

class TQrCode : public TControl {
public:
    // A hidden, empty card at (0, 0) on Parent.
    explicit TQrCode(TWinControl* Parent);
    ~TQrCode() override;

    // Encodes Text (UTF-8) as the code; raises Exception when it cannot be encoded.
    void SetText(const std::string& Text);
    const std::string& Text() const { return FText; }
    // The lines printed under the code.
    void SetLines(const std::vector<std::string>& Lines);
    const std::vector<std::string>& Lines() const { return FLines; }
    // Places the card: the code's left top corner and side in design pixels; the card grows
    // by a margin and the lines' height.
    void Place(int Left, int Top, int Side);

    // The code's modules, row by row (true is dark), and their count on a side.
    const std::vector<bool>& Modules() const { return FModules; }
    int ModuleCount() const { return FCount; }

private:
    std::string FText;
    std::vector<std::string> FLines;
    std::vector<bool> FModules;
    int FCount = 0;
    int FSide = 0;
};
