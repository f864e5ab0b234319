/*
 * Draws a libjpeg frame at an eighth of its size without running libjpeg's own decoder. Plan
 * checks the header and fills a TPlan, Build makes the decoding tables and lists the blocks of one
 * MCU, TJpegStretches decodes the scan into pieces, and PaintAll shares those out among threads
 * running TPainter::Paint. Takes, Need and Decode all go through Plan, so a frame it refuses is
 * refused by all three. Plan and tables must outlive the steps that point into them.
 */
#include "platform/pictures/qt/JpegEighth.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int MaxQuant = 32767; // libjpeg keeps its multipliers in 16 bits

int ScaledSize(const jpeg_component_info& component)
{
#if JPEG_LIB_VERSION >= 70
    return component.DCT_h_scaled_size == component.DCT_v_scaled_size ? component.DCT_h_scaled_size : 0;
#else
    return component.DCT_scaled_size;
#endif
}

// libjpeg's tables: what follows its inverse transforms (a sample about the centre, wrapped
// to ten bits), and its YCbCr conversion.
struct TTables {
    std::uint8_t AfterTransform[1024];
    int CrR[256], CbB[256], CrG[256], CbG[256];
    TTables()
    {
        // The index is the sample masked with 1023, so negative samples land in the upper half: -1
        // becomes 1023 and gives 127, -128 becomes 896 and gives 0. In between, 128 to 511
        // saturate at 255 and 512 to 895 at 0.
        for (int i = 0; i < 1024; ++i)
            AfterTransform[i] = std::uint8_t(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
        constexpr int Bits = 16;
        constexpr std::int64_t Half = std::int64_t(1) << (Bits - 1);
        const auto fix = [](double x) { return std::int64_t(x * (1 << 16) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const std::int64_t x = i - 128;
            CrR[i] = int((fix(1.40200) * x + Half) >> Bits);
            CbB[i] = int((fix(1.77200) * x + Half) >> Bits);
            // The green parts keep their 16 fraction bits, since Put adds the two before shifting.
            // Half is in CbG alone so that the sum is rounded once.
            CrG[i] = int(-fix(0.71414) * x);
            CbG[i] = int(-fix(0.34414) * x + Half);
        }
    }
};

const TTables& Tables()
{
    // Built on first use; the language lets one painting thread build it while the others wait.
    static const TTables tables;
    return tables;
}

inline std::uint8_t Clamp(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

inline std::int64_t Descale(std::int64_t x, int n)
{
    // Divides by 2 to the n, rounding halves up: 12 with n = 3 gives (12 + 4) >> 3 = 2, and -12
    // gives -1. n must be at least 1.
    return (x + (std::int64_t(1) << (n - 1))) >> n;
}

inline bool Short(std::int64_t v)
{
    return v >= -32768 && v <= 32767;
}

// libjpeg's 2 x 2 reduced inverse transform of the kept coefficients (rows and columns 0, 1,
// 3, 5 and 7, dequantized), into Out[row][column]. False where a value passes 16 bits or a
// sample lies far outside its range: there libjpeg's vector code and its plain code part ways
// (no camera writes such a block; libjpeg then decodes the frame).
bool TwoByTwo(const std::int64_t* z, std::uint8_t out[2][2])
{
    // z holds five rows of five, so z[3 * 5 + c] comes from row 5 of the block. Columns are done
    // first, into the two rows of ws, then each row gives two samples. A lone DC of 80 becomes 320
    // in both rows, then 320 * 32768 >> 20 = 10, and all four samples are 138.
    const TTables& t = Tables();
    std::int64_t ws[2][5];
    bool fits = true;
    for (int c = 0; c < 5; ++c) {
        const std::int64_t even = z[c] * (1 << 15);
        const std::int64_t odd = z[4 * 5 + c] * -5906 + z[3 * 5 + c] * 6967 + z[2 * 5 + c] * -10426 + z[5 + c] * 29692;
        ws[0][c] = Descale(even + odd, 13);
        ws[1][c] = Descale(even - odd, 13);
        // The intermediate values are four times as large, so 16 bits run out early: a dequantized
        // DC of 8192 alone gives 32768 and fails.
        fits = fits && Short(ws[0][c]) && Short(ws[1][c]);
    }
    for (int r = 0; r < 2; ++r) {
        const std::int64_t even = ws[r][0] * (1 << 15);
        const std::int64_t odd = ws[r][4] * -5906 + ws[r][3] * 6967 + ws[r][2] * -10426 + ws[r][1] * 29692;
        const std::int64_t left = Descale(even + odd, 20), right = Descale(even - odd, 20);
        out[r][0] = t.AfterTransform[left & 1023];
        out[r][1] = t.AfterTransform[right & 1023];
        // Past this the table wraps where the vector code saturates.
        fits = fits && left >= -512 && left < 512 && right >= -512 && right < 512;
    }
    return fits;
}

// What the painting needs to know of a frame. Quant points at the tables of the
// jpeg_decompress_struct, which must stay in place while the plan is in use.
struct TPlan {
    int Components = 0;
    int H = 1, V = 1;           // the luma's sampling; the chroma's is 1 x 1
    bool ChromaTwoByTwo = false; // 4:2:0: chroma drawn 2 x 2 a block
    std::int64_t McusWide = 0, McusHigh = 0;
    int Width = 0, Height = 0;   // of the output
    int Dc[3] = {}, Ac[3] = {};  // table numbers
    const JQUANT_TBL* Quant[3] = {};
};

bool Plan(const jpeg_decompress_struct& info, TPlan& plan)
{
    if (info.progressive_mode || info.arith_code || info.data_precision != 8 || info.restart_interval != 0 ||
        info.scale_num != 1 || info.scale_denom != 8 || info.quantize_colors || info.CCIR601_sampling ||
        std::endian::native != std::endian::little || info.out_color_space != JCS_EXT_BGRA ||
        info.comps_in_scan != info.num_components)
        return false;
    plan.Components = info.num_components;
    if (!(plan.Components == 1 && info.jpeg_color_space == JCS_GRAYSCALE) &&
        !(plan.Components == 3 && info.jpeg_color_space == JCS_YCbCr))
        return false;
    for (int c = 0; c < plan.Components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        // Scan order must equal component order, because Build lists the blocks and Paint reads
        // the values in that order. The table numbers are range-checked before they index the
        // pointer arrays.
        if (info.cur_comp_info[c] != &comp || comp.dc_tbl_no < 0 || comp.dc_tbl_no >= NUM_HUFF_TBLS ||
            comp.ac_tbl_no < 0 || comp.ac_tbl_no >= NUM_HUFF_TBLS || comp.quant_tbl_no < 0 ||
            comp.quant_tbl_no >= NUM_QUANT_TBLS || !info.dc_huff_tbl_ptrs[comp.dc_tbl_no] ||
            !info.ac_huff_tbl_ptrs[comp.ac_tbl_no] || !info.quant_tbl_ptrs[comp.quant_tbl_no])
            return false;
        plan.Dc[c] = comp.dc_tbl_no;
        plan.Ac[c] = comp.ac_tbl_no;
        plan.Quant[c] = info.quant_tbl_ptrs[comp.quant_tbl_no];
        for (int k = 0; k < DCTSIZE2; ++k)
            if (plan.Quant[c]->quantval[k] > MaxQuant)
                return false;
        if (c > 0 && (comp.h_samp_factor != 1 || comp.v_samp_factor != 1))
            return false;
    }
    const jpeg_component_info& luma = info.comp_info[0];
    plan.H = luma.h_samp_factor;
    plan.V = luma.v_samp_factor;
    // H and V end up at most 2, which the 2 x 2 sample arrays of TPainter rely on.
    const bool sampled = (plan.H == 1 && plan.V == 1) || (plan.Components == 3 && plan.V == 1 && plan.H == 2) ||
                         (plan.Components == 3 && plan.V == 2 && plan.H == 2);
    if (!sampled || ScaledSize(luma) != 1)
        return false;
    plan.ChromaTwoByTwo = plan.Components == 3 && plan.H == 2 && plan.V == 2;
    for (int c = 1; c < plan.Components; ++c)
        if (ScaledSize(info.comp_info[c]) != (plan.ChromaTwoByTwo ? 2 : 1))
            return false;
    // Partial MCUs count as whole ones: 1000 pixels across with H = 2 take (1000 + 15) / 16 = 63
    // MCUs, or 126 output pixels where the output has 125. Put drops the surplus.
    plan.McusWide = (std::int64_t(info.image_width) + 8 * plan.H - 1) / (8 * plan.H);
    plan.McusHigh = (std::int64_t(info.image_height) + 8 * plan.V - 1) / (8 * plan.V);
    plan.Width = int(info.output_width);
    plan.Height = int(info.output_height);
    return std::int64_t(plan.Width) == (std::int64_t(info.image_width) + 7) / 8 &&
           std::int64_t(plan.Height) == (std::int64_t(info.image_height) + 7) / 8;
}

// Decoding tables by libjpeg's table number. A frame's Blocks point into them, so the object must
// neither move nor die while the frame is in use.
struct TTablesOf {
    THuffmanTable Dc[NUM_HUFF_TBLS], Ac[NUM_HUFF_TBLS];
};

bool Build(const jpeg_decompress_struct& info, const TPlan& plan, TTablesOf& tables, TJpegStretches::TFrame& frame)
{
    for (int c = 0; c < plan.Components; ++c) {
        const JHUFF_TBL* dc = info.dc_huff_tbl_ptrs[plan.Dc[c]];
        const JHUFF_TBL* ac = info.ac_huff_tbl_ptrs[plan.Ac[c]];
        if (!tables.Dc[plan.Dc[c]].Build(dc->bits, dc->huffval, true) ||
            !tables.Ac[plan.Ac[c]].Build(ac->bits, ac->huffval, false))
            return false;
        // The order of the blocks within an MCU: H * V of luma, then Cb, then Cr, six in all for
        // 4:2:0. Luma needs its DC only, as each of its blocks becomes one pixel.
        const int blocks = c == 0 ? plan.H * plan.V : 1;
        const TKeep keep = c > 0 && plan.ChromaTwoByTwo ? TKeep::TwoByTwo : TKeep::DcOnly;
        for (int b = 0; b < blocks; ++b)
            frame.Blocks.push_back({&tables.Dc[plan.Dc[c]], &tables.Ac[plan.Ac[c]], keep, c});
    }
    frame.Mcus = plan.McusWide * plan.McusHigh;
    return true;
}

// Draws pieces of MCUs; false for a DC value libjpeg would not hold.
class TPainter {
public:
    TPainter(const TPlan& plan, unsigned char* out, std::size_t stride) : Plan(plan), Out(out), Stride(stride)
    {
        // The quantizers are put in the order of the kept coefficients, so that values[slot] and
        // Quant[component][slot] belong together.
        for (int c = 0; c < plan.Components; ++c)
            for (int slot = 0; slot < TwoByTwoSlots; ++slot)
                Quant[c][slot] = plan.Quant[c]->quantval[TwoByTwoNatural(slot)];
    }

    bool Paint(const TJpegStretches::TPiece& piece) const
    {
        // A piece brings the DC predictions it starts from, so pieces can be painted in any order.
        // This copy runs on from MCU to MCU.
        std::int64_t predictions[3] = {piece.Predictions[0], piece.Predictions[1], piece.Predictions[2]};
        const std::int16_t* values = piece.Values;
        const int lumaBlocks = Plan.H * Plan.V;
        const int chroma = Plan.ChromaTwoByTwo ? TwoByTwoSlots : 1;
        for (std::int64_t m = 0; m < piece.Count; ++m) {
            const std::int64_t mcu = piece.First + m;
            // With 63 MCUs a row and 2 x 2 sampling, MCU 130 is the fifth of the third row: x0 =
            // 8, y0 = 4.
            const int x0 = int(mcu % Plan.McusWide) * Plan.H, y0 = int(mcu / Plan.McusWide) * Plan.V;
            std::uint8_t y[2][2] = {}, cb[2][2] = {}, cr[2][2] = {};
            for (int b = 0; b < lumaBlocks; ++b) {
                predictions[0] += values[b];
                if (!OneByOne(predictions[0], 0, y[b / Plan.H][b % Plan.H]))
                    return false;
            }
            values += lumaBlocks;
            if (Plan.Components == 3) {
                if (!Chroma(values, predictions[1], 1, cb) || !Chroma(values + chroma, predictions[2], 2, cr))
                    return false;
                values += 2 * chroma;
            }
            Put(x0, y0, y, cb, cr);
        }
        return true;
    }

private:
    // A DC of 10 with quantizer 16 gives (160 + 4) >> 3 = 20, drawn as 148. The sample is written
    // even when the DC does not fit 16 bits; the caller then gives up.
    bool OneByOne(std::int64_t dc, int component, std::uint8_t& sample) const
    {
        sample = Tables().AfterTransform[Descale(dc * Quant[component][0], 3) & 1023];
        return Short(dc);
    }

    // A chroma block: one sample for every pixel of the MCU, or 2 x 2 of them.
    bool Chroma(const std::int16_t* values, std::int64_t& prediction, int component, std::uint8_t out[2][2]) const
    {
        // prediction refers to Paint's running value, so the next MCU continues from it.
        prediction += values[0];
        if (!Plan.ChromaTwoByTwo) {
            if (!OneByOne(prediction, component, out[0][0]))
                return false;
            out[0][1] = out[1][0] = out[1][1] = out[0][0];
            return true;
        }
        std::int64_t z[TwoByTwoSlots];
        z[0] = prediction * Quant[component][0];
        bool fits = Short(prediction) && Short(z[0]);
        for (int slot = 1; slot < TwoByTwoSlots; ++slot) {
            z[slot] = std::int64_t(values[slot]) * Quant[component][slot];
            fits = fits && Short(z[slot]);
        }
        return TwoByTwo(z, out) && fits;
    }

    void Put(int x0, int y0, const std::uint8_t y[2][2], const std::uint8_t cb[2][2], const std::uint8_t cr[2][2]) const
    {
        const TTables& t = Tables();
        // Clips at the right and bottom edges. MCUs cover separate pixels, so the threads write
        // into Out without a lock.
        for (int dy = 0; dy < Plan.V && y0 + dy < Plan.Height; ++dy) {
            unsigned char* row = Out + std::size_t(y0 + dy) * Stride;
            for (int dx = 0; dx < Plan.H && x0 + dx < Plan.Width; ++dx) {
                unsigned char* p = row + std::size_t(x0 + dx) * 4;
                const int luma = y[dy][dx];
                if (Plan.Components == 1) {
                    p[0] = p[1] = p[2] = std::uint8_t(luma);
                } else {
                    const int b = cb[dy][dx], r = cr[dy][dx];
                    p[0] = Clamp(luma + t.CbB[b]);
                    p[1] = Clamp(luma + ((t.CbG[b] + t.CrG[r]) >> 16));
                    p[2] = Clamp(luma + t.CrR[r]);
                }
                p[3] = 0xFF;
            }
        }
    }

    const TPlan& Plan;
    unsigned char* Out;
    std::size_t Stride;
    std::int64_t Quant[3][TwoByTwoSlots]{};
};

bool PaintAll(const TPlan& plan, const TJpegStretches& stretches, int threads, unsigned char* out, std::size_t stride)
{
    const TPainter painter(plan, out, stride);
    const auto& pieces = stretches.Pieces();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> good{true};
    const auto work = [&] {
        // Each next++ hands a piece to one thread only. A failed piece does not stop the others;
        // it makes the result false.
        for (std::size_t i = next++; i < pieces.size(); i = next++)
            if (!painter.Paint(pieces[i]))
                good = false;
    };
    std::vector<std::thread> helpers;
    try {
        // Counts from 1 because the calling thread works too: 8 threads and 3 pieces start 2
        // helpers.
        for (int i = 1; i < std::min<int>(threads, int(pieces.size())); ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer hands: the rest is painted here.
    }
    work();
    // The helpers use this function's locals by reference, so they must end before it returns.
    for (std::thread& helper : helpers)
        helper.join();
    return good;
}

} // namespace

namespace JpegEighth {

bool Takes(const jpeg_decompress_struct& Info)
{
    TPlan plan;
    return Plan(Info, plan);
}

std::int64_t Need(const jpeg_decompress_struct& Info, std::int64_t Bytes, int Threads)
{
    TPlan plan;
    TTablesOf tables;
    TJpegStretches::TFrame frame;
    if (!Plan(Info, plan) || !Build(Info, plan, tables, frame))
        return 0;
    return TJpegStretches::Need(frame, Bytes, Threads) + std::int64_t(sizeof(TTablesOf));
}

bool Decode(const jpeg_decompress_struct& Info, const unsigned char* Data, std::size_t Size,
            const TJpegStretches::TArrived& Arrived, const TJpegStretches::TStop& Stop, int Threads,
            unsigned char* Out, std::size_t Stride, std::size_t MinStretch)
{
    TPlan plan;
    auto tables = std::make_unique<TTablesOf>();
    TJpegStretches::TFrame frame;
    if (!Plan(Info, plan) || !Build(Info, plan, *tables, frame))
        return false;
    TJpegStretches stretches;
    if (!stretches.Decode(frame, Data, Size, Arrived, Stop, Threads, MinStretch))
        return false;
    // Painting starts only once the whole scan is decoded, so this code has written nothing to Out
    // when the stretches fail. From here on Stop is no longer asked.
    return PaintAll(plan, stretches, Threads, Out, Stride);
}

} // namespace JpegEighth
