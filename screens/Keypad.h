#pragma once
// The keypad picture of the client number screen and the editor: 3 columns and 4 rows of
// keys, rows counted from the bottom, and the number text the keys build.
#include <string>

class TKeypad {
public:
    // What a press is: a digit 0..9, or one of these.
    static constexpr int Clear = -1;
    static constexpr int Confirm = -2;

    // The key under (X, Y) in a keypad picture of Width x Height; the pixels left over by
    // the integer division belong to the right-hand column and the top row.
    static int KeyAt(int X, int Y, int Width, int Height);
    // The number text after typing Digit: "0" is replaced, and at most 10 digits are kept.
    static std::string Type(const std::string& Number, int Digit);
};
