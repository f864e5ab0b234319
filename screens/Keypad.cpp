#include "screens/Keypad.h"

#include <algorithm>

namespace {

constexpr std::size_t MaxDigits = 10;

} // namespace

int TKeypad::KeyAt(int X, int Y, int Width, int Height)
{
    // A picture too small to hold the keys has only the bottom-left key.
    int column = Width >= 3 ? X / (Width / 3) : 0;
    int row = Height >= 4 ? (Height - Y) / (Height / 4) : 0;
    column = std::clamp(column, 0, 2);
    row = std::clamp(row, 0, 3);
    if (row == 0)
        return column == 0 ? Clear : column == 2 ? Confirm : 0;
    return 3 * row + column - 2;
}

std::string TKeypad::Type(const std::string& Number, int Digit)
{
    std::string typed = Number == "0" ? std::string() : Number;
    typed += char('0' + Digit);
    if (typed.size() > MaxDigits)
        typed.resize(MaxDigits);
    return typed;
}
