// CVideoFilter on random call sequences: frame sizes (odd, tiny, non-positive,
// and wide enough for several vector steps per row), colour types, both kernel
// sets, complexity and strength changes, restarts and the spatial filter, with every frame
// buffer exactly w*h*3/2 bytes. Also the static block kernels on blocks of
// random strides, each in a buffer holding exactly the block: both kernel
// sets must agree.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "lumoconv2/video_filter.h"

namespace {

// w * h * 3 / 2, 0 for a non-positive size (the frame is then an empty, but
// real, allocation).
std::size_t FrameBytes(int w, int h) { return w > 0 && h > 0 ? static_cast<std::size_t>(w) * h * 3 / 2 : 0; }

// Rows of `bytes` pixels `stride` apart: exactly (rows - 1) * stride + bytes bytes.
struct Block {
  Block(FuzzInput& in, int rows, int bytes, int stride)
      : data(static_cast<std::size_t>(rows - 1) * stride + bytes), stride(stride) {
    in.Fill(data.data(), data.size());
    in.Byte();  // the next block gets other bytes
  }
  std::vector<uint8_t> data;
  int stride;
};

void FuzzBlockKernels(FuzzInput& in) {
  const int curStride = in.Range(8, 64), refStride = in.Range(8, 64);
  // Luma: 8 x 8 blocks.
  Block cur(in, 8, 8, curStride), older(in, 8, 8, refStride), newer(in, 8, 8, refStride);
  if (CVideoFilter::CalcBlockSad(cur.data.data(), older.data.data(), curStride, refStride) !=
      CVideoFilter::MMXCalcBlockSad8x8(cur.data.data(), older.data.data(), curStride, refStride))
    __builtin_trap();
  Block plain = cur, vec = cur;
  CVideoFilter::TFOneBlock2(plain.data.data(), older.data.data(), curStride, refStride);
  CVideoFilter::MMXTFOneBlock2(vec.data.data(), older.data.data(), curStride, refStride);
  if (plain.data != vec.data) __builtin_trap();
  plain = cur, vec = cur;
  CVideoFilter::TFOneBlock3(plain.data.data(), older.data.data(), newer.data.data(), curStride, refStride);
  CVideoFilter::MMXTFOneBlock3(vec.data.data(), older.data.data(), newer.data.data(), curStride, refStride);
  if (plain.data != vec.data) __builtin_trap();

  // Chroma: the two 4 x 4 blocks of both planes.
  const int cs = curStride / 2, rs = refStride / 2;
  Block u(in, 4, 4, cs), v(in, 4, 4, cs), uo(in, 4, 4, rs), vo(in, 4, 4, rs), un(in, 4, 4, rs), vn(in, 4, 4, rs);
  Block pu = u, pv = v, vu = u, vv = v;
  CVideoFilter::TFOneChrBlock2(pu.data.data(), uo.data.data(), pv.data.data(), vo.data.data(), cs, rs);
  CVideoFilter::MMXTFOneChrBlock2(vu.data.data(), uo.data.data(), vv.data.data(), vo.data.data(), cs, rs);
  if (pu.data != vu.data || pv.data != vv.data) __builtin_trap();
  pu = u, pv = v, vu = u, vv = v;
  CVideoFilter::TFOneChrBlock3(pu.data.data(), uo.data.data(), pv.data.data(), vo.data.data(), un.data.data(),
                               vn.data.data(), cs, rs);
  CVideoFilter::MMXTFOneChrBlock3(vu.data.data(), uo.data.data(), vv.data.data(), vo.data.data(),
                                  un.data.data(), vn.data.data(), cs, rs);
  if (pu.data != vu.data || pv.data != vv.data) __builtin_trap();

  // The spatial rule on six pixels: it reads one pixel left and right of them
  // and the rows above and below.
  Block rows(in, 3, 8, curStride);
  CVideoFilter::SpaceFilter(rows.data.data() + curStride + 1, curStride);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  FuzzSetup setup(in);
  if ((in.Byte() & 3) == 0) {
    FuzzBlockKernels(in);
    return 0;
  }
  CVideoFilter filter(in.Byte() & 1, in.Byte() & 1);
  int w = 0, h = 0;
  in.Size(1, 360, 200, 1 << 14, &w, &h);
  for (int op = 0; op < 24 && in.remaining() > 0; ++op) {
    switch (in.Byte() % 8) {
      case 0:  // new size, now and then a non-positive one
        in.Size(-2, 360, 200, 1 << 14, &w, &h);
        break;
      case 1:
        filter.StopFilter();
        break;
      case 2:
        if (in.Byte() & 1) {
          filter.ChangeComplexity(in.Byte() % 3 == 0);
        } else {
          // The strength: fixed, estimated, the fixed-threshold filter, and
          // values the filter treats as 0 (negative, not a number).
          const float strengths[] = {0.0f, LC2_STRENGTH_AUTO, -3.0f, __builtin_nanf(""), 0.01f, 1e30f};
          const int pick = in.Byte() % 8;
          filter.SetStrength(pick < 6 ? strengths[pick] : static_cast<float>(in.Range(1, 4000)) / 40.0f);
        }
        break;
      case 3: {
        const std::size_t bytes = FrameBytes(w, h);
        std::unique_ptr<uint8_t[]> frame(new uint8_t[bytes]);
        in.Fill(frame.get(), bytes);
        filter.DoSpaceFilter(frame.get(), w, h);
        break;
      }
      case 4:
        filter.DoTempalFilter(nullptr, w, h, CT_YV12);
        break;
      default: {
        const std::size_t bytes = FrameBytes(w, h);
        std::unique_ptr<uint8_t[]> frame(new uint8_t[bytes]);
        in.Fill(frame.get(), bytes);
        const E_ColorType type = static_cast<E_ColorType>(in.Byte() % 8 == 0 ? in.Range(0, 6) : 4);
        filter.DoTempalFilter(frame.get(), w, h, type);
        break;
      }
    }
  }
  return 0;
}
