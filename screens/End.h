#pragma once
// The end screen: three farewell lines, the client number and the order's sum.
#include "platform/toolkit/Form.h"

class TForm6 : public TForm {
public:
    // Sets the three texts and loads the sum board; hidden.
    TForm6();

    // Client number and order sum, read when the form becomes active.
    void FormActivate();

    TLabel Label1{this}; // "End1.1"
    TLabel Label2{this}; // "End2.1"
    TLabel Label3{this}; // "End3.1"
    TImage Image1{this}; // sum board
    TLabel Label5{this}; // client number
    TLabel Label4{this}; // order sum
};

extern TForm6* Form6;
