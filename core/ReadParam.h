#pragma once
// Settings read from the store, for every room: one value, a list of values, a price.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TParametry;

// The value of [Section][Key] through the one shared lookup cursor of the store; with
// StopAtEnd a repeated lookup of the same key steps through its values and then gives "".
std::string ReadParam(const std::string& Section, const std::string& Key, bool StopAtEnd);
// The same through Store's cursor; a store of its own leaves the shared cursor where it is.
std::string ReadParam(TParametry& Store, const std::string& Section, const std::string& Key, bool StopAtEnd);
// Up to MaxValues values of the list [Section][Key], read in a row; the first empty one ends it.
std::vector<std::string> ReadParamList(const std::string& Section, const std::string& Key, std::size_t MaxValues);
// The same read from Store.
std::vector<std::string> ReadParamList(TParametry& Store, const std::string& Section, const std::string& Key,
                                       std::size_t MaxValues);
// The most values of a [Disk] list (drive roots, photo endings) the kiosk reads: the media
// catalogue has a slot for each.
inline constexpr std::size_t MaxDiskValues = 10;
// The price of one print of Format, [Orvanta] Price<Format>, as the basket holds money.
float FormatPrice(const std::string& Format);
// The root of all order folders, a kiosk path: [Korzina] Dir after the current directory.
std::string OrderRoot();
// The same, read from Store; a store of its own leaves the shared lookup cursor where it is.
std::string OrderRoot(TParametry& Store);

// The longest wait the kiosk takes in seconds: a day.
inline constexpr std::int32_t MaxSeconds = 86400;
// Text as a whole number of seconds from 0 to MaxSeconds, digits only; nothing otherwise.
std::optional<std::int32_t> SecondsValue(const std::string& Text);
// [Section][Key] in seconds; Default when it is empty or no whole number of seconds (the
// configuration check names such a value).
std::int32_t ReadSeconds(const std::string& Section, const std::string& Key, std::int32_t Default);
