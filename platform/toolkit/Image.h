#pragma once
// A picture box: draws its picture at its own size from the top-left corner, cut at the
// edge, or shrunk to fit (Proportional), or centred (Center), with the picture's
// transparent colour letting the parent show through (Transparent).
#include "platform/toolkit/Controls.h"
#include "platform/pictures/Picture.h"

#include <cstdint>
#include <functional>
#include <string>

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
    // Loads a stranger's picture as TPicture::LoadFromMedium does and decodes it for this box
    // in the same go, decoding while the file is still being read: Place is called with the
    // picture's size as drawn as soon as the decoder knows it, to lay the box out, and the
    // picture is decoded at the size the box then draws it. Raises as LoadFromMedium and
    // DecodePicture, and what Place raised; the picture is unchanged then.
    void LoadFromMedium(const std::string& Root, const std::string& FileName,
                        const std::function<void(std::int64_t Width, std::int64_t Height)>& Place);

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
