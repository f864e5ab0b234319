#include "screens/Start.h"

#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "core/ReadParam.h"
#include "media/Disk.h"
#include "media/Phone.h"
#include "platform/text/Convert.h"
#include "platform/files/Paths.h"
#include "platform/system/CommandLine.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() : TForm(1028, 753)
{
    SetColor(clWhite);
    SetEnabled(false);
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this] { Timer1Timer(); };
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    // Underneath another screen the page is never seen: it waits, frozen, until it is on top.
    OnActivate = [this] { CppWebBrowser1.Resume(); };
    OnDeactivate = [this] { CppWebBrowser1.Pause(); };

    // The view covers the form from its creation and follows it when it fills the screen.
    CppWebBrowser1.SetBounds(0, 0, Width(), Height());
    CppWebBrowser1.SetAlign(TAlign::alClient);

    const std::string interval = ReadParam("Start", "Timer", false);
    if (interval.empty()) {
        Timer1.SetInterval(0);
    } else {
        Timer1.SetInterval(StrToInt(interval));
        Timer1.SetEnabled(true);
    }

    NavigateTo(ReadParam("Start", "URL", false));

    // A list cannot hold more values than the store has lines.
    for (const std::string& line : ReadParamList("Start", "AutoRun", TParametry::MaxLines))
        StartCommandLine(line);
}

void TForm3::NavigateTo(const std::string& Value)
{
    if (Value.empty())
        return;
    CppWebBrowser1.Navigate(GetCurrentDir() + Value);
}

void TForm3::Timer1Timer()
{
    if (Disk->ExitKeyFound())
        Application->Terminate();
    NavigateTo(ReadParam("Start", "URL", false));
}

void TForm3::FormShow() { Timer1.SetEnabled(true); }

void TForm3::FormHide() { Timer1.SetEnabled(false); }

void TForm3::ShowPhoneCode(const TPhone& Phone)
{
    const TPhoneSettings& s = Phone.Settings();
    PhoneCode.SetText(Phone.Url());
    PhoneCode.SetLines(Phone.Lines());
    PhoneCode.Place(s.Left, s.Top, s.Size);
    PhoneCode.Show();
}

void TForm3::HidePhoneCode() { PhoneCode.Hide(); }
