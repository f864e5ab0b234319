#pragma once
// A baseline JPEG drawn at an eighth of its size on several threads: its one entropy-coded
// stream decoded in stretches side by side (TJpegStretches), then every MCU's pixels made as
// libjpeg makes them at that scale, bit for bit: a block drawn as one pixel from its DC
// coefficient, the chroma of 4:2:0 as 2 x 2 pixels through libjpeg's reduced inverse
// transform, the colours through libjpeg's conversion. Only frames whose every step is one
// of these are taken (Huffman-coded, 8 bits, one interleaved scan, no restart interval,
// YCbCr 4:4:4, 4:2:2 or 4:2:0, or grey); the rest, and anything irregular, stays libjpeg's.
#include "platform/pictures/JpegStretches.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace JpegEighth {

// Whether the frame, its header read and its output planned (at 1/8, 32-bit BGRA), is one
// drawn here.
bool Takes(const jpeg_decompress_struct& Info);
// What a decode of Bytes bytes of scan data on Threads threads holds besides the output.
std::int64_t Need(const jpeg_decompress_struct& Info, std::int64_t Bytes, int Threads);
// Draws the frame from its scan data Data[0..Size), read behind Arrived, into Out (4 bytes a
// pixel, Stride bytes a row). False when the data were irregular or Stop said so; Out is
// then undefined and libjpeg is to decode the frame.
bool Decode(const jpeg_decompress_struct& Info, const unsigned char* Data, std::size_t Size,
            const TJpegStretches::TArrived& Arrived, const TJpegStretches::TStop& Stop, int Threads,
            unsigned char* Out, std::size_t Stride, std::size_t MinStretch);

} // namespace JpegEighth
