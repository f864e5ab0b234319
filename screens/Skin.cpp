#include "screens/Skin.h"

#include "core/ReadParam.h"
#include "platform/files/Paths.h"

std::string TSkin::ImageDir() { return GetCurrentDir() + ReadParam("Orvanta", "Image", false); }

std::string TSkin::PicturePath(const std::string& ImageDir, const std::string& Key)
{
    return ImageDir + ReadParam("Image", Key, false);
}

void TSkin::LoadPicture(TImage& Image, const std::string& ImageDir, const std::string& Key)
{
    Image.Picture().LoadFromFile(PicturePath(ImageDir, Key));
}

std::string TSkin::Text(const std::string& Key) { return ReadParam("Message", Key, false); }

void TSkin::SetText(TLabel& Label, const std::string& Key) { Label.SetCaption(Text(Key)); }

void TSkin::SetFont(TLabel& Label, const std::string& Face, int Height, TColor Color)
{
    Label.SetFont(TFont{Face, Height, Color});
}

void TSkin::Place(TControl& Control, int Left, int Top) { Control.SetBounds(Left, Top, Control.Width(), Control.Height()); }

void TSkin::Place(TControl& Control, int Left, int Top, int Width, int Height)
{
    Control.SetBounds(Left, Top, Width, Height);
}

void TSkin::PlaceLabel(TLabel& Label, int Left, int Top, const std::string& Face, int Height, TColor Color)
{
    SetFont(Label, Face, Height, Color);
    Place(Label, Left, Top);
}
