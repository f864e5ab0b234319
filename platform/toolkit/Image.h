#pragma once
// A picture box: draws its picture at its own size from the top-left corner, cut at the
// edge, or shrunk to fit (Proportional), or centred (Center), with the picture's
// transparent colour letting the parent show through (Transparent).
#include "platform/toolkit/Controls.h"
#include "platform/pictures/Picture.h"

class TImage : public TControl {
public:
    // A 105 x 105 box at (0, 0) on Parent, enabled and shown.
    explicit TImage(TWinControl* Parent);
    ~TImage() override;

    // The picture shown; loading into it repaints the box.
    TPicture& Picture() { return FPicture; }
    const TPicture& Picture() const { return FPicture; }

    // Shrinks a larger picture to fit, keeping its aspect; never enlarges.
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value);
    // Puts the picture in the middle of the box.
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    // Lets the parent show through the picture's transparent colour or alpha.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

    // Decodes the picture now, at the size the box draws it, as a paint would; raises
    // EInvalidGraphic when it does not decode (or there is none).
    void DecodePicture();

    // In box coordinates. A disabled box reports nothing and lets presses reach its parent.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // A left press and release on the box.
    TNotifyEvent OnClick;

private:
    void PictureChanged();

    TPicture FPicture;
    bool FProportional = false;
    bool FCenter = false;
    bool FTransparent = false;
};
