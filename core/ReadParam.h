#pragma once
// Settings read from the store, for every room: one value, a list of values, a price.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The value of [Section][Key] through the one shared lookup cursor of the store; with
// StopAtEnd a repeated lookup of the same key steps through its values and then gives "".
std::string ReadParam(const std::string& Section, const std::string& Key, bool StopAtEnd);
// Up to MaxValues values of the list [Section][Key], read in a row; the first empty one ends it.
std::vector<std::string> ReadParamList(const std::string& Section, const std::string& Key, std::size_t MaxValues);
// The price of one print of Format, [Orvanta] Price<Format>, as the basket holds money.
float FormatPrice(const std::string& Format);

// The longest wait the kiosk takes in seconds: a day.
inline constexpr std::int32_t MaxSeconds = 86400;
// Text as a whole number of seconds from 0 to MaxSeconds, digits only; nothing otherwise.
std::optional<std::int32_t> SecondsValue(const std::string& Text);
// [Section][Key] in seconds; Default when it is empty or no whole number of seconds (the
// configuration check names such a value).
std::int32_t ReadSeconds(const std::string& Section, const std::string& Key, std::int32_t Default);
