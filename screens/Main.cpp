#include "screens/Main.h"

#include "app/Orvanta.h"
#include "core/SkinPictures.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/text/Convert.h"
#include "platform/toolkit/PaintTrace.h"
#include "platform/files/Paths.h"
#include "screens/Skin.h"

#include <vector>

TForm1* Form1 = nullptr;

TForm1::TForm1() : TForm(1024, 753)
{
    SetColor(clWhite);
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnMouseUp = [this](TMouseButton b, int x, int y) { FormMouseUp(b, x, y); };

    TSkin::SetFont(Label1, "Arial", 16, clGray);
    Label1.Hide();
    Panel1.SetColor(clWhite);
    Panel1.SetBevelOuter(TBevelCut::bvNone);
    Panel1.SetBounds(0, Height() - 153, Width(), 153);
    Panel1.SetAlign(TAlign::alBottom);

    TSkin::Place(Image1, 880, 32, 105, 89);
    Image1.Hide();
    Image1.OnClick = [this] { Image1Click(); };
    TSkin::Place(Image2, 776, 32, 105, 89);
    Image2.Hide();
    Image2.OnClick = [this] { Image2Click(); };
    TSkin::Place(Image3, 8, 32, 225, 89);
    Image3.Hide();
    Image3.OnClick = [this] { Image3Click(); };
    TSkin::Place(Image4, 248, 32, 273, 105);

    TSkin::PlaceLabel(Label10, 352, 48, "Arial", 21, clWindowText);
    TSkin::PlaceLabel(Label2, 352, 80, "Arial", 24, clBlack);
    Label2.SetCaption("0");
    TSkin::PlaceLabel(Label3, 256, 8, "Arial", 19, clMaroon);
    Label3.SetCaption("ПОДОЖДИТЕ !  ИДЕТ ЗАГРУЗКА.");
    TSkin::PlaceLabel(Label4, 776, 120, "Arial", 19, clWindowText);
    Label4.SetCaption("Страница             из");
    TSkin::PlaceLabel(Label6, 872, 112, "Arial", 27, clWindowText);
    Label6.SetCaption("0");
    TSkin::PlaceLabel(Label7, 960, 112, "Arial", 27, clWindowText);
    Label7.SetCaption("0");

    Timer1.SetEnabled(false);
    Timer1.SetInterval(1000);
    Timer1.OnTimer = [this] { Timer1Timer(); };

    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image1, dir, SkinPicture::Right);
    TSkin::LoadPicture(Image2, dir, SkinPicture::Left);
    TSkin::LoadPicture(Image3, dir, SkinPicture::MyAlbum);
    TSkin::LoadPicture(Image4, dir, SkinPicture::TabSumm);
    TSkin::SetText(Label3, "Main1.1");
    PageOffset = 0;

    FormCreate();
    Show();
}

void TForm1::FormCreate() { Grid.Build(*this, {"Main", Panel1.Height(), 2, false}, Label1); }

void TForm1::Opn()
{
    if (!Disk->IsMounted())
        return;
    for (std::size_t k = 0; k < Grid.Cells.size(); ++k) {
        Grid.Captions[k]->SetCaption("");
        Grid.Captions[k]->SetColor(clWhite);
        Grid.Cells[k]->Hide();
        TGrid::SetPhotoShown(*Grid.Cells[k], false);
    }
    Refresh();
    std::vector<TThumbnails::TCell> page;
    // Required, though it looks like a slip: each PhotoFile call makes its index the current
    // photo, so a filled page leaves the last cell current until a press chooses again.
    for (std::size_t k = 0; k < Grid.Cells.size(); ++k)
        page.push_back({Orvanta->PhotoFile(PageOffset + std::int32_t(k)), Grid.Cells[k].get()});
    std::size_t stoppedAt = page.size();
    Thumbnails.Load(page, [&](std::size_t k, bool loaded) {
        if (ShowCell(k, page[k].File, loaded))
            return true;
        stoppedAt = k;
        return false;
    }, Disk->MediumRoot());
    // Loading cell by cell, the photo that failed would have been the last one asked for.
    if (stoppedAt < page.size())
        Orvanta->SelectPhoto(PageOffset + std::int32_t(stoppedAt));
    TracePainted("page");
}

bool TForm1::ShowCell(std::size_t k, const std::string& File, bool Loaded)
{
    TImage& cell = *Grid.Cells[k];
    TLabel& caption = *Grid.Captions[k];
    if (!File.empty() && Loaded) {
        caption.SetCaption(ExtractFileName(File));
        caption.Show();
        cell.Show();
        TGrid::SetPhotoShown(cell, true);
        cell.Repaint();
        return true;
    }
    if (!File.empty() && !Disk->IsMounted())
        return false;
    caption.Hide();
    cell.Hide();
    TGrid::SetPhotoShown(cell, false);
    return true;
}

void TForm1::FormShow()
{
    if (Disk->ExitKeyFound())
        Application->Terminate();
    if (!Disk->IsMounted())
        return;
    Timer1.SetEnabled(true);
    ShowArrows();
    Panel1.Show();
    Label2.Show();
    ShowSum();
    Label10.SetCaption(Korzina->ClientNumberText());
    HidePictures();
    Refresh();
}

void TForm1::FormHide()
{
    PageOffset = 0;
    // Ticking on after the visit, the refresh would keep resetting the start page's rotation.
    Timer1.SetEnabled(false);
}

void TForm1::FormMouseUp(TMouseButton, int X, int Y)
{
    for (std::size_t k = 0; k < Grid.Cells.size(); ++k) {
        Grid.Captions[k]->SetColor(clWhite);
        if (!Grid.Contains(k, X, Y) || !TGrid::PhotoShown(*Grid.Cells[k]))
            continue;
        Orvanta->SelectPhoto(PageOffset + std::int32_t(k));
        const std::int64_t chosen = std::int64_t(Orvanta->CurrentPhoto) - PageOffset;
        if (chosen >= 0 && chosen < std::int64_t(Grid.Captions.size()))
            Grid.Captions[std::size_t(chosen)]->SetColor(clBlue);
        Orvanta->ShowScreen("Edit");
    }
}

void TForm1::Timer1Timer()
{
    // The controller enables the refresh on its own; a hidden browser has nothing to show.
    if (!Visible()) {
        Timer1.SetEnabled(false);
        return;
    }
    if (Disk->ExitKeyFound())
        Application->Terminate();
    TSkin::SetText(Label3, "Main1.2");
    // An order root that does not answer leaves the sum and the basket button as they were;
    // the pages of the card's photos, which need no order root, still turn.
    ShowPageNumbers();
    ShowArrows();
    ShowSum();
    Image3.SetVisible(Korzina->Total() > 0);
}

void TForm1::Image1Click() { TurnPage(1); }

void TForm1::Image2Click() { TurnPage(-1); }

void TForm1::Image3Click()
{
    Timer1.SetEnabled(false);
    Orvanta->ShowScreen("Zakaz");
}

void TForm1::TurnPage(std::int32_t Pages)
{
    PageOffset += Pages * Grid.CellCount;
    TSkin::SetText(Label3, "Main1.1");
    Label3.Repaint();
    ShowArrows();
    HidePictures();
    Refresh();
    Opn();
}

void TForm1::HidePictures()
{
    for (const auto& cell : Grid.Cells) {
        cell->Hide();
        TGrid::SetPhotoShown(*cell, false);
    }
}

void TForm1::ShowArrows()
{
    // Without cells there is no page to turn to.
    const std::int32_t count = Grid.CellCount;
    Image1.SetVisible(count > 0 && std::int64_t(PageOffset) + count <= Disk->LastIndex());
    Image2.SetVisible(count > 0 && std::int64_t(PageOffset) - count >= 0);
}

void TForm1::ShowPageNumbers()
{
    const std::int32_t count = Grid.CellCount > 0 ? Grid.CellCount : 1;
    Label6.SetCaption(IntToStr(PageOffset / count + 1));
    Label7.SetCaption(IntToStr(Disk->LastIndex() / count + 1));
}

void TForm1::ShowSum() { Label2.SetCaption(MoneyToStr(Orvanta->BasketTotal())); }
