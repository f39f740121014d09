// The strength-controlled denoiser: padded picture history, predictive motion
// search, noise tracking with scene-cut detection, and the block-by-block blend.
#include "denoise/strength_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <new>

namespace lumoconv2 {

namespace {

constexpr int kBlock = 16;        // luma block side; chroma blocks are 8 x 8
constexpr int kLumaPad = 32;      // replicated border, luma (chroma: half)
constexpr int kRange = 24;        // largest vector component, luma pixels
constexpr int kHalfRange = 2 * kRange;
constexpr int kFastMotion = 4;  // the same in the half pixels of the vectors
constexpr int kHalfScale1 = 1182;  // 1024 / sqrt(3 / 4)
constexpr int kHalfScale2 = 1295;  // 1024 / sqrt(5 / 8)
constexpr int kBlockPixels = kBlock * kBlock + 2 * (kBlock / 2) * (kBlock / 2);
constexpr float kResidualPerSigma = 1.128f;  // E|a - b| per sigma, two noisy samples
// Pictures of at least this many blocks sample every kSampleStep-th block in
// each direction for their residual statistics.
constexpr int kSampledFrom = 2048;
constexpr int kSampleStep = 4;
// A scene cut: the median residual of a frame pair exceeds this many times the
// level followed so far plus a margin (in 8-bit levels).
constexpr float kCutRatio = 2.5f;
constexpr float kCutMargin = 1.0f;
// The older reference is the filter's own output: it weighs this many times the
// current pixel when everything agrees.
constexpr int kOlderWeight = 5;

int Round(float v) { return static_cast<int>(v + 0.5f); }

BlendWeights MakeBlendWeights(float sigma) {
  BlendWeights w;
  // Generous limits (differences of noise alone reach them rarely): matched
  // blocks blend almost fully, the block gates catch what does not match.
  w.older = MakeRamp(Round(4.8f * sigma), Round(9.6f * sigma), 64);
  w.newer = MakeRamp(Round(5.6f * sigma), Round(11.2f * sigma), 64);
  w.olderBoth = static_cast<int16_t>(128 * kOlderWeight / (kOlderWeight + 2));
  w.newerBoth = static_cast<int16_t>(128 / (kOlderWeight + 2));
  w.olderAlone = static_cast<int16_t>(128 * kOlderWeight / (kOlderWeight + 1));
  w.newerAlone = 64;
  return w;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

TemporalParams MakeTemporalParams(float lumaSigma, float chromaSigma) {
  TemporalParams p;
  p.luma = MakeBlendWeights(lumaSigma);
  p.chroma = MakeBlendWeights(chromaSigma);
  // Expected cost of a matched block: every pixel differs by noise only.
  const float expected = kResidualPerSigma * (kBlock * kBlock * lumaSigma + kBlock * kBlock / 2 * chromaSigma);
  p.exitCost = Round(1.3f * expected) + kBlockPixels / 2;
  p.zeroBias = Round(0.15f * expected) + kBlockPixels / 6;
  p.gateFull = Round(1.6f * expected) + kBlockPixels;
  p.gateNone = Round(3.0f * expected) + 5 * kBlockPixels / 2;
  return p;
}

int BlockGate(int cost, const TemporalParams& params) {
  if (cost <= params.gateFull) return 64;
  if (cost >= params.gateNone) return 0;
  return 64 * (params.gateNone - cost) / (params.gateNone - params.gateFull);
}

Ramp MakeSpaceGate(float sigma) { return MakeRamp(Round(22.0f * sigma), Round(34.0f * sigma), 16); }

namespace {

// Levels beyond 8-bit range act as the largest one.
constexpr float kMaxStrength = 255.0f;
float Bounded(float strength) { return strength > kMaxStrength ? kMaxStrength : strength; }

}  // namespace

StrengthFilter::StrengthFilter(float strength) : strength_(Bounded(strength)), kernels_(SelectStrengthKernels()) {}

void StrengthFilter::SetStrength(float strength) {
  strength = Bounded(strength);
  if (strength != strength_) {
    for (auto& t : residualNoise_) t.Reset();
    for (auto& t : spatialNoise_) t.Reset();
  }
  strength_ = strength;
}

void StrengthFilter::Restart() {
  count_ = 0;
  lastCut_ = false;
  for (auto& t : residualNoise_) t.Reset();
}

namespace {

// Clean pictures measure a little "noise" too (interpolation, resampling, fine
// texture): the filters work with estimates less this level, in quadrature.
constexpr float kCleanFloor = 0.8f;

float WithoutFloor(float sigma) {
  return sigma > kCleanFloor ? std::sqrt(sigma * sigma - kCleanFloor * kCleanFloor) : 0.0f;
}

}  // namespace

float StrengthFilter::TemporalNoise(int plane) const {
  return estimating() ? residualNoise_[plane != 0].value() : strength_;
}

float StrengthFilter::SpatialNoise(int plane) const {
  return estimating() ? spatialNoise_[plane != 0].value() : strength_;
}

float StrengthFilter::TemporalStrength(int plane) const {
  return estimating() ? WithoutFloor(TemporalNoise(plane)) : strength_;
}

float StrengthFilter::SpatialStrength(int plane) const {
  return estimating() ? WithoutFloor(SpatialNoise(plane)) : strength_;
}

bool StrengthFilter::Prepare(int w, int h) {
  if (w == width_ && h == height_ && frameSize_ > 0) return true;
  try {
    return Allocate(w, h);
  } catch (const std::bad_alloc&) {
    width_ = height_ = frameSize_ = 0;  // the next frame prepares again
    return false;
  }
}

bool StrengthFilter::Allocate(int w, int h) {
  width_ = height_ = frameSize_ = 0;
  const int64_t frameSize = static_cast<int64_t>(w) * h * 3 / 2;
  if (w < 1 || h < 1 || frameSize > std::numeric_limits<int32_t>::max() / 2) return false;
  width_ = w;
  height_ = h;
  frameSize_ = static_cast<int>(frameSize);
  count_ = 0;
  lastCut_ = false;
  for (auto& t : residualNoise_) t.Reset();
  const int pw = (w + kBlock - 1) / kBlock * kBlock, ph = (h + kBlock - 1) / kBlock * kBlock;
  bw_ = pw / kBlock;
  bh_ = ph / kBlock;
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  std::size_t total = 0;
  for (int k = 0; k < 3; ++k) {
    Plane& p = planes_[k];
    const int div = k == 0 ? 1 : 2;
    p.w = w / div;
    p.h = h / div;
    p.pw = pw / div;
    p.ph = ph / div;
    p.pad = kLumaPad / div;
    p.stride = p.pw + 2 * p.pad;
    p.frameOffset = k == 0 ? 0 : k == 1 ? luma : luma * 5 / 4;
    p.bytes = static_cast<std::size_t>(p.stride) * (p.ph + 2 * p.pad);
    p.origin = total + static_cast<std::size_t>(p.pad) * p.stride + p.pad;
    total += p.bytes;
  }
  // Frame bytes no plane covers (only for odd sizes) travel with their frame.
  gapRanges_.clear();
  const std::size_t chroma = static_cast<std::size_t>(planes_[1].w) * planes_[1].h;
  const std::size_t ends[3] = {luma, planes_[1].frameOffset + chroma, planes_[2].frameOffset + chroma};
  const std::size_t nexts[3] = {planes_[1].frameOffset, planes_[2].frameOffset, static_cast<std::size_t>(frameSize_)};
  std::size_t gapBytes = 0;
  for (int k = 0; k < 3; ++k)
    if (nexts[k] > ends[k]) {
      gapRanges_.emplace_back(ends[k], nexts[k] - ends[k]);
      gapBytes += nexts[k] - ends[k];
    }
  for (Slot& s : slots_) {
    s.data.assign(total, 0);
    s.gaps.assign(gapBytes, 0);
  }
  const std::size_t blocks = static_cast<std::size_t>(bw_) * bh_;
  forward_.assign(blocks, S_MV{0, 0});
  backward_.assign(blocks, S_MV{0, 0});
  lastForward_.assign(blocks, S_MV{0, 0});
  for (auto& h : halfPel_) h.assign(static_cast<std::size_t>(planes_[1].stride) * (kBlock / 2), 0);
  for (auto& h : halfLuma_) h.assign(static_cast<std::size_t>(planes_[0].stride) * kBlock, 0);
  return true;
}

void StrengthFilter::ExtendBorders(Slot& slot) {
  for (const Plane& p : planes_) {
    uint8_t* o = slot.at(p);
    if (p.w == 0 || p.h == 0) {
      std::memset(slot.data.data() + (p.origin - static_cast<std::size_t>(p.pad) * p.stride - p.pad), 128, p.bytes);
      continue;
    }
    const int right = p.pw - p.w + p.pad;
    for (int y = 0; y < p.h; ++y) {
      uint8_t* row = o + static_cast<std::ptrdiff_t>(y) * p.stride;
      std::memset(row - p.pad, row[0], static_cast<std::size_t>(p.pad));
      std::memset(row + p.w, row[p.w - 1], static_cast<std::size_t>(right));
    }
    const uint8_t* first = o - p.pad;
    const uint8_t* last = o + static_cast<std::ptrdiff_t>(p.h - 1) * p.stride - p.pad;
    for (int y = -p.pad; y < 0; ++y)
      std::memcpy(o + static_cast<std::ptrdiff_t>(y) * p.stride - p.pad, first, static_cast<std::size_t>(p.stride));
    for (int y = p.h; y < p.ph + p.pad; ++y)
      std::memcpy(o + static_cast<std::ptrdiff_t>(y) * p.stride - p.pad, last, static_cast<std::size_t>(p.stride));
  }
}

void StrengthFilter::Load(const uint8_t* frame, Slot& slot) {
  for (const Plane& p : planes_) {
    uint8_t* o = slot.at(p);
    for (int y = 0; y < p.h; ++y)
      std::memcpy(o + static_cast<std::ptrdiff_t>(y) * p.stride, frame + p.frameOffset + static_cast<std::size_t>(y) * p.w,
                  static_cast<std::size_t>(p.w));
  }
  std::size_t g = 0;
  for (const auto& r : gapRanges_) {
    std::memcpy(slot.gaps.data() + g, frame + r.first, r.second);
    g += r.second;
  }
  ExtendBorders(slot);
}

void StrengthFilter::StoreRows(Slot& slot, int by, uint8_t* frame) {
  for (int pi = 0; pi < 3; ++pi) {
    const Plane& p = planes_[pi];
    const int size = pi == 0 ? kBlock : kBlock / 2;
    const uint8_t* o = slot.at(p);
    for (int y = size * by; y < size * (by + 1) && y < p.h; ++y)
      std::memcpy(frame + p.frameOffset + static_cast<std::size_t>(y) * p.w, o + static_cast<std::ptrdiff_t>(y) * p.stride,
                  static_cast<std::size_t>(p.w));
  }
}

void StrengthFilter::StoreGaps(Slot& slot, uint8_t* frame) {
  std::size_t g = 0;
  for (const auto& r : gapRanges_) {
    std::memcpy(frame + r.first, slot.gaps.data() + g, r.second);
    g += r.second;
  }
}

int StrengthFilter::Temporal(uint8_t* frame, int w, int h, bool motionSearch) {
  if (!frame || !Prepare(w, h)) return 0;
  Load(frame, slots_[current_]);
  int produced = 0;
  if (count_ == 0) {
    count_ = 1;
    std::fill(lastForward_.begin(), lastForward_.end(), S_MV{0, 0});
  } else {
    // The frame is stored already: it receives the filtered middle picture
    // block row by block row.
    Filter(count_ == 1 ? nullptr : &slots_[older_], slots_[previous_], slots_[current_], motionSearch, frame);
    StoreGaps(slots_[previous_], frame);
    if (count_ < std::numeric_limits<int>::max()) ++count_;
    produced = 1;
  }
  const int freed = older_;
  older_ = previous_;
  previous_ = current_;
  current_ = freed;
  return produced;
}

// Predictive search of one 16x16 block (cost: luma SAD plus both chroma SADs):
// the vector of the same block one frame earlier, taken when it matches within
// the noise and zero does no better; the zero vector, likewise; then, given the field being
// built, those of the left, upper and upper-right neighbours; a coarse star of
// radius 4, 8 and 16 pixels where none of them matches; finally a descent in
// single pixels and one round of half pixels, while no candidate matches within
// the noise. Zero keeps an advantage of zeroBias over every other vector.
StrengthFilter::BlockMatch StrengthFilter::SearchBlock(Slot& cur, Slot& ref, int bx, int by,
                                                       const TemporalParams& params, S_MV predicted,
                                                       const S_MV* field, bool motion) {
  const int ls = planes_[0].stride, cs = planes_[1].stride;
  const uint8_t* cl = cur.at(planes_[0]);
  const uint8_t* c1 = cur.at(planes_[1]);
  const uint8_t* c2 = cur.at(planes_[2]);
  const StrengthKernels& k = kernels_;
  const int b = by * bw_ + bx;
  const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(kBlock * by) * ls + kBlock * bx;
  const std::ptrdiff_t cat = static_cast<std::ptrdiff_t>(kBlock / 2 * by) * cs + kBlock / 2 * bx;
  // The luma SAD alone already rules out a candidate whose luma costs as much
  // as the best: its chroma is then not compared (the choice is the same).
  // Chroma of an odd vector sits half a pixel off the grid (ChromaRef).
  // Vectors are in half pixels: odd components are interpolated (LumaRef,
  // ChromaRef).
  auto cost = [&](int vx, int vy, int bound, int* lc, int* cc) {
    const S_MV v{static_cast<int16_t>(vx), static_cast<int16_t>(vy)};
    // Interpolating averages the reference's noise in part: E|a - b| falls to
    // sqrt(3 / 4) of itself with b averaged over two pixels, to sqrt(5 / 8)
    // over four. Half-pixel SADs are scaled back by as much, so noise alone
    // never favours them and only a better alignment does.
    const int odd = (vx & 1) + (vy & 1);
    const int sad = k.sad16(cl + at, LumaRef(ref, at, v, halfLuma_[0].data()), ls);
    *lc = odd == 0 ? sad : odd == 1 ? sad * kHalfScale1 / 1024 : sad * kHalfScale2 / 1024;
    if (*lc >= bound) return *lc;
    const S_MV cv = ChromaVector(v);
    *cc = k.sad8(c1 + cat, ChromaRef(ref, 1, cat, cv, halfPel_[0].data()), cs) +
          k.sad8(c2 + cat, ChromaRef(ref, 2, cat, cv, halfPel_[1].data()), cs);
    return *lc + *cc;
  };
  constexpr int kNoBound = std::numeric_limits<int>::max();
  int bestL = 0, bestC = 0, bestX = 0, bestY = 0, best = 0;
  const S_MV p{static_cast<int16_t>(Clamp(predicted.x, -kHalfRange, kHalfRange)),
               static_cast<int16_t>(Clamp(predicted.y, -kHalfRange, kHalfRange))};
  // Motion that goes on as before, matching within the noise, needs no
  // candidate but zero (whose chroma is compared only if its luma can win).
  bool found = false;
  if (motion && (p.x != 0 || p.y != 0)) {
    best = cost(p.x, p.y, kNoBound, &bestL, &bestC);
    bestX = p.x, bestY = p.y;
    found = best <= params.exitCost;
  }
  // After a continued motion of more than kFastMotion half pixels a still
  // block is not expected; zero is not tried then.
  int zl = 0, zc = 0, zero = std::numeric_limits<int>::max();
  if (!found || (std::abs(p.x) <= kFastMotion && std::abs(p.y) <= kFastMotion)) {
    zero = cost(0, 0, found ? best + params.zeroBias + 1 : kNoBound, &zl, &zc);
    if ((bestX == 0 && bestY == 0) || zero - params.zeroBias <= best) {
      best = zero - params.zeroBias, bestX = 0, bestY = 0, bestL = zl, bestC = zc;
    }
  }
  if (motion && !found && zero > params.exitCost) {
    auto tryAt = [&](int vx, int vy) {
      vx = Clamp(vx, -kHalfRange, kHalfRange);
      vy = Clamp(vy, -kHalfRange, kHalfRange);
      if ((vx == 0 && vy == 0) || (vx == bestX && vy == bestY) || (vx == p.x && vy == p.y)) return false;
      int lc, cc = 0;
      const int c = cost(vx, vy, best, &lc, &cc);
      if (c >= best) return false;
      best = c, bestX = vx, bestY = vy, bestL = lc, bestC = cc;
      return true;
    };
    if (field) {
      if (bx > 0) tryAt(field[b - 1].x, field[b - 1].y);
      if (by > 0) {
        tryAt(field[b - bw_].x, field[b - bw_].y);
        if (bx + 1 < bw_) tryAt(field[b - bw_ + 1].x, field[b - bw_ + 1].y);
      }
    }
    // A predictor that matches within the noise is taken as it is.
    if (best > params.exitCost) {
      const int cx = bestX, cy = bestY;
      for (int r : {8, 16, 32}) {
        const int star[8][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}, {r, r}, {-r, r}, {r, -r}, {-r, -r}};
        for (const auto& s : star) tryAt(cx + s[0], cy + s[1]);
      }
    }
    // Whole-pixel steps, then, where still nothing matches within the noise,
    // the eight half-pixel positions around the best.
    for (int step : {2, 1}) {
      for (int round = 0; round < (step == 2 ? 16 : 1) && best > params.exitCost; ++round) {
        const int cx = bestX, cy = bestY;
        bool moved = false;
        moved |= tryAt(cx + step, cy);
        moved |= tryAt(cx - step, cy);
        moved |= tryAt(cx, cy + step);
        moved |= tryAt(cx, cy - step);
        if (!moved || step == 1) {
          moved |= tryAt(cx + step, cy + step);
          moved |= tryAt(cx - step, cy + step);
          moved |= tryAt(cx + step, cy - step);
          moved |= tryAt(cx - step, cy - step);
        }
        if (!moved) break;
      }
    }
  }
  BlockMatch m;
  m.mv.x = static_cast<int16_t>(bestX);
  m.mv.y = static_cast<int16_t>(bestY);
  m.lumaCost = bestL;
  m.chromaCost = bestC;
  return m;
}

const uint8_t* StrengthFilter::LumaRef(Slot& ref, std::ptrdiff_t at, S_MV v, uint8_t* scratch) {
  const Plane& p = planes_[0];
  const uint8_t* src = ref.at(p) + at + static_cast<std::ptrdiff_t>(v.y >> 1) * p.stride + (v.x >> 1);
  if (((v.x | v.y) & 1) == 0) return src;
  kernels_.halfPel(scratch, src, p.stride, kBlock, (v.x & 1) != 0, (v.y & 1) != 0);
  return scratch;
}

S_MV StrengthFilter::ChromaVector(S_MV v) {
  // Half of a half-pixel luma vector, to the nearest half chroma pixel.
  return S_MV{static_cast<int16_t>((v.x + 1) >> 1), static_cast<int16_t>((v.y + 1) >> 1)};
}

const uint8_t* StrengthFilter::ChromaRef(Slot& ref, int plane, std::ptrdiff_t at, S_MV v, uint8_t* scratch) {
  const Plane& p = planes_[plane];
  const uint8_t* src = ref.at(p) + at + static_cast<std::ptrdiff_t>(v.y >> 1) * p.stride + (v.x >> 1);
  if (((v.x | v.y) & 1) == 0) return src;
  kernels_.halfPel(scratch, src, p.stride, 8, (v.x & 1) != 0, (v.y & 1) != 0);
  return scratch;
}

void StrengthFilter::Filter(Slot* older, Slot& middle, Slot& newer, bool motion, uint8_t* out) {
  TemporalParams params = MakeTemporalParams(TemporalStrength(0), TemporalStrength(1));
  // Residuals of the forward match on a grid of blocks (every block of small
  // pictures) decide, before anything is blended, on a scene cut and the noise.
  const int step = static_cast<int64_t>(bw_) * bh_ >= kSampledFrom ? kSampleStep : 1;
  sampleLuma_.clear();
  sampleChroma_.clear();
  for (int by = 0; by < bh_; by += step)
    for (int bx = 0; bx < bw_; bx += step) {
      const BlockMatch m = SearchBlock(middle, newer, bx, by, params, lastForward_[by * bw_ + bx], nullptr, motion);
      sampleLuma_.push_back(m.lumaCost);
      sampleChroma_.push_back(m.chromaCost);
    }
  // The residual noise of this frame pair against the level followed so far:
  // a jump far above it is a scene cut, and nothing is blended across it. Twice
  // in a row it is the noise that has risen, and the level follows at once.
  const float lumaResidual = NoiseFromResiduals(sampleLuma_, kBlock * kBlock);
  const float chromaResidual = NoiseFromResiduals(sampleChroma_, kBlock * kBlock / 2);
  const bool cut = residualNoise_[0].known() && lumaResidual > kCutRatio * residualNoise_[0].value() + kCutMargin;
  if (cut && lastCut_) {
    for (auto& t : residualNoise_) t.Reset();
  }
  if (!cut || lastCut_) {
    residualNoise_[0].Add(lumaResidual);
    residualNoise_[1].Add(chromaResidual);
    if (estimating()) params = MakeTemporalParams(TemporalStrength(0), TemporalStrength(1));
  }
  const bool cutBehind = lastCut_;
  lastCut_ = cut;
  // Each block is searched both ways and blended at once, while its pixels are
  // in the cache. A search reads the middle picture only at its own block, so
  // blending a block changes no later search.
  const StrengthKernels& k = kernels_;
  for (int by = 0; by < bh_; ++by) {
    for (int bx = 0; bx < bw_; ++bx) {
      const int b = by * bw_ + bx;
      const S_MV last = lastForward_[b];
      const BlockMatch f = SearchBlock(middle, newer, bx, by, params, last, forward_.data(), motion);
      forward_[b] = f.mv;
      BlockMatch u;
      if (older) {
        const S_MV back{static_cast<int16_t>(-last.x), static_cast<int16_t>(-last.y)};
        u = SearchBlock(middle, *older, bx, by, params, back, backward_.data(), motion);
        backward_[b] = u.mv;
      }
      const int gateNewer = cut ? 0 : BlockGate(f.lumaCost + f.chromaCost, params);
      const int gateOlder = older && !cutBehind ? BlockGate(u.lumaCost + u.chromaCost, params) : 0;
      if (gateNewer == 0 && gateOlder == 0) continue;
      Slot& past = older ? *older : newer;
      for (int pi = 0; pi < 3; ++pi) {
        const Plane& p = planes_[pi];
        const int size = pi == 0 ? kBlock : kBlock / 2;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(size * by) * p.stride + size * bx;
        if (pi == 0) {
          const uint8_t* n = LumaRef(newer, at, f.mv, halfLuma_[0].data());
          const uint8_t* o = LumaRef(past, at, u.mv, halfLuma_[1].data());
          k.blend(middle.at(p) + at, o, n, p.stride, size, params.luma, gateOlder, gateNewer);
        } else {
          const uint8_t* n = ChromaRef(newer, pi, at, ChromaVector(f.mv), halfPel_[0].data());
          const uint8_t* o = ChromaRef(past, pi, at, ChromaVector(u.mv), halfPel_[1].data());
          k.blend(middle.at(p) + at, o, n, p.stride, size, params.chroma, gateOlder, gateNewer);
        }
      }
    }
    StoreRows(middle, by, out);
  }
  ExtendBorders(middle);
  lastForward_.swap(forward_);
}

void StrengthFilter::Spatial(uint8_t* frame, int w, int h) {
  if (!frame || w < 1 || h < 1) return;
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  struct View {
    uint8_t* data;
    int w, h;
  };
  const View views[3] = {{frame, w, h}, {frame + luma, w / 2, h / 2}, {frame + luma * 5 / 4, w / 2, h / 2}};
  if (estimating()) {
    spatialNoise_[0].Add(EstimatePlaneNoise(views[0].data, views[0].w, views[0].h, views[0].w));
    const float a = EstimatePlaneNoise(views[1].data, views[1].w, views[1].h, views[1].w);
    const float b = EstimatePlaneNoise(views[2].data, views[2].w, views[2].h, views[2].w);
    spatialNoise_[1].Add(a < 0 || b < 0 ? std::max(a, b) : 0.5f * (a + b));
  }
  std::vector<uint8_t> rows;
  for (int k = 0; k < 3; ++k) {
    const View& v = views[k];
    if (v.w < 3 || v.h < 3) continue;
    const Ramp gate = MakeSpaceGate(SpatialStrength(k));
    if (gate.full == 0) continue;
    // Each row is filtered from copies of itself and the row above as they
    // were before filtering.
    const std::size_t rw = static_cast<std::size_t>(v.w);
    rows.resize(2 * rw);
    uint8_t* above = rows.data();
    uint8_t* cur = rows.data() + rw;
    std::memcpy(above, v.data, rw);
    for (int y = 1; y < v.h - 1; ++y) {
      uint8_t* row = v.data + static_cast<std::size_t>(y) * rw;
      std::memcpy(cur, row, rw);
      kernels_.spaceRow(row + 1, above + 1, cur + 1, row + rw + 1, v.w - 2, gate);
      std::swap(above, cur);
    }
  }
}

}  // namespace lumoconv2
