#pragma once
// The names uploads are stored under: chosen by the service, carrying the phone's name only
// as a cleaned label, so no name a stranger sends can walk out of the spool or hide a file.
#include <string>
#include <string_view>

// The label of a phone's file name: its last path part without its ending, with control
// characters, NUL, separators, dots and broken UTF-8 replaced, at most 40 bytes; "photo"
// when nothing is left.
std::string CleanShownName(std::string_view Raw);
// The stored name of the Index-th photo of a visit: "0007-label.jpg".
std::string SpoolName(int Index, std::string_view Raw, const std::string& Ending);
