#pragma once
// Random numbers from the kernel, for tokens a stranger must not guess.
#include <cstddef>
#include <string>

// Bytes random bytes as lower-case hexadecimal (2 x Bytes characters); raises Exception when
// the kernel gives none.
std::string RandomHex(std::size_t Bytes);
