#include "screens/Zakaz.h"

#include "app/Orvanta.h"
#include "core/ReadParam.h"
#include "core/SkinPictures.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/text/Convert.h"
#include "screens/Skin.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() : TForm(1024, 753)
{
    SetColor(clWhite);
    OnShow = [this] { FormShow(); };
    OnActivate = [this] { FormActivate(); };
    OnHide = [this] { FormHide(); };
    OnMouseUp = [this](TMouseButton b, int x, int y) { FormMouseUp(b, x, y); };

    Panel1.SetColor(clWhite);
    Panel1.SetBevelOuter(TBevelCut::bvNone);
    Panel1.SetBounds(0, Height() - 169, Width(), 169);
    Panel1.SetAlign(TAlign::alBottom);

    TSkin::Place(Image1, 904, 40, 105, 105);
    Image1.OnClick = [this] { Image1Click(); };
    TSkin::Place(Image2, 776, 40, 105, 105);
    Image2.OnClick = [this] { Image2Click(); };
    TSkin::Place(Image3, 0, 48, 233, 81);
    Image3.OnClick = [this] { Image3Click(); };
    TSkin::Place(Image5, 192, 48, 233, 81);
    Image5.OnClick = [this] { Image5Click(); };
    TSkin::Place(Image4, 456, 48, 273, 113);

    TSkin::PlaceLabel(Label10, 568, 64, "Arial", 21, clWindowText);
    TSkin::PlaceLabel(Label2, 568, 96, "Arial", 24, clWindowText);
    Label2.SetCaption("0");
    TSkin::PlaceLabel(Label3, 464, 16, "Arial", 19, clMaroon);
    TSkin::PlaceLabel(Label4, 800, 128, "Arial", 19, clWindowText);
    Label4.SetCaption("Страница       из     ");
    TSkin::PlaceLabel(Label6, 888, 120, "Arial", 27, clWindowText);
    Label6.SetCaption("0");
    TSkin::PlaceLabel(Label7, 944, 120, "Arial", 27, clWindowText);
    Label7.SetCaption("0");

    const std::string dir = TSkin::ImageDir();
    TSkin::LoadPicture(Image1, dir, SkinPicture::Right);
    TSkin::LoadPicture(Image2, dir, SkinPicture::Left);
    TSkin::LoadPicture(Image3, dir, SkinPicture::Apply);
    TSkin::LoadPicture(Image4, dir, SkinPicture::TabSumm);
    TSkin::LoadPicture(Image5, dir, SkinPicture::Finish);
    TSkin::SetText(Label3, "Order1.1");
    PageOffset = 0;

    FormCreate();
}

void TForm4::FormCreate() { Grid.Build(*this, {"Zakaz", Panel1.Height(), 1, true}, Label3); }

void TForm4::Open()
{
    ResetCells();
    Refresh();
    if (!Disk->IsMounted())
        return;
    std::vector<std::string> items;
    std::vector<TThumbnails::TCell> page;
    for (std::int32_t k = 0; k < Grid.CellCount; ++k) {
        items.push_back(Korzina->ItemPath(PageOffset + k + 1));
        // The folder may hold blanks: the basket gives the photo's path whole.
        page.push_back({items.back().empty() ? std::string() : Korzina->ItemField(items.back(), 0),
                        Grid.Cells[std::size_t(k)].get()});
    }
    bool mediumWent = false;
    // The copies decode side by side. No touch is taken meanwhile: the basket must not change
    // under a page being filled.
    Thumbnails.Load(page, [&](std::size_t k, bool loaded) {
        const auto cell = static_cast<std::int32_t>(k);
        try {
            if (loaded && !items[k].empty()) {
                FillCell(cell, items[k]);
                return true;
            }
        } catch (const std::exception&) {
        }
        // A damaged item leaves its cell empty, unless the medium went meanwhile.
        if (!items[k].empty() && !Disk->IsMounted()) {
            mediumWent = true;
            return false;
        }
        EmptyCell(cell);
        return true;
    }, std::string(), TThumbnails::TWhileWaiting::TakeNoTouches);
    if (!mediumWent)
        TSkin::SetText(Label3, "Order1.2");
}

void TForm4::FillCell(std::int32_t K, const std::string& Item)
{
    TImage& cell = *Grid.Cells[static_cast<std::size_t>(K)];
    TLabel& caption = *Grid.Captions[static_cast<std::size_t>(K)];
    const std::int32_t copies = StrToInt(Korzina->ItemField(Item, 1));
    const std::string format = Korzina->ItemField(Item, 2);
    caption.SetCaption(IntToStr(copies) + " шт." + "  " + format);
    caption.Show();
    cell.Show();
    TGrid::SetCopyCount(cell, copies);
    cell.Repaint();
}

void TForm4::EmptyCell(std::int32_t K)
{
    Grid.Cells[static_cast<std::size_t>(K)]->Hide();
    Grid.Captions[static_cast<std::size_t>(K)]->Hide();
    TGrid::SetCopyCount(*Grid.Cells[static_cast<std::size_t>(K)], 0);
}

void TForm4::ResetCells()
{
    for (std::size_t k = 0; k < Grid.Cells.size(); ++k) {
        Grid.Cells[k]->Hide();
        TGrid::SetCopyCount(*Grid.Cells[k], 0);
        Grid.Captions[k]->SetCaption("");
    }
}

void TForm4::UpdateArrows()
{
    const std::int32_t items = Korzina->ItemCount();
    Image1.SetVisible(PageOffset + Grid.CellCount < items);
    Image2.SetVisible(PageOffset - Grid.CellCount >= 0);
}

std::string TForm4::PageNumberText() const { return IntToStr(PageOffset / Grid.CellCount + 1); }

void TForm4::ShowPageNumbers()
{
    Label6.SetCaption(PageNumberText());
    Label7.SetCaption(IntToStr((Korzina->ItemCount() - 1) / Grid.CellCount + 1));
}

void TForm4::FormShow()
{
    if (!Disk->IsMounted())
        return;
    UpdateArrows();
    Panel1.Show();
    Label2.Show();
    Label10.SetCaption(Korzina->ClientNumberText());
    ResetCells();
    TSkin::SetText(Label3, "Order1.1");
    Refresh();
}

void TForm4::FormActivate()
{
    TSkin::SetText(Label3, "Order1.2");
    Label2.SetCaption(MoneyToStr(Orvanta->BasketTotal()));
    ShowPageNumbers();
    UpdateArrows();
    if (!Disk->IsMounted())
        Hide();
    Open();
}

void TForm4::FormHide() { PageOffset = 0; }

void TForm4::FormMouseUp(TMouseButton, int X, int Y)
{
    for (std::size_t k = 0; k < Grid.Cells.size(); ++k) {
        if (!Grid.Contains(k, X, Y) || TGrid::CopyCount(*Grid.Cells[k]) == 0)
            continue;
        Korzina->SelectItem(PageOffset + static_cast<std::int32_t>(k) + 1);
        Orvanta->ShowScreen("EditKorzina");
    }
}

void TForm4::Image1Click() { TurnPage(Grid.CellCount); }

void TForm4::Image2Click() { TurnPage(-Grid.CellCount); }

void TForm4::TurnPage(std::int32_t Step)
{
    PageOffset += Step;
    TSkin::SetText(Label3, "Order1.1");
    UpdateArrows();
    ResetCells();
    // Read twice on purpose: the lookups share one cursor, so a key with several values shows
    // its next one here (a key with one value shows it again).
    TSkin::SetText(Label3, "Order1.1");
    Refresh();
    Label6.SetCaption(PageNumberText());
    Open();
}

void TForm4::Image3Click() { Orvanta->ShowScreen("Main"); }

void TForm4::Image5Click()
{
    if (!ReadParam("Orvanta", "Ticket", false).empty())
        Korzina->FinishOrder();
    Orvanta->ShowScreen(ReadParam("Orvanta", "EndPage", false) == "Yes" ? "End" : "Start");
}
