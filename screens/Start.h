#pragma once
// The start screen: the idle page in a web view over the whole form, reloaded (and rotated
// through the [Start] URL lines) by a timer that also watches for the exit key. The page is
// paused while another screen covers it and resumes when the start screen is on top again.
#include "platform/toolkit/Form.h"
#include "platform/toolkit/QrCode.h"
#include "platform/toolkit/WebBrowser.h"

#include <string>

class TPhone;

class TForm3 : public TForm {
public:
    // Sizes the view, sets the timer, loads the first page and starts the AutoRun programs.
    TForm3();

    // Exit-key check, then the next [Start] URL line.
    void Timer1Timer();
    void FormShow();
    void FormHide();

    // Shows the page of a [Start] URL value: the current directory followed by it.
    void NavigateTo(const std::string& Value);

    // Shows the code a phone opens the upload page with, at its configured place.
    void ShowPhoneCode(const TPhone& Phone);
    void HidePhoneCode();

    TWebBrowser CppWebBrowser1{this};
    // Made after the view, so it stacks above the page.
    TQrCode PhoneCode{this};
    TTimer Timer1;
};

extern TForm3* Form3;
