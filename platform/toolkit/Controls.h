#pragma once
// The base of every control on a form: bounds, visibility, input and painting.
// The toolkit widget behind a control stays opaque here; only platform/qt sees it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TWinControl;

// A colour as 0xRRGGBB.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x800000;
inline constexpr TColor clRed = 0xFF0000;
inline constexpr TColor clBlue = 0x0000FF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clBtnHighlight = 0xFFFFFF;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlign { alNone, alBottom, alClient };

using TNotifyEvent = std::function<void()>;
// Button and position of a press or release, in the coordinates of the control that reports it.
using TMouseEvent = std::function<void(TMouseButton Button, int X, int Y)>;

class TControl {
public:
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Position in the parent's coordinates and size, in design pixels (the screen shows them
    // scaled).
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int Value);
    void SetTop(int Value);
    void SetWidth(int Value);
    void SetHeight(int Value);
    // Sets position and size at once.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // Whether the control is shown (its own flag; a hidden parent hides it too).
    bool Visible() const;
    // Shows or hides the control.
    virtual void SetVisible(bool Value);
    // Same as SetVisible(true) / SetVisible(false).
    virtual void Show();
    virtual void Hide();

    // A disabled control takes no input; presses over it reach its parent.
    bool Enabled() const;
    void SetEnabled(bool Value);

    // alBottom keeps the control on the parent's bottom edge at full width; alClient fills it.
    TAlign Align() const;
    void SetAlign(TAlign Value);

    // Paints the control at once, without waiting for the message loop.
    void Repaint();
    // The container the control lies on; nullptr for a form.
    TWinControl* Parent() const { return FParent; }
    // The toolkit widget, for platform/qt only.
    QWidget* Widget() const;
    // Puts the control and everything on it at the screen's current scale (platform/qt).
    void Rescale();

    // Free for the screens' own use; each screen reads it through an accessor named for its meaning.
    std::int32_t Tag = 0;

protected:
    // Takes ownership of Widget; a windowed control stacks above the graphic ones of its parent.
    TControl(TWinControl* AParent, QWidget* AWidget, bool Windowed);
    // Gives the widget the screen rectangle of the design bounds.
    virtual void PlaceWidget();

private:
    friend class TWinControl;
    struct Impl;
    std::unique_ptr<Impl> d;
    TWinControl* FParent;
    TAlign FAlign = TAlign::alNone;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    ~TWinControl() override;
    // Lays out the aligned children for the current size.
    void Realign();
    // The children in creation order.
    const std::vector<TControl*>& Controls() const { return FControls; }

protected:
    TWinControl(TWinControl* AParent, QWidget* AWidget);

private:
    friend class TControl;
    std::vector<TControl*> FControls;
};
