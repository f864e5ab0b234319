#include "screens/Edit.h"

#include "app/Orvanta.h"
#include "core/PrintFormats.h"
#include "core/ReadParam.h"
#include "core/SkinPictures.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/text/Convert.h"
#include "platform/system/Errors.h"
#include "platform/toolkit/PaintTrace.h"
#include "platform/files/Paths.h"
#include "screens/Keypad.h"
#include "screens/Skin.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

TForm2* Form2 = nullptr;

namespace {

// The photo box's side, which the placement formulas assume whatever the panel's size.
constexpr std::int64_t PhotoBoxSize = 600;
constexpr int MaxScreenCoordinate = 32767;
constexpr std::size_t MaxCountDigits = 3;

} // namespace

TForm2::TForm2() : TForm(1024, 753)
{
    SetColor(clBtnHighlight);
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnDeactivate = [this] { FormDeactivate(); };

    TSkin::Place(Panel1, 8, 8, 600, 400);
    Panel1.SetCaption("Foto");
    TSkin::Place(Image1, 0, 0, 600, 600);
    Image1.SetProportional(true);
    TSkin::Place(Image8, 688, 0, 257, 105);
    Image8.SetTransparent(true);
    TSkin::PlaceLabel(Label4, 736, 56, "Arial", 24, clBlack);
    Label4.SetCaption("0");
    TSkin::Place(Image2, 696, 104, 257, 337);
    Image2.SetProportional(true);
    Image2.SetTransparent(true);
    Image2.OnMouseDown = [this](TMouseButton b, int x, int y) { Image2MouseDown(b, x, y); };
    TSkin::Place(Panel2, 864, 352, 65, 65);
    Panel2.SetColor(clWhite);
    Panel2.SetBevelOuter(TBevelCut::bvNone);
    TSkin::Place(Image10, 688, 440, 257, 113);
    TSkin::PlaceLabel(Label1, 792, 456, "Arial", 21, clWindowText);
    TSkin::PlaceLabel(Label3, 792, 488, "Arial", 21, clWindowText);
    TSkin::Place(Image9, 688, 536, 257, 113);
    Image9.SetTransparent(true);
    TSkin::PlaceLabel(Label7, 792, 552, "Arial", 21, clWindowText);
    TSkin::PlaceLabel(Label8, 792, 584, "Arial", 21, clWindowText);
    TSkin::Place(Image14, 472, 408, 161, 89);
    Image14.OnClick = [this] { Image14Click(); };
    TSkin::Place(Image15, 424, 432, 49, 49);
    TSkin::Place(Image3, 472, 488, 161, 89);
    Image3.OnClick = [this] { Image3Click(); };
    TSkin::Place(Image13, 424, 512, 49, 49);
    TSkin::Place(Image6, 472, 568, 161, 89);
    Image6.OnClick = [this] { Image6Click(); };
    TSkin::Place(Image12, 424, 592, 49, 49);
    TSkin::Place(Image7, 472, 648, 161, 89);
    Image7.OnClick = [this] { Image7Click(); };
    TSkin::Place(Image11, 424, 672, 49, 49);
    TSkin::Place(Image4, 640, 648, 201, 89);
    Image4.OnClick = [this] { Image4Click(); };
    TSkin::Place(Image5, 856, 656, 161, 89);
    Image5.OnClick = [this] { Image5Click(); };
    TSkin::PlaceLabel(Label5, 24, 616, "Arial", 19, clMaroon);
    TSkin::PlaceLabel(Label6, 24, 664, "Arial", 19, clMaroon);
    TSkin::PlaceLabel(Label2, 24, 712, "Arial", 19, clMaroon);
    Label2.SetCaption(" ");
    Timer1.SetEnabled(false);
    Timer1.SetInterval(200);
    Timer1.OnTimer = [this] { Timer1Timer(); };

    PrintFormat.clear();
    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image2, dir, SkinPicture::NumKey);
    TSkin::LoadPicture(Image4, dir, SkinPicture::InAlbum);
    TSkin::LoadPicture(Image5, dir, SkinPicture::Cancel);
    TSkin::LoadPicture(Image8, dir, SkinPicture::TabCount);
    TSkin::LoadPicture(Image9, dir, SkinPicture::TabFormat);
    TSkin::LoadPicture(Image10, dir, SkinPicture::TabSumm);
    TSkin::SetText(Label5, "Edit1");
    TSkin::SetText(Label6, "Edit2");
    TSkin::SetText(Label2, "Edit3");
    PrintFormat = ReadParam("Orvanta", "PriceDef", false);

    // A button for each listed format wears the format's picture; the others are hidden.
    const std::vector<std::string> formats = ReadParamList("Orvanta", "Format", PrintFormats.size());
    const std::array<TImage*, PrintFormats.size()> buttons{&Image7, &Image6, &Image3, &Image14};
    for (std::size_t k = 0; k < buttons.size(); ++k) {
        if (k >= formats.size()) {
            buttons[k]->Hide();
            Marks[k]->Hide();
        } else {
            TSkin::LoadPicture(*buttons[k], dir, formats[k]);
        }
    }
    Show();
}

void TForm2::Open(const std::string& FileName)
{
    const int fotoSize = StrToInt(ReadParam("Edit", "FotoSize", false));
    // No window system places a panel beyond 16-bit coordinates; refusing larger sizes also
    // keeps the panel formulas inside integers.
    if (fotoSize < -MaxScreenCoordinate || fotoSize > MaxScreenCoordinate)
        throw Exception("[Edit] FotoSize " + IntToStr(fotoSize) + " does not fit on any screen");
    try {
        PlacePhoto(FileName, fotoSize);
        TracePainted("editor");
    } catch (const std::exception&) {
        // A photo that cannot be shown is not offered; the screen below is seen again.
        Hide();
    }
    Timer1.SetEnabled(true);
}

void TForm2::PlacePhoto(const std::string& FileName, int FotoSize)
{
    // The photo is laid out as soon as its size is known and decoded at the size it is then
    // drawn; a photo whose pixels do not decode at that size raises, so no empty box is
    // offered for ordering.
    Image1.LoadFromMedium(Disk->MediumRoot(), FileName, [&](std::int64_t w, std::int64_t h) {
        if (w <= 0 || h <= 0)
            throw EInvalidGraphic("The picture \"" + NativePath(FileName) + "\" has no pixels");
        // The photo box is 600 px square; the long side is drawn at 600 and the short side centred.
        if (w < h) {
            Panel1.SetBounds(Panel1.Left(), Panel1.Top(), (2 * FotoSize) / 3, FotoSize);
            const std::int64_t drawn = (w * PhotoBoxSize) / h;
            Image1.SetBounds(static_cast<int>((Panel1.Width() - drawn + 1) / 2), 0, Image1.Width(), Image1.Height());
        } else {
            Panel1.SetBounds(Panel1.Left(), Panel1.Top(), FotoSize, (2 * FotoSize) / 3);
            const std::int64_t drawn = (h * PhotoBoxSize) / w;
            Image1.SetBounds(0, static_cast<int>((Panel1.Height() - drawn + 1) / 2), Image1.Width(), Image1.Height());
        }
    });
}

void TForm2::Image2MouseDown(TMouseButton, int X, int Y)
{
    // A keypad picture too small to hold its keys takes no presses in the editor.
    if (Image2.Width() < 3 || Image2.Height() < 4)
        return;
    const int key = TKeypad::KeyAt(X, Y, Image2.Width(), Image2.Height());
    if (key == TKeypad::Clear) {
        Label4.SetCaption("0");
        return;
    }
    // The editor's bottom-right key is blank: its confirm is the basket button.
    if (key == TKeypad::Confirm)
        return;
    // Unlike the client number, the count is cut to its digits by the refresh, not here.
    const std::string count = Label4.Caption();
    Label4.SetCaption(count == "0" ? IntToStr(key) : count + IntToStr(key));
}

void TForm2::Image7Click() { PrintFormat = PrintFormats[0]; }
void TForm2::Image6Click() { PrintFormat = PrintFormats[1]; }
void TForm2::Image3Click() { PrintFormat = PrintFormats[2]; }
void TForm2::Image14Click() { PrintFormat = PrintFormats[3]; }

void TForm2::Image4Click()
{
    // Digits typed since the last refresh have not been cut yet.
    CutCount();
    const std::int32_t count = StrToInt(Label4.Caption());
    if (EditingBasketItem()) {
        ChangeBasketItem(count);
    } else {
        if (count == 0)
            return;
        AddPhotoToBasket(count);
    }
    Label4.SetCaption("0");
    Hide();
}

void TForm2::ChangeBasketItem(std::int32_t Count)
{
    Korzina->ChangeItem(Count, PrintFormat, FormatPrice(PrintFormat));
}

void TForm2::AddPhotoToBasket(std::int32_t Count)
{
    // The basket line is saved only once the copy is whole in the order folder, so the
    // basket never lists a photo that is not there, even across a power cut.
    Orvanta->AddToBasket(Count, PrintFormat, [this](const std::string& copy) { SaveCopy(copy); });
}

void TForm2::SaveCopy(const std::string& Copy)
{
    if (Orvanta->CopiesAsJpeg(Image1.Picture().FileName()))
        Image1.Picture().SaveAsJpeg(Copy);
    else
        Image1.Picture().SaveToFile(Copy);
}

void TForm2::Image5Click() { Hide(); }

void TForm2::Timer1Timer()
{
    // Left enabled on a hidden editor (a photo that would not open), the refresh would go on
    // reading the order and the skin after the visit, and its lookups would hold the start
    // page's rotation at its first page.
    if (!Visible()) {
        Timer1.SetEnabled(false);
        return;
    }
    const std::string dir = TSkin::ImageDir();
    const std::int32_t count = StrToInt(Label4.Caption());
    RefreshConfirmFace(dir, count);
    // An order root that does not answer leaves the sum as it was; the rest of the screen,
    // which needs no order root, still follows the customer's presses.
    std::exception_ptr sumFailure;
    try {
        Label3.SetCaption(MoneyToStr(Orvanta->BasketTotal()));
    } catch (...) {
        sumFailure = std::current_exception();
    }
    Label7.SetCaption(PrintFormat);
    Label8.SetCaption(ReadParam("Orvanta", "Price" + PrintFormat, false));
    Label1.SetCaption(Korzina->ClientNumberText());
    CutCount();
    RefreshIndicators(dir);
    if (sumFailure)
        std::rethrow_exception(sumFailure);
    Faces.RaiseFirstFailure();
}

void TForm2::CutCount()
{
    if (Label4.Caption().size() > MaxCountDigits)
        Label4.SetCaption(Label4.Caption().substr(0, MaxCountDigits));
}

void TForm2::RefreshConfirmFace(const std::string& ImageDir, std::int32_t Count)
{
    // The face flag changes only once its picture is in, so a missing file is tried again.
    if (EditingBasketItem() && Count == 0 && !DeleteFaceShown() && Faces.Load(Image4, ImageDir, SkinPicture::Delete))
        SetDeleteFaceShown(true);
    if (Count != 0 && DeleteFaceShown() && Faces.Load(Image4, ImageDir, SkinPicture::InAlbum))
        SetDeleteFaceShown(false);
    Image4.SetVisible(EditingBasketItem() || Count != 0);
}

void TForm2::RefreshIndicators(const std::string& ImageDir)
{
    if (std::find(PrintFormats.begin(), PrintFormats.end(), PrintFormat) == PrintFormats.end())
        return;
    for (std::size_t k = 0; k < PrintFormats.size(); ++k)
        Faces.Load(*Marks[k], ImageDir, PrintFormat == PrintFormats[k] ? SkinPicture::CheckYes : SkinPicture::CheckNo);
}

void TForm2::FormShow()
{
    Image4.Hide();
    Label4.SetCaption("0");
}

void TForm2::FormHide()
{
    Timer1.SetEnabled(false);
    // The photo's bytes and pixels go with the editor rather than when the next photo opens,
    // where the customer would wait for them to be freed.
    Image1.Picture().Clear();
}

void TForm2::FormDeactivate() { Timer1.SetEnabled(false); }
