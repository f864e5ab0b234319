// Which file names are JPEG is decided in one place, the codec's own list: the thumbnail
// pool, the editor and the decoder process all pick their decoder through it.
#include "platform/pictures/qt/PictureDecoder.h"
#include "platform/pictures/qt/PictureImpl.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* Name;
    const char* File;
    bool Jpeg;
};

class JpegNames : public testing::TestWithParam<NameCase> {};

INSTANTIATE_TEST_SUITE_P(Files, JpegNames,
                         testing::Values(NameCase{"Jpg", "photo.jpg", true}, NameCase{"JpgCapitals", "IMG_0001.JPG", true},
                                         NameCase{"Jpeg", "photo.jpeg", true}, NameCase{"JfifCapitals", "scan.JFIF", true},
                                         NameCase{"Jfif", "folder.x/scan.jfif", true}, NameCase{"Png", "photo.png", false},
                                         NameCase{"JpgInTheFolderOnly", "photo.jpg/raw", false}),
                         [](const auto& c) { return std::string(c.param.Name); });

TEST_P(JpegNames, TakeTheJpegDecoder)
{
    const PictureCodec* jpeg = CodecFor("jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(CodecFor(PictureFormatFor(GetParam().File)) == jpeg, GetParam().Jpeg);
}

} // namespace
