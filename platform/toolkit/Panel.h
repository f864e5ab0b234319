#pragma once
// A container with a background colour, an optional centred caption and a bevel.
#include "platform/toolkit/Controls.h"

#include <string>

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    // A 185 x 41 raised panel at (0, 0) on Parent.
    explicit TPanel(TWinControl* Parent);
    ~TPanel() override;

    // Background colour.
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Text centred on the panel.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Text);
    // The frame: none, lowered or raised.
    void SetBevelOuter(TBevelCut Value);

private:
    friend class PanelWidget;
    TColor FColor = clBtnFace;
    std::string FCaption;
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
};
