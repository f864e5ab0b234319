// A phone's file is a photo by its first bytes alone, and is stored with the ending of what
// it is; the kiosk's [Disk][Ext] slots (jpg, png, eic, vif) then take it for a photo.
#include "upload/PhotoType.h"

#include <gtest/gtest.h>

namespace {

struct Head {
    const char* Label;
    std::string Bytes;
    std::string Ending;
};

std::string Box(const char* brand) { return std::string("\0\0\0\x1C" "ftyp", 8) + brand + std::string(16, '\0'); }

class PhotoTypeTest : public ::testing::TestWithParam<Head> {};

TEST_P(PhotoTypeTest, IsToldByItsFirstBytes) { EXPECT_EQ(PhotoEnding(GetParam().Bytes), GetParam().Ending); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PhotoTypeTest,
    ::testing::Values(Head{"Jpeg", std::string("\xFF\xD8\xFF\xE1") + std::string(20, 'x'), ".jpg"},
                      Head{"Png", std::string("\x89PNG\r\n\x1A\n") + std::string(8, '\0'), ".png"},
                      Head{"IphoneHeic", Box("heic"), ".heic"},
                      Head{"HeifGenericBrand", Box("mif1"), ".heic"},
                      Head{"HeifSequence", Box("msf1"), ".heic"},
                      Head{"Avif", Box("avif"), ".avif"},
                      Head{"AvifSequence", Box("avis"), ".avif"},
                      Head{"Mp4Video", Box("mp42"), ""},
                      Head{"QuickTime", Box("qt  "), ""},
                      Head{"Gif", "GIF89a" + std::string(10, '\0'), ""},
                      Head{"ShellScript", "#!/bin/sh\nexit 0\n", ""},
                      Head{"TooShortForAType", std::string("\xFF\xD8\xFF"), ""},
                      Head{"PngCutShort", std::string("\x89PNG\r\n\x1A", 7) + std::string(5, '\0'), ""}),
    [](const auto& c) { return std::string(c.param.Label); });

} // namespace
