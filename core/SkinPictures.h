#pragma once
// The [Image] keys of the screens' pictures, besides one button per print format (keyed by
// the format's name): the screens load them through the skin and the configuration check
// checks each one, so a picture added to a screen is added here.
#include <array>

namespace SkinPicture {
inline constexpr const char* NumKey = "NumKey";
inline constexpr const char* TabOrder = "TabOrder";
inline constexpr const char* Right = "Right";
inline constexpr const char* Left = "Left";
inline constexpr const char* MyAlbum = "MyAlbum";
inline constexpr const char* TabSumm = "TabSumm";
inline constexpr const char* InAlbum = "InAlbum";
inline constexpr const char* Delete = "Delete";
inline constexpr const char* Cancel = "Cancel";
inline constexpr const char* TabCount = "TabCount";
inline constexpr const char* TabFormat = "TabFormat";
inline constexpr const char* CheckYes = "CheckYes";
inline constexpr const char* CheckNo = "CheckNo";
inline constexpr const char* Apply = "Apply";
inline constexpr const char* Finish = "Finish";
} // namespace SkinPicture

// Every key above, in the order the configuration check reports them.
inline constexpr std::array<const char*, 15> SkinPictures{
    SkinPicture::NumKey,   SkinPicture::TabOrder,  SkinPicture::Right,    SkinPicture::Left,    SkinPicture::MyAlbum,
    SkinPicture::TabSumm,  SkinPicture::InAlbum,   SkinPicture::Delete,   SkinPicture::Cancel,  SkinPicture::TabCount,
    SkinPicture::TabFormat, SkinPicture::CheckYes, SkinPicture::CheckNo,  SkinPicture::Apply,   SkinPicture::Finish};
