#pragma once
// The [Phone] settings the kiosk and the upload service share, and the phone folder they
// meet in: the spool of uploads, the phone's drive root and the file that holds the token.
#include <cstdint>
#include <functional>
#include <string>

struct TPhoneSettings {
    bool On = false;            // [Phone][On] "Yes"
    int Port = 8080;            // [Phone][Port]
    std::string Address;        // [Phone][Address]: advertised (and listened on); "" finds one
    std::string WiFi;           // [Phone][WiFi]: the network's name printed beside the code
    int Left = 24, Top = 24;    // [Phone][Left], [Phone][Top]: the code's place, design pixels
    int Size = 200;             // [Phone][Size]: the code's side, design pixels
    std::string Folder;         // [Phone][Folder]: the phone folder (native, ends in "/")
    unsigned IdleSeconds = 20;  // [Phone][Timeout]: a silent connection is dropped after it

    // Uploads of a visit, each in a folder named by its token.
    std::string Spool() const { return Folder + "spool/"; }
    // The phone's drive root: the spool folder of a visit is renamed to it when the phone sends.
    std::string Drive() const { return Folder + "drive/"; }
    // The token the kiosk offers, and whether it takes a phone now (TokenLine).
    std::string TokenFile() const { return Folder + "token"; }
};

// Reads the [Phone] keys through the store; raises EConvertError naming a key whose number
// does not convert or lies out of its range.
TPhoneSettings ReadPhoneSettings();
// The same with the value of each [Phone] key given by Value (the check's own store).
TPhoneSettings ReadPhoneSettings(const std::function<std::string(const std::string& Key)>& Value);

// The token file's one line: the token, then "open" while the kiosk waits for a customer,
// "busy" while a visit runs.
std::string TokenLine(const std::string& Token, bool Open);
// Reads a token file's line back; false when it is no such line.
bool ParseTokenLine(const std::string& Line, std::string& Token, bool& Open);
// A token is 32 lower-case hexadecimal digits (128 bits).
bool IsToken(const std::string& Text);
