#pragma once
// The screens' skin: pictures from the folder of [Orvanta] Image, keyed by [Image], and
// texts from [Message], all read through the one settings lookup.
#include "platform/toolkit/Form.h"

#include <string>

class TSkin {
public:
    // The current directory followed directly by [Orvanta] Image.
    static std::string ImageDir();
    // The image directory followed directly by [Image] Key.
    static std::string PicturePath(const std::string& ImageDir, const std::string& Key);
    // Loads the picture of Key into Image; raises the loader's error.
    static void LoadPicture(TImage& Image, const std::string& ImageDir, const std::string& Key);
    // [Message] Key.
    static std::string Text(const std::string& Key);
    // Puts [Message] Key into Label's caption.
    static void SetText(TLabel& Label, const std::string& Key);
    // Gives Label its face, character height in pixels and colour.
    static void SetFont(TLabel& Label, const std::string& Face, int Height, TColor Color);
    // Places a control at its design position.
    static void Place(TControl& Control, int Left, int Top);
    static void Place(TControl& Control, int Left, int Top, int Width, int Height);
    // Places a label at its design position with its face, character height and colour.
    static void PlaceLabel(TLabel& Label, int Left, int Top, const std::string& Face, int Height, TColor Color);
};
