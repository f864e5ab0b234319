#pragma once
// What a phone's file is, told by its first bytes and nothing else: the service never
// decodes what it receives, and the name a phone gives proves nothing.
#include <cstddef>
#include <string>
#include <string_view>

// Enough of a file's start to tell its type.
inline constexpr std::size_t PhotoTypeBytes = 12;

// The ending the file is stored with (".jpg", ".png", ".heic", ".avif") when Head, the file's
// first bytes, begins a JPEG, PNG or HEIF/AVIF file; "" for anything else or too few bytes.
std::string PhotoEnding(std::string_view Head);
