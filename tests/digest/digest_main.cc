// Runs every public operation on fixed pseudo-random inputs and prints one
// line "name digest" per operation (FNV-1a 64 of the output bytes). The inputs
// come from a PRNG defined here, so they are the same on every platform: runs
// on different processors, operating systems and emulators, with vector
// implementations limited or not, and with or without a thread pool must
// print identical lines.
//
//   lumoconv2_digest [--impl=NAME] [--threads=N]
//     --impl=NAME   limit the vector implementations (scalar, sse2, ..., all)
//     --threads=N   run every operation with a pool of N threads
#include <lumoconv2/lumoconv2.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// splitmix64: the same sequence everywhere.
class Prng {
 public:
  // Any seed will do, zero included, because Next adds its constant before mixing. Unsigned 64-bit
  // arithmetic wraps in a defined way, which keeps the sequence the same on all platforms.
  explicit Prng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Takes the top 8 bits and spends a whole 64-bit draw on each byte. Changing how many draws a
  // helper makes shifts the later inputs of that generator and so changes the digests.
  uint8_t Byte() { return static_cast<uint8_t>(Next() >> 56); }
  Bytes Fill(std::size_t n) {
    Bytes b(n);
    for (auto& v : b) v = Byte();
    return b;
  }

 private:
  uint64_t state_;
};

// Also turns case names into seeds. Hashing no bytes returns h unchanged, so an operation whose
// output was cleared after a failure prints cbf29ce484222325 and still has its line.
uint64_t Fnv1a(const uint8_t* data, std::size_t n, uint64_t h = 0xCBF29CE484222325ull) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= data[i];
    h *= 0x100000001B3ull;
  }
  return h;
}

void Print(const std::string& name, const Bytes& bytes) {
  std::printf("%s %016" PRIx64 "\n", name.c_str(), Fnv1a(bytes.data(), bytes.size()));
}

// Frames with smooth areas, edges and noise, so that thresholds on both sides
// are crossed (flat noise alone leaves the denoiser and some looks idle).
Bytes Picture(Prng& rng, int width, int height, int channels) {
  Bytes b(static_cast<std::size_t>(width) * height * channels);
  const int cx = static_cast<int>(rng.Next() % 64), cy = static_cast<int>(rng.Next() % 64);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        // The ramp wraps at 256 and has another slope for each channel: 3 per column and 5 per row
        // for channel 0, 6 and 2 for channel 3. The wraps give hard edges besides the 9 x 7
        // checkerboard below.
        const int base = ((x + cx) * (3 + c) + (y + cy) * (5 - c)) & 0xFF;
        const int edge = ((x / 9 + y / 7) & 1) ? 60 : 0;
        const int noise = static_cast<int>(rng.Next() % 9) - 4;
        // Runs from 0 + 0 - 4 + 40 = 36 to 127 + 60 + 4 + 40 = 231, so the clamp isn't reached
        // with these terms.
        int v = base / 2 + edge + noise + 40;
        b[(static_cast<std::size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return b;
}

// --- conversions ---------------------------------------------------------

using ToYv12 = void (*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                        int32_t, int32_t);
using FromYv12 = void (*)(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                          int32_t, int32_t, int32_t);

struct ToYv12Case {
  const char* name;
  ToYv12 fn;
  int bytesPerPixel;
};
struct FromYv12Case {
  const char* name;
  FromYv12 fn;
  int bytesPerPixel;
};

// The name is printed and also seeds the input, so renaming an entry changes its digest as well as
// its label. Each entry has its own generator, so adding one leaves the others' digests alone.
// bytesPerPixel only sizes the packed rows.
constexpr ToYv12Case kToYv12[] = {
    {"ARGBToYV12", ARGBToYV12, 4},     {"RGBAToYV12", RGBAToYV12, 4},     {"ABGRToYV12", ABGRToYV12, 4},
    {"RGB555ToYV12", RGB555ToYV12, 2}, {"RGB565ToYV12", RGB565ToYV12, 2}, {"RGB32ToYV12", RGB32ToYV12, 4},
    {"RGB24ToYV12", RGB24ToYV12, 3},   {"YUY2ToYV12", YUY2ToYV12, 2},     {"UYVYToYV12", UYVYToYV12, 2},
};
constexpr FromYv12Case kFromYv12[] = {
    {"YV12ToARGB", YV12ToARGB, 4},     {"YV12ToRGBA", YV12ToRGBA, 4},     {"YV12ToABGR", YV12ToABGR, 4},
    {"YV12ToRGB555", YV12ToRGB555, 2}, {"YV12ToRGB565", YV12ToRGB565, 2}, {"YV12ToRGB32", YV12ToRGB32, 4},
    {"YV12ToRGB24", YV12ToRGB24, 3},   {"YV12ToYUY2", YV12ToYUY2, 2},     {"YV12ToUYVY", YV12ToUYVY, 2},
};

void Conversions() {
  // Width 70 leaves a remainder for both rounded widths (W16 = 80, W2 = 70);
  // rows have room for 80 pixels and a gap. Heights even and odd, flip both ways.
  constexpr int kWidth = 70, kRoom = 80;
  // Luma rows are 85 bytes apart and chroma rows 43, wider than the 80 and 40 that the rounded
  // widths can reach.
  constexpr int yStride = kRoom + 5, uvStride = kRoom / 2 + 3;
  for (int height : {30, 31}) {
    for (int flip : {0, 1}) {
      const std::string suffix = "/h" + std::to_string(height) + (flip ? "/flip" : "");
      const int uvRows = (height + 1) / 2;
      for (const ToYv12Case& c : kToYv12) {
        Prng rng(Fnv1a(reinterpret_cast<const uint8_t*>(c.name), std::strlen(c.name)) + height + flip);
        const int stride = kRoom * c.bytesPerPixel + 7;
        const Bytes packed = rng.Fill(static_cast<std::size_t>(stride) * height);
        // The whole buffer is hashed, gaps included. The known fill makes a stray write into a gap
        // show up as a changed digest.
        Bytes out(static_cast<std::size_t>(yStride) * height + 2 * static_cast<std::size_t>(uvStride) * uvRows,
                  0xA5);
        uint8_t* y = out.data();
        uint8_t* u = y + static_cast<std::size_t>(yStride) * height;
        uint8_t* v = u + static_cast<std::size_t>(uvStride) * uvRows;
        c.fn(packed.data(), stride, y, u, v, yStride, uvStride, kWidth, height, flip);
        Print(std::string(c.name) + suffix, out);
      }
      for (const FromYv12Case& c : kFromYv12) {
        Prng rng(Fnv1a(reinterpret_cast<const uint8_t*>(c.name), std::strlen(c.name)) + height + flip);
        const Bytes planes =
            rng.Fill(static_cast<std::size_t>(yStride) * height + 2 * static_cast<std::size_t>(uvStride) * uvRows);
        const uint8_t* y = planes.data();
        const uint8_t* u = y + static_cast<std::size_t>(yStride) * height;
        const uint8_t* v = u + static_cast<std::size_t>(uvStride) * uvRows;
        const int stride = kRoom * c.bytesPerPixel + 7;
        Bytes out(static_cast<std::size_t>(stride) * height, 0xA5);
        c.fn(out.data(), stride, y, u, v, yStride, uvStride, kWidth, height, flip);
        Print(std::string(c.name) + suffix, out);
      }
    }
  }
  Prng rng(103);
  // 330 bytes for 15 x 11 pixels of 16 bits. The generator goes on to fill rgb24 below, so the
  // order of the two Fill calls matters for the digests.
  const Bytes words = rng.Fill(2 * 15 * 11);
  std::vector<uint16_t> run(15 * 11);
  std::memcpy(run.data(), words.data(), words.size());
  for (int which = 0; which < 2; ++which) {
    Bytes out(4 * run.size(), 0xA5);
    (which ? RGB565ToRGB32 : RGB555ToRGB32)(run.data(), out.data(), 15, 11);
    Print(which ? "RGB565ToRGB32" : "RGB555ToRGB32", out);
  }
  const Bytes rgb24 = rng.Fill(3 * 37 * 13);
  for (int flip : {0, 1}) {
    Bytes out(4 * 37 * 13, 0xA5);
    RGB24ToRGB32(rgb24.data(), out.data(), 37, 13, flip);
    Print(flip ? "RGB24ToRGB32/flip" : "RGB24ToRGB32", out);
  }
}

// Colour-accurate conversions between frame formats (odd sizes, padded rows).
struct FrameBuffer {
  // The data pointers in frame point into bytes. Moving a FrameBuffer keeps them valid, because
  // the vector hands over its storage; a copy would still point into the source.
  Bytes bytes;
  LC2Frame frame{};
};

// Lays out the planes of a format one after another, each row followed by 3 spare bytes. With a
// generator the buffer becomes random input; with null it is filled with 0xA5 as a destination.
// For I420 at 37 x 23, chroma is 19 x 12, and the total is 40 * 23 + 2 * 22 * 12 = 1448 bytes.
FrameBuffer MakeFrame(LC2PixelFormat format, int w, int h, Prng* fill) {
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  struct PlaneSize {
    int rowBytes, rows;
  };
  PlaneSize planes[3] = {};
  int count = 1;
  switch (format) {
    case LC2_FMT_I420: case LC2_FMT_YV12: planes[0] = {w, h}; planes[1] = planes[2] = {cw, ch}; count = 3; break;
    case LC2_FMT_NV12: case LC2_FMT_NV21: planes[0] = {w, h}; planes[1] = {2 * cw, ch}; count = 2; break;
    case LC2_FMT_I422: planes[0] = {w, h}; planes[1] = planes[2] = {cw, h}; count = 3; break;
    case LC2_FMT_I444: planes[0] = planes[1] = planes[2] = {w, h}; count = 3; break;
    // Two pixels share 4 bytes, so an odd width rounds up to a whole pair: 37 pixels take 76
    // bytes.
    case LC2_FMT_YUY2: case LC2_FMT_UYVY: planes[0] = {4 * cw, h}; break;
    case LC2_FMT_GRAY8: planes[0] = {w, h}; break;
    case LC2_FMT_BGR24: case LC2_FMT_RGB24: planes[0] = {3 * w, h}; break;
    case LC2_FMT_RGB565LE: case LC2_FMT_RGB555LE: planes[0] = {2 * w, h}; break;
    // The remaining formats are taken as 4 bytes per pixel, so a new format of another size needs
    // its own case.
    default: planes[0] = {4 * w, h}; break;
  }
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += static_cast<std::size_t>(planes[i].rowBytes + 3) * planes[i].rows;
  FrameBuffer fb;
  fb.bytes = fill ? fill->Fill(total) : Bytes(total, 0xA5);
  fb.frame.format = format;
  fb.frame.width = w;
  fb.frame.height = h;
  std::size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    fb.frame.data[i] = fb.bytes.data() + offset;
    fb.frame.stride[i] = planes[i].rowBytes + 3;
    offset += static_cast<std::size_t>(planes[i].rowBytes + 3) * planes[i].rows;
  }
  return fb;
}

void FrameConversions() {
  struct Case {
    const char* name;
    LC2PixelFormat from, to;
    LC2Colour colour;  // of the YUV side
  };
  const Case cases[] = {
      {"I420-BGRA/709", LC2_FMT_I420, LC2_FMT_BGRA, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}},
      {"NV12-RGB24/601full", LC2_FMT_NV12, LC2_FMT_RGB24, {LC2_MATRIX_BT601, LC2_RANGE_FULL}},
      {"YUY2-RGBA/2020", LC2_FMT_YUY2, LC2_FMT_RGBA, {LC2_MATRIX_BT2020, LC2_RANGE_LIMITED}},
      {"UYVY-ABGR/601", LC2_FMT_UYVY, LC2_FMT_ABGR, {LC2_MATRIX_BT601, LC2_RANGE_LIMITED}},
      {"I422-YV12/709", LC2_FMT_I422, LC2_FMT_YV12, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}},
      {"BGRA-I420/709", LC2_FMT_BGRA, LC2_FMT_I420, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}},
      {"RGB24-NV21/601full", LC2_FMT_RGB24, LC2_FMT_NV21, {LC2_MATRIX_BT601, LC2_RANGE_FULL}},
      {"RGB565LE-I444/2020full", LC2_FMT_RGB565LE, LC2_FMT_I444, {LC2_MATRIX_BT2020, LC2_RANGE_FULL}},
      {"ARGB-GRAY8/709", LC2_FMT_ARGB, LC2_FMT_GRAY8, {LC2_MATRIX_BT709, LC2_RANGE_LIMITED}},
      {"RGB555LE-BGR24", LC2_FMT_RGB555LE, LC2_FMT_BGR24, {LC2_MATRIX_BT601, LC2_RANGE_LIMITED}},
      {"GRAY8-YUY2/601", LC2_FMT_GRAY8, LC2_FMT_YUY2, {LC2_MATRIX_BT601, LC2_RANGE_LIMITED}},
  };
  for (const Case& c : cases) {
    Prng rng(Fnv1a(reinterpret_cast<const uint8_t*>(c.name), std::strlen(c.name)));
    const FrameBuffer src = MakeFrame(c.from, 37, 23, &rng);
    FrameBuffer dst = MakeFrame(c.to, 37, 23, nullptr);
    // Both sides get the same colour description, so a conversion between two YUV formats changes
    // sampling and layout but not the matrix or range.
    const int rc = LC2ConvertFrame(&src.frame, &c.colour, &dst.frame, &c.colour);
    // A failure prints its code in place of a digest, and the other cases still run.
    if (rc != LC2_OK) {
      std::printf("LC2ConvertFrame/%s error%d\n", c.name, rc);
      continue;
    }
    Print(std::string("LC2ConvertFrame/") + c.name, dst.bytes);
  }
}

// --- scalers and resizers -----------------------------------------------

void Scalers() {
  struct Geometry {
    unsigned sw, sh, dw, dh;
  };
  // Down, up, and the 1-byte direct half-size path (80 x 60 -> 40 x 28).
  const Geometry geometries[] = {{98, 62, 52, 38}, {38, 30, 86, 66}, {80, 60, 40, 28}};
  for (unsigned bpp : {1u, 3u, 4u}) {
    for (const Geometry& g : geometries) {
      Prng rng(1000 + bpp * 10 + g.sw);
      const unsigned stride = g.sw * bpp + 4;
      const Bytes src = rng.Fill(static_cast<std::size_t>(stride) * g.sh);
      const std::string name = "CNewScale/" + std::to_string(bpp) + "/" + std::to_string(g.sw) + "x" +
                               std::to_string(g.sh) + "-" + std::to_string(g.dw) + "x" + std::to_string(g.dh);
      CNewScale scale;
      Bytes out(static_cast<std::size_t>(g.dw) * g.dh * bpp, 0xA5);
      // Scale runs only if Init succeeded. A failure of either clears the output, so the line
      // shows the digest of no bytes.
      if (!scale.Init(g.sw, g.sh, g.dw, g.dh, bpp) || !scale.Scale(src.data(), stride, out.data())) out.clear();
      Print(name, out);
      // The passes again on the loaded source, through the per-size entry.
      Bytes again(out.size(), 0xA5);
      // Relies on the source that Scale loaded above, so it has to come afterwards and use the
      // same object. The entry is picked by pixel size: ScaleI for 1 byte, ScaleIII for 3, ScaleIV
      // for 4.
      const bool ok = bpp == 1 ? scale.ScaleI(again.data()) : bpp == 3 ? scale.ScaleIII(again.data())
                                                                       : scale.ScaleIV(again.data());
      if (!ok) again.clear();
      Print(name + "/again", again);
    }
  }

  struct Plane {
    int sw, sh, dw, dh;
  };
  for (const Plane& p : {Plane{96, 64, 50, 38}, Plane{40, 30, 98, 70}, Plane{64, 48, 64, 48}}) {
    Prng rng(2000 + p.sw + p.dw);
    const Bytes src = rng.Fill(static_cast<std::size_t>(p.sw) * p.sh * 3 / 2);
    Bytes out(static_cast<std::size_t>(p.dw) * p.dh * 3 / 2, 0xA5);
    CYV12PlaneResize resize;
    const int ok = resize.ResizeFrame(src.data(), p.sw, p.sh, out.data(), p.dw, p.dh);
    if (!ok) out.clear();
    Print("CYV12PlaneResize/" + std::to_string(p.sw) + "x" + std::to_string(p.sh) + "-" + std::to_string(p.dw) +
              "x" + std::to_string(p.dh),
          out);
  }

  for (uint32_t format : {0u, 1u, 9u}) {
    const int sw = 90, sh = 58, dw = 60, dh = 44;
    Prng rng(3000 + format);
    // Both buffers are sized at 4 bytes per pixel plus 64 whatever the format, so output bytes
    // that a format leaves unwritten keep 0xA5 and enter the digest.
    const Bytes src = rng.Fill(static_cast<std::size_t>(sw) * sh * 4 + 64);
    Bytes out(static_cast<std::size_t>(dw) * dh * 4 + 64, 0xA5);
    const _VIFHead srcHead{format, sw, sh}, dstHead{format, dw, dh};
    CCovRGBYV12Resize resize;
    if (!resize.Init(&srcHead, &dstHead, 0) || !resize.Convert(src.data(), out.data())) out.clear();
    Print("CCovRGBYV12Resize/" + std::to_string(format), out);
  }
}

// --- effects, warps, overlay ---------------------------------------------

struct Record {
  // Owns the memory that bitmap.bmBits points to, so it must live as long as the bitmap is in use.
  Bytes pixels;
  tagBITMAP bitmap{};
};

// Each record sits in its own allocation, so the bitmap addresses that Pointers collects stay
// valid when the vector grows or is moved. The pictures come from the caller's generator, so the
// count also decides what is drawn afterwards.
std::vector<std::unique_ptr<Record>> Records(Prng& rng, int count, int width, int height, bool premultiplied) {
  std::vector<std::unique_ptr<Record>> records;
  for (int i = 0; i < count; ++i) {
    auto r = std::make_unique<Record>();
    r->pixels = Picture(rng, width, height, 4);
    if (premultiplied) {
      for (std::size_t p = 0; p < r->pixels.size(); p += 4) {
        const int alpha = rng.Byte();
        // Scaling by alpha keeps each colour at or below it, as premultiplied pixels require: 200
        // at alpha 128 becomes 25600 / 255 = 100.
        for (int c = 0; c < 3; ++c) r->pixels[p + c] = static_cast<uint8_t>(r->pixels[p + c] * alpha / 255);
        r->pixels[p + 3] = static_cast<uint8_t>(alpha);
      }
    }
    r->bitmap.bmWidth = width;
    r->bitmap.bmHeight = height;
    r->bitmap.bmWidthBytes = width * 4;
    r->bitmap.bmPlanes = 1;
    r->bitmap.bmBitsPixel = 32;
    r->bitmap.bmBits = r->pixels.data();
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<tagBITMAP*> Pointers(const std::vector<std::unique_ptr<Record>>& records) {
  std::vector<tagBITMAP*> out;
  for (const auto& r : records) out.push_back(&r->bitmap);
  return out;
}

void Effects() {
  constexpr int kMaskW = 72, kMaskH = 64;
  constexpr int kFrameW = 101, kFrameH = 67;  // not multiples of 4
  struct FlagSet {
    const char* name;
    CpuFeatureFlags flags;
  };
  // Each set adds to the one before. The generator below is seeded by effect type alone, so the
  // four sets filter the same pictures and their lines can be compared.
  const FlagSet flagSets[] = {{"plain", 0},
                              {"mmx", CPU_MMX},
                              {"sse", CPU_MMX | CPU_MMXEXT | CPU_SSE},
                              {"sse2", CPU_MMX | CPU_MMXEXT | CPU_SSE | CPU_SSE2}};
  for (int type = 1; type < lumoconv2::FilterTypeCount(); ++type) {
    const lumoconv2::FilterTypeInfo info = lumoconv2::FilterTypeAt(type);
    if (!info.name || !info.available) continue;
    for (const FlagSet& fs : flagSets) {
      Prng rng(5000 + static_cast<uint64_t>(type));
      const auto masks = Records(rng, info.maskCount < 0 ? 0 : info.maskCount, kMaskW, kMaskH, false);
      const std::vector<tagBITMAP*> pointers = Pointers(masks);
      Bytes frame = Picture(rng, kFrameW, kFrameH, 4);
      CDFSFilter filter(fs.flags);
      Bytes out;
      if (filter.Initial(static_cast<DFS::FilterType>(type), &pointers, kMaskW, kMaskH) &&
          filter.DoFilter(frame.data(), kFrameW, kFrameH)) {
        out = frame;
        // A second frame of another size refits the masks.
        Bytes second = Picture(rng, 64, 40, 4);
        if (filter.DoFilter(second.data(), 64, 40)) out.insert(out.end(), second.begin(), second.end());
      }
      Print(std::string(info.name) + "/" + fs.name, out);
    }
  }

  CFishEyeObject fishEye;
  CPinchObject pinch;
  CDragObject drag;
  struct Warp {
    const char* name;
    CBaseObject* object;
  };
  // One object of each kind handles 97 x 45 and then 64 x 64, so the second call also tests the
  // change of size. The result of DoFilter isn't looked at: the frame is hashed even if it came
  // back unchanged.
  for (const Warp& w : {Warp{"CFishEyeObject", &fishEye}, Warp{"CPinchObject", &pinch}, Warp{"CDragObject", &drag}}) {
    for (int size : {0, 1}) {
      const int fw = size ? 64 : 97, fh = size ? 64 : 45;
      Prng rng(6000 + static_cast<uint64_t>(fw));
      Bytes frame = Picture(rng, fw, fh, 4);
      w.object->DoFilter(frame.data(), fw, fh, nullptr);
      Print(std::string(w.name) + "/" + std::to_string(fw) + "x" + std::to_string(fh), frame);
    }
  }
}

// A clock set by hand, passed to the compositor in place of real time, so the overlay output
// doesn't depend on how fast the program runs.
uint32_t g_tick = 0;
uint32_t Tick() { return g_tick; }

void Overlay() {
  Prng rng(7000);
  const auto overlays = Records(rng, 3, 64, 48, true);
  const std::vector<tagBITMAP*> pointers = Pointers(overlays);
  CVideoBgMgr compositor(Tick);
  // Set before Initial, so that a start time read there is 1000 and the offsets below count from
  // it.
  g_tick = 1000;
  Bytes out;
  if (compositor.Initial(&pointers, 100, 64, 48)) {
    for (uint32_t t : {0u, 50u, 150u, 250u, 399u}) {
      g_tick = 1000 + t;
      Bytes frame = Picture(rng, 101, 67, 4);
      if (compositor.DoFilter(frame.data(), 101, 67)) out.insert(out.end(), frame.begin(), frame.end());
    }
    Bytes same = Picture(rng, 64, 48, 4);
    if (compositor.DoFilter(same.data(), 64, 48)) out.insert(out.end(), same.begin(), same.end());
  }
  Print("CVideoBgMgr", out);
}

// --- denoiser -------------------------------------------------------------

// A moving picture with noise: each frame shifts the scene by a few pixels.
Bytes Yv12Frame(Prng& rng, const Bytes& scene, int sceneW, int width, int height, int shiftX, int shiftY) {
  Bytes f(static_cast<std::size_t>(width) * height + 2 * static_cast<std::size_t>(width / 2) * (height / 2));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Reads a window of the scene at (shiftX, shiftY), which must fit: the scene needs at least
      // width + shiftX columns and height + shiftY rows. The noise is -3 to 3.
      const int v = scene[static_cast<std::size_t>(y + shiftY) * sceneW + x + shiftX] + static_cast<int>(rng.Next() % 7) - 3;
      f[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  for (std::size_t i = static_cast<std::size_t>(width) * height; i < f.size(); ++i)
    f[i] = static_cast<uint8_t>(128 + static_cast<int>(rng.Next() % 9) - 4);
  return f;
}

void Denoiser() {
  struct Size {
    int w, h;
  };
  // 96 x 64 divides into whole 8 x 8 blocks; 90 x 50 leaves 2 columns and 2 rows over.
  for (const Size s : {Size{96, 64}, Size{90, 50}}) {
    for (int mmx : {0, 1}) {
      for (int complexity : {0, 1}) {
        for (float strength : {0.0f, 4.0f}) {
          // Seeded by width alone, so all eight settings of a size get the same scene and noise.
          Prng rng(8000 + static_cast<uint64_t>(s.w));
          const int sceneW = s.w + 16, sceneH = s.h + 16;
          const Bytes scene = Picture(rng, sceneW, sceneH, 1);
          CVideoFilter filter(mmx, complexity);
          filter.SetStrength(strength);
          Bytes temporal, spatial;
          for (int i = 0; i < 6; ++i) {
            // Shifts reach 7 columns and 5 rows, within the 16 spare ones of the scene.
            Bytes frame = Yv12Frame(rng, scene, sceneW, s.w, s.h, 2 + i, 3 + (i & 1) * 2);
            // Both filters write in place, so the spatial one gets its own unfiltered copy.
            Bytes copy = frame;
            // The first call only stores its frame and returns 0, so six calls add five frames: 5
            // * 9216 = 46080 bytes at 96 x 64.
            if (filter.DoTempalFilter(frame.data(), s.w, s.h, CT_YV12)) temporal.insert(temporal.end(), frame.begin(), frame.end());
            if (filter.DoSpaceFilter(copy.data(), s.w, s.h)) spatial.insert(spatial.end(), copy.begin(), copy.end());
          }
          const std::string name = "CVideoFilter/" + std::to_string(s.w) + "x" + std::to_string(s.h) + "/mmx" +
                                   std::to_string(mmx) + "/c" + std::to_string(complexity) +
                                   (strength > 0 ? "/strength" : "");
          Print(name + "/temporal", temporal);
          Print(name + "/spatial", spatial);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--impl=", 7) == 0) {
      // The limit is set while arguments are parsed, before the first operation runs. An unknown
      // name ends the program with no digest printed.
      if (!lumoconv2::LimitImplementations(argv[i] + 7)) {
        std::fprintf(stderr, "unknown implementation '%s'\n", argv[i] + 7);
        return 2;
      }
    } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      threads = std::atoi(argv[i] + 10);
    } else {
      std::fprintf(stderr, "usage: %s [--impl=NAME] [--threads=N]\n", argv[0]);
      return 2;
    }
  }
  // Declared before use so that it is destroyed after it: the UseThreads object goes first, while
  // its pool still exists.
  std::unique_ptr<lumoconv2::ThreadPool> pool;
  std::unique_ptr<lumoconv2::UseThreads> use;
  if (threads > 1) {
    pool = std::make_unique<lumoconv2::ThreadPool>(threads);
    use = std::make_unique<lumoconv2::UseThreads>(*pool);
  }
  // Each step seeds its own generators, so the order here decides only the order of the lines. A
  // failed operation shows in its line and not in the exit code.
  Conversions();
  FrameConversions();
  Scalers();
  Effects();
  Overlay();
  Denoiser();
  return 0;
}
