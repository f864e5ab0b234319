#pragma once
// A one-line text that sizes itself to its caption.
#include "platform/toolkit/Controls.h"

#include <string>

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11; // character height in pixels
    TColor Color = clWindowText;
};

class TLabel : public TControl {
public:
    // An empty, transparent label at (0, 0) on Parent.
    explicit TLabel(TWinControl* Parent);
    ~TLabel() override;

    // The text shown (UTF-8).
    const std::string& Caption() const { return FCaption; }
    // Shows Text (UTF-8) and resizes the label to it.
    void SetCaption(const std::string& Text);

    // Face, character height and colour of the text.
    const TFont& Font() const { return FFont; }
    // Takes face, character height and colour, and resizes the label.
    void SetFont(const TFont& Value);
    // Changes only the text colour.
    void SetFontColor(TColor Value);

    // The background; setting a colour makes the label opaque.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // True (the default): no background is painted.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

protected:
    void PlaceWidget() override;

private:
    void Changed();

    std::string FCaption;
    TFont FFont;
    TColor FColor = clWhite;
    bool FTransparent = true;
};
