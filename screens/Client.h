#pragma once
// The client number screen: a keypad picture on which the customer types the number that
// names the order folder.
#include "platform/toolkit/Form.h"

class TForm5 : public TForm {
public:
    // Loads the keypad and the number board, and the first message.
    TForm5();

    // Exit-key check; the number starts again at "0".
    void FormShow();
    // One key stroke at (X, Y) inside the keypad.
    void Image1MouseDown(TMouseButton Button, int X, int Y);

    TImage Image1{this}; // keypad
    TImage Image2{this}; // number board
    TLabel Label1{this}; // the number typed so far
    TLabel Label2{this}; // message line

private:
    // Confirm with a number typed: opens the order folder, or refuses the number.
    void Confirm();
};

extern TForm5* Form5;
