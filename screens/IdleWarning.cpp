#include "screens/IdleWarning.h"

#include "platform/text/Convert.h"
#include "screens/Skin.h"

namespace {

constexpr int PanelWidth = 640;
constexpr int PanelHeight = 240;
const std::string SecondsMark = "#Sec#";

// [Message] Key, or Fallback when the shop's configuration has no such text.
std::string TextOr(const std::string& key, const std::string& fallback)
{
    const std::string text = TSkin::Text(key);
    return text.empty() ? fallback : text;
}

} // namespace

TIdleWarning::TIdleWarning()
{
    Panel1.SetColor(clWhite);
    Panel1.SetBevelOuter(TBevelCut::bvRaised);
    PlacePanel();
    TSkin::PlaceLabel(Label1, 0, 40, "Tahoma", 29, clMaroon);
    TSkin::PlaceLabel(Label2, 0, 105, "Arial", 21, clWindowText);
    TSkin::PlaceLabel(Label3, 0, 160, "Arial", 24, clRed);
    Label1.SetCaption(TextOr("Idle1.1", "Вы ещё здесь?"));
    Label2.SetCaption(TextOr("Idle2.1", "Коснитесь экрана, чтобы продолжить"));
    Countdown = TextOr("Idle3.1", "Сеанс завершится через #Sec# с");
    Centre(Label1);
    Centre(Label2);
}

void TIdleWarning::Show(std::int32_t Seconds)
{
    SetSeconds(Seconds);
    Overlay.Show();
    // Unscaled on a screen of another size, the overlay has taken the screen's size since.
    PlacePanel();
}

void TIdleWarning::PlacePanel()
{
    Panel1.SetBounds((Overlay.Width() - PanelWidth) / 2, (Overlay.Height() - PanelHeight) / 2, PanelWidth, PanelHeight);
}

void TIdleWarning::SetSeconds(std::int32_t Seconds)
{
    std::string text = Countdown;
    if (const std::size_t at = text.find(SecondsMark); at != std::string::npos)
        text.replace(at, SecondsMark.size(), IntToStr(Seconds));
    else
        text += " " + IntToStr(Seconds);
    Label3.SetCaption(text);
    Centre(Label3);
}

void TIdleWarning::Hide() { Overlay.Hide(); }

void TIdleWarning::Centre(TLabel& Label) { Label.SetLeft((PanelWidth - Label.Width()) / 2); }
