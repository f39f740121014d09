// The strength-controlled denoiser: padded picture history, predictive motion
// search, noise tracking with scene-cut detection, and the block-by-block blend.
#include "denoise/strength_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <new>

#include "common/parallel.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lumoconv2 {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

bool PageBuffer::Assign(std::size_t bytes) {
  data_.reset();
  // Pictures of a large page or more take whole large pages, aligned to them
  // (AlignedAlloc rounds the size up); the advice is a hint, refused or not.
  const bool large = bytes >= kLargePage;
  data_.reset(static_cast<uint8_t*>(AlignedAlloc(large ? kLargePage : 64, bytes)));
  if (!data_) return false;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (large) madvise(data_.get(), (bytes + kLargePage - 1) / kLargePage * kLargePage, MADV_HUGEPAGE);
#endif
  std::memset(data_.get(), 0, bytes);
  return true;
}

namespace {

constexpr int kBlock = 16;        // luma block side; chroma blocks are 8 x 8
constexpr int kLumaPad = 32;      // replicated border, luma (chroma: half)
constexpr int kRange = 24;        // largest vector component, luma pixels
constexpr int kHalfRange = 2 * kRange;
constexpr int kFastMotion = 4;  // the same in the half pixels of the vectors
constexpr int kMaxPredictors = 5;  // of one search
constexpr int kHalfScale1 = 1182;  // 1024 / sqrt(3 / 4)
constexpr int kHalfScale2 = 1295;  // 1024 / sqrt(5 / 8)
constexpr int kBlockPixels = kBlock * kBlock + 2 * (kBlock / 2) * (kBlock / 2);
constexpr float kResidualPerSigma = 1.128f;  // E|a - b| per sigma, two noisy samples
// Pictures of at least this many blocks sample every kSampleStep-th block in
// each direction for their residual statistics.
constexpr int kSampledFrom = 2048;
constexpr int kSampleStep = 4;
// The noise level takes the residuals of at most about this many of them
// (plenty for a median).
constexpr std::size_t kMaxSpreadSamples = 256;
// A scene cut: the median residual of a frame pair exceeds this many times the
// level followed so far plus a margin (in 8-bit levels).
constexpr float kCutRatio = 2.5f;
constexpr float kCutMargin = 1.0f;
// A block whose search ended too far off to blend searches only its
// predictors next time, except every kRetryPeriod-th frame (staggered over the
// blocks), when new motion may have come within reach.
constexpr int kRetryPeriod = 4;
constexpr int kFarForward = 1, kFarBackward = 2;
// The older reference is the filter's own output: it weighs this many times the
// current pixel when everything agrees.
constexpr int kOlderWeight = 5;

int Round(float v) { return static_cast<int>(v + 0.5f); }

// A half-pixel SAD (or residual) scaled to what a whole-pixel one measures on
// noise alone: interpolating averages part of the reference's noise away.
int HalfPelUnbiased(int sad, bool hx, bool hy) {
  return !hx && !hy ? sad : hx != hy ? sad * kHalfScale1 / 1024 : sad * kHalfScale2 / 1024;
}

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
  for (int k = 0; k < 2; ++k) {
    Plane& p = planes_[k];
    const int div = k == 0 ? 1 : 2;
    p.w = w / div;
    p.h = h / div;
    p.pw = pw / div;
    p.ph = ph / div;
    p.pad = kLumaPad / div;
    p.step = div;
    p.stride = (p.pw + 2 * p.pad) * p.step;
    p.frameOffset[0] = k == 0 ? 0 : luma;
    p.frameOffset[1] = k == 0 ? 0 : luma * 5 / 4;
    p.bytes = static_cast<std::size_t>(p.stride) * (p.ph + 2 * p.pad);
    p.origin = total + static_cast<std::size_t>(p.pad) * p.stride + static_cast<std::size_t>(p.pad) * p.step;
    total += p.bytes;
  }
  // Frame bytes no plane covers (only for odd sizes) travel with their frame.
  gapRanges_.clear();
  const std::size_t chroma = static_cast<std::size_t>(planes_[1].w) * planes_[1].h;
  const std::size_t u = planes_[1].frameOffset[0], v = planes_[1].frameOffset[1];
  const std::size_t ends[3] = {luma, u + chroma, v + chroma};
  const std::size_t nexts[3] = {u, v, static_cast<std::size_t>(frameSize_)};
  std::size_t gapBytes = 0;
  for (int k = 0; k < 3; ++k)
    if (nexts[k] > ends[k]) {
      gapRanges_.emplace_back(ends[k], nexts[k] - ends[k]);
      gapBytes += nexts[k] - ends[k];
    }
  for (Slot& s : slots_) {
    if (!s.data.Assign(total)) throw std::bad_alloc();
    s.gaps.assign(gapBytes, 0);
  }
  const std::size_t blocks = static_cast<std::size_t>(bw_) * bh_;
  forward_.assign(blocks, S_MV{0, 0});
  backward_.assign(blocks, S_MV{0, 0});
  lastForward_.assign(blocks, S_MV{0, 0});
  farOff_.assign(blocks, 0);
  sampleStep_ = static_cast<int64_t>(bw_) * bh_ >= kSampledFrom ? kSampleStep : 1;
  sampleW_ = (bw_ + sampleStep_ - 1) / sampleStep_;
  sampleH_ = (bh_ + sampleStep_ - 1) / sampleStep_;
  const std::size_t samples = static_cast<std::size_t>(sampleW_) * sampleH_;
  sampled_.assign(samples, S_MV{0, 0});
  sampleLuma_.assign(samples, 0);
  spreadEvery_ = static_cast<int>((samples + kMaxSpreadSamples - 1) / kMaxSpreadSamples);
  const std::size_t spreads = (samples + spreadEvery_ - 1) / spreadEvery_;
  sampleLumaSpread_.assign(spreads, 0);
  sampleChromaSpread_.assign(spreads, 0);
  scratch_.clear();
  if (ReserveScratch(1)) return true;
  width_ = height_ = frameSize_ = 0;  // the next frame prepares again
  return false;
}

namespace {

// Bands of `rows` rows (starting at multiples of `granule`) for the calling
// thread's pool: 1 without one.
int BandCount(int rows, int granule) {
  const int threads = CurrentThreadCount();
  const int granules = (rows + granule - 1) / granule;
  return threads <= 1 || granules <= 1 ? 1 : std::min(threads * 4, granules);
}

// fn(band, begin, end) for every one of `bands` bands of [0, rows), in
// parallel on the pool.
template <class Fn>
void RunBands(int bands, int rows, int granule, const Fn& fn) {
  if (rows <= 0) return;
  if (bands <= 1) return fn(0, 0, rows);
  const int64_t granules = (rows + granule - 1) / granule;
  RunTasks(bands, [&](int i) {
    const int begin = static_cast<int>(granules * i / bands * granule);
    const int end = std::min<int>(rows, static_cast<int>(granules * (i + 1) / bands * granule));
    if (begin < end) fn(i, begin, end);
  });
}

}  // namespace

void StrengthFilter::ExtendRows(Slot& slot, const uint8_t* frame, int y0, int y1) {
  for (int k = 0; k < 2; ++k) {
    const Plane& p = planes_[k];
    if (p.w == 0 || p.h == 0) continue;
    uint8_t* o = slot.at(p);
    const int right = p.pw - p.w + p.pad;
    const int end = std::min(p.h, k == 0 ? y1 : y1 / 2);
    for (int y = k == 0 ? y0 : y0 / 2; y < end; ++y) {
      uint8_t* row = o + static_cast<std::ptrdiff_t>(y) * p.stride;
      const std::size_t at = static_cast<std::size_t>(y) * p.w;
      if (k == 0) {
        if (frame) std::memcpy(row, frame + at, static_cast<std::size_t>(p.w));
        std::memset(row - p.pad, row[0], static_cast<std::size_t>(p.pad));
        std::memset(row + p.w, row[p.w - 1], static_cast<std::size_t>(right));
        continue;
      }
      if (frame) kernels_.pairRow(row, frame + p.frameOffset[0] + at, frame + p.frameOffset[1] + at, p.w);
      for (int x = -p.pad; x < 0; ++x) std::memcpy(row + 2 * x, row, 2);
      for (int x = p.w; x < p.w + right; ++x) std::memcpy(row + 2 * x, row + 2 * p.w - 2, 2);
    }
  }
}

void StrengthFilter::ExtendBorders(Slot& slot, const uint8_t* frame) {
  // Rows side by side on the pool (even band starts keep chroma rows whole),
  // then the rows above and below the pictures.
  const int granule = static_cast<int>(2 * BandGranule(planes_[0].stride, 2));
  RunBands(BandCount(height_, granule), height_, granule,
           [&](int, int y0, int y1) { ExtendRows(slot, frame, y0, y1); });
  for (const Plane& p : planes_) {
    uint8_t* start = slot.data.data() + (p.origin - static_cast<std::size_t>(p.pad) * p.stride -
                                         static_cast<std::size_t>(p.pad) * p.step);
    if (p.w == 0 || p.h == 0) {
      std::memset(start, 128, p.bytes);
      continue;
    }
    const uint8_t* first = start + static_cast<std::ptrdiff_t>(p.pad) * p.stride;
    const uint8_t* last = first + static_cast<std::ptrdiff_t>(p.h - 1) * p.stride;
    for (int y = 0; y < p.pad; ++y)
      std::memcpy(start + static_cast<std::ptrdiff_t>(y) * p.stride, first, static_cast<std::size_t>(p.stride));
    for (int y = p.pad + p.h; y < p.ph + 2 * p.pad; ++y)
      std::memcpy(start + static_cast<std::ptrdiff_t>(y) * p.stride, last, static_cast<std::size_t>(p.stride));
  }
}

void StrengthFilter::Load(const uint8_t* frame, Slot& slot) {
  std::size_t g = 0;
  for (const auto& r : gapRanges_) {
    std::memcpy(slot.gaps.data() + g, frame + r.first, r.second);
    g += r.second;
  }
  ExtendBorders(slot, frame);
}

void StrengthFilter::StoreRows(Slot& slot, int by, uint8_t* frame) {
  for (int pi = 0; pi < 2; ++pi) {
    const Plane& p = planes_[pi];
    const int size = pi == 0 ? kBlock : kBlock / 2;
    const uint8_t* o = slot.at(p);
    for (int y = size * by; y < size * (by + 1) && y < p.h; ++y) {
      const uint8_t* row = o + static_cast<std::ptrdiff_t>(y) * p.stride;
      const std::size_t at = static_cast<std::size_t>(y) * p.w;
      if (pi == 0) {
        std::memcpy(frame + at, row, static_cast<std::size_t>(p.w));
        continue;
      }
      kernels_.splitRow(frame + p.frameOffset[0] + at, frame + p.frameOffset[1] + at, row, p.w);
    }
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
    std::fill(farOff_.begin(), farOff_.end(), uint8_t{0});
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
// the predictors (vectors of neighbours in this picture pair and in the
// previous one) in order until one matches within the noise, the best of them
// taken when zero does no better; the zero vector, likewise; where neither
// matches, a coarse star of radius 4, 8 and 16 pixels, ring by ring while the
// best would not blend fully, a descent in single pixels along the axes while
// nothing matches within the noise, and one round of half pixels (all eight
// around the best) unless the block is too far off to blend at all. Zero keeps an advantage of zeroBias over every other
// vector. Without `wide`, a block whose predictors are too far off to blend is
// left at that.
StrengthFilter::BlockMatch StrengthFilter::SearchBlock(const Slot& cur, const Slot& ref, int bx, int by,
                                                       const TemporalParams& params, const S_MV* predictors,
                                                       int count, bool motion, bool wide) const {
  if (count > kMaxPredictors) count = kMaxPredictors;
  const int ls = planes_[0].stride, cs = planes_[1].stride;
  const StrengthKernels& k = kernels_;
  const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(kBlock * by) * ls + kBlock * bx;
  const std::ptrdiff_t cat = static_cast<std::ptrdiff_t>(kBlock / 2 * by) * cs + kBlock * bx;
  // The block in cur and at the zero vector in ref, luma and chroma pairs.
  const uint8_t* cl = cur.at(planes_[0]) + at;
  const uint8_t* cc2 = cur.at(planes_[1]) + cat;
  const uint8_t* rl = ref.at(planes_[0]) + at;
  const uint8_t* rc2 = ref.at(planes_[1]) + cat;
  // The luma SAD alone already rules out a candidate whose luma costs as much
  // as the best: its chroma is then not compared (the choice is the same).
  // Odd components are interpolated inside the SADs; chroma of an odd vector
  // sits half a pixel off the grid (ChromaVector).
  auto cost = [&](int vx, int vy, int bound, int* lc, int* cc) {
    const S_MV v{static_cast<int16_t>(vx), static_cast<int16_t>(vy)};
    // Interpolating averages the reference's noise in part: E|a - b| falls to
    // sqrt(3 / 4) of itself with b averaged over two pixels, to sqrt(5 / 8)
    // over four. Half-pixel SADs are scaled back by as much, so noise alone
    // never favours them and only a better alignment does.
    // The same holds for chroma, whose vector is odd on its own terms.
    const auto unbiased = HalfPelUnbiased;
    const bool lx = (vx & 1) != 0, ly = (vy & 1) != 0;
    *lc = unbiased(k.sad(cl, rl + (vy >> 1) * ls + (vx >> 1), ls, kBlock, 1, lx, ly), lx, ly);
    if (*lc >= bound) return *lc;
    const S_MV cv = ChromaVector(v);
    const bool hx = (cv.x & 1) != 0, hy = (cv.y & 1) != 0;
    const std::ptrdiff_t moved = (cv.y >> 1) * cs + 2 * (cv.x >> 1);
    *cc = unbiased(k.sad(cc2, rc2 + moved, cs, kBlock / 2, 2, hx, hy), hx, hy);
    return *lc + *cc;
  };
  constexpr int kNoBound = std::numeric_limits<int>::max();
  int bestL = 0, bestC = 0, bestX = 0, bestY = 0, best = 0;
  auto clamped = [](S_MV v) {
    return S_MV{static_cast<int16_t>(Clamp(v.x, -kHalfRange, kHalfRange)),
                static_cast<int16_t>(Clamp(v.y, -kHalfRange, kHalfRange))};
  };
  // Motion that goes on as a neighbour's, matching within the noise, needs no
  // candidate but zero (whose chroma is compared only if its luma can win).
  // A predictor's chroma is compared only if its luma can beat the best.
  // Each distinct predictor is tried once; zero has its own turn.
  bool have = false, zeroPredicted = false;
  for (int i = 0; i < count; ++i) zeroPredicted |= predictors[i].x == 0 && predictors[i].y == 0;
  S_MV tried[kMaxPredictors];
  int triedCount = 0;
  for (int i = 0; motion && i < count && !(have && best <= params.exitCost); ++i) {
    const S_MV v = clamped(predictors[i]);
    bool seen = v.x == 0 && v.y == 0;
    for (int j = 0; j < triedCount; ++j) seen |= tried[j].x == v.x && tried[j].y == v.y;
    if (seen) continue;
    tried[triedCount++] = v;
    int lc, cc = 0;
    const int c = cost(v.x, v.y, have ? best : kNoBound, &lc, &cc);
    if (!have || c < best) best = c, bestX = v.x, bestY = v.y, bestL = lc, bestC = cc;
    have = true;
  }
  const bool found = have && best <= params.exitCost;
  // After a motion of more than kFastMotion half pixels a still block is not
  // expected; zero is not tried then, unless a predictor was zero: a far
  // vector that matches smooth content by a shift would otherwise spread over
  // still neighbours, none of which could return to zero. Against such a
  // vector zero has no advantage (next to still content, motion is likely).
  const bool fast = found && (std::abs(bestX) > kFastMotion || std::abs(bestY) > kFastMotion);
  const int zeroBias = fast ? 0 : params.zeroBias;
  int zl = 0, zc = 0, zero = std::numeric_limits<int>::max();
  if (!fast || zeroPredicted) {
    zero = cost(0, 0, found ? best + zeroBias + 1 : kNoBound, &zl, &zc);
    if (!have || zero - zeroBias <= best) {
      best = zero - zeroBias, bestX = 0, bestY = 0, bestL = zl, bestC = zc;
    }
  }
  if (motion && !found && zero > params.exitCost && (wide || best <= params.gateNone)) {
    auto tryAt = [&](int vx, int vy) {
      vx = Clamp(vx, -kHalfRange, kHalfRange);
      vy = Clamp(vy, -kHalfRange, kHalfRange);
      if ((vx == 0 && vy == 0) || (vx == bestX && vy == bestY)) return false;
      int lc, cc = 0;
      const int c = cost(vx, vy, best, &lc, &cc);
      if (c >= best) return false;
      best = c, bestX = vx, bestY = vy, bestL = lc, bestC = cc;
      return true;
    };
    // The star looks for motion of its own only where the best so far would
    // not even blend fully, and stops at the ring that makes it blend fully.
    if (best > params.gateFull) {
      const int cx = bestX, cy = bestY;
      for (int r : {8, 16, 32}) {
        const int star[8][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}, {r, r}, {-r, r}, {r, -r}, {-r, -r}};
        for (const auto& s : star) tryAt(cx + s[0], cy + s[1]);
        if (best <= params.gateFull) break;
      }
    }
    // Whole-pixel steps along the axes (a diagonal move is two of them), then,
    // where still nothing matches within the noise, the eight half-pixel
    // positions around the best.
    for (int step : {2, 1}) {
      // Half pixels do not bring a block that is far off within blending range.
      if (step == 1 && best > params.gateNone) break;
      for (int round = 0; round < (step == 2 ? 16 : 1) && best > params.exitCost; ++round) {
        const int cx = bestX, cy = bestY;
        bool moved = false;
        moved |= tryAt(cx + step, cy);
        moved |= tryAt(cx - step, cy);
        moved |= tryAt(cx, cy + step);
        moved |= tryAt(cx, cy - step);
        if (step == 1) {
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

const uint8_t* StrengthFilter::Moved(const Slot& ref, int plane, std::ptrdiff_t at, S_MV v) const {
  const Plane& p = planes_[plane];
  return ref.at(p) + at + static_cast<std::ptrdiff_t>(v.y >> 1) * p.stride + (v.x >> 1) * p.step;
}

const uint8_t* StrengthFilter::Reference(const Slot& ref, int plane, std::ptrdiff_t at, S_MV v,
                                         uint8_t* scratch) const {
  const uint8_t* src = Moved(ref, plane, at, v);
  if (((v.x | v.y) & 1) == 0) return src;
  const Plane& p = planes_[plane];
  kernels_.halfPel(scratch, src, p.stride, plane == 0 ? kBlock : kBlock / 2, p.step, (v.x & 1) != 0, (v.y & 1) != 0);
  return scratch;
}

S_MV StrengthFilter::ChromaVector(S_MV v) {
  // Half of a half-pixel luma vector, to the nearest half chroma pixel.
  return S_MV{static_cast<int16_t>((v.x + 1) >> 1), static_cast<int16_t>((v.y + 1) >> 1)};
}

bool StrengthFilter::ReserveScratch(int bands) {
  if (static_cast<int>(scratch_.size()) >= bands) return true;
  try {
    const std::size_t luma = static_cast<std::size_t>(planes_[0].stride) * kBlock;
    const std::size_t chroma = static_cast<std::size_t>(planes_[1].stride) * (kBlock / 2);
    while (static_cast<int>(scratch_.size()) < bands) {
      BlendScratch s;
      for (auto& b : s.luma) b.assign(luma, 0);
      for (auto& b : s.chroma) b.assign(chroma, 0);
      scratch_.push_back(std::move(s));
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool StrengthFilter::Wide(int bx, int by, int direction) const {
  const bool farOff = (farOff_[static_cast<std::size_t>(by) * bw_ + bx] & direction) != 0;
  return !farOff || (bx + by + count_ % kRetryPeriod) % kRetryPeriod == 0;
}

void StrengthFilter::SampleRows(const Slot& middle, const Slot& newer, const TemporalParams& params, bool motion,
                                int sy0, int sy1, BlendScratch& scratch) {
  // Predictors: the left neighbour in the grid, the block's vector one frame
  // earlier and those of the blocks above and below it then; rows of the grid
  // depend on nothing but themselves.
  for (int sy = sy0; sy < sy1; ++sy)
    for (int sx = 0; sx < sampleW_; ++sx) {
      const int s = sy * sampleW_ + sx, bx = sx * sampleStep_, by = sy * sampleStep_;
      const int b = by * bw_ + bx;
      S_MV predictors[4];
      int count = 0;
      if (sx > 0) predictors[count++] = sampled_[s - 1];
      predictors[count++] = lastForward_[b];
      if (by > 0) predictors[count++] = lastForward_[b - bw_];
      if (by + 1 < bh_) predictors[count++] = lastForward_[b + bw_];
      const BlockMatch m =
          SearchBlock(middle, newer, bx, by, params, predictors, count, motion, Wide(bx, by, kFarForward));
      sampled_[s] = m.mv;
      sampleLuma_[s] = m.lumaCost;
      // The residuals of the noise estimate at the vector found, for every
      // spreadEvery_-th sample.
      if (s % spreadEvery_ != 0) continue;
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(kBlock * by) * planes_[0].stride + kBlock * bx;
      const std::ptrdiff_t cat = static_cast<std::ptrdiff_t>(kBlock / 2 * by) * planes_[1].stride + kBlock * bx;
      const S_MV cv = ChromaVector(m.mv);
      const uint8_t* rl = Reference(newer, 0, at, m.mv, scratch.luma[0].data());
      const uint8_t* rc = Reference(newer, 1, cat, cv, scratch.chroma[0].data());
      const int k = s / spreadEvery_;
      sampleLumaSpread_[k] = HalfPelUnbiased(ResidualSpread(middle.at(planes_[0]) + at, rl, planes_[0].stride, kBlock, 1),
                                             (m.mv.x & 1) != 0, (m.mv.y & 1) != 0);
      sampleChromaSpread_[k] = HalfPelUnbiased(
          ResidualSpread(middle.at(planes_[1]) + cat, rc, planes_[1].stride, kBlock / 2, 2), (cv.x & 1) != 0,
          (cv.y & 1) != 0);
    }
}

void StrengthFilter::FilterRows(const PassState& pass, int by0, int by1, BlendScratch& scratch) {
  const StrengthKernels& k = kernels_;
  const TemporalParams& params = *pass.params;
  Slot& middle = *pass.middle;
  Slot& newer = *pass.newer;
  auto negated = [](S_MV v) { return S_MV{static_cast<int16_t>(-v.x), static_cast<int16_t>(-v.y)}; };
  // Each block is searched both ways and blended at once, while its pixels are
  // in the cache. A search reads the middle picture only at its own block, so
  // blending a block changes no later search. Predictors come from this row
  // (the left neighbour), the residual sample of this picture pair and the
  // previous frame's field, never from other rows of this one: bands of rows
  // are independent.
  for (int by = by0; by < by1; ++by) {
    for (int bx = 0; bx < bw_; ++bx) {
      const int b = by * bw_ + bx;
      const S_MV last = lastForward_[b];
      const S_MV above = by > 0 ? lastForward_[b - bw_] : last, below = by + 1 < bh_ ? lastForward_[b + bw_] : last;
      const S_MV near = sampled_[static_cast<std::size_t>(by / sampleStep_) * sampleW_ + bx / sampleStep_];
      const S_MV forwardPredictors[5] = {bx > 0 ? forward_[b - 1] : near, last, near, above, below};
      // Nothing is blended across a scene cut, so nothing is searched across
      // it; the field keeps the sampled vectors.
      BlockMatch f;
      f.mv = near;
      if (!pass.cut)
        f = SearchBlock(middle, newer, bx, by, params, forwardPredictors, 5, pass.motion, Wide(bx, by, kFarForward));
      forward_[b] = f.mv;
      BlockMatch u;
      if (pass.older && !pass.cutBehind) {
        const S_MV backPredictors[5] = {negated(last), bx > 0 ? backward_[b - 1] : negated(last), negated(f.mv),
                                        negated(above), negated(below)};
        u = SearchBlock(middle, *pass.older, bx, by, params, backPredictors, 5, pass.motion,
                        Wide(bx, by, kFarBackward));
        backward_[b] = u.mv;
      }
      farOff_[b] = static_cast<uint8_t>((f.lumaCost + f.chromaCost > params.gateNone ? kFarForward : 0) |
                                        (pass.older && u.lumaCost + u.chromaCost > params.gateNone ? kFarBackward : 0));
      const int gateNewer = pass.cut ? 0 : BlockGate(f.lumaCost + f.chromaCost, params);
      const int gateOlder = pass.older && !pass.cutBehind ? BlockGate(u.lumaCost + u.chromaCost, params) : 0;
      if (gateNewer == 0 && gateOlder == 0) continue;
      const Slot& past = pass.older ? *pass.older : newer;
      for (int pi = 0; pi < 2; ++pi) {
        const Plane& p = planes_[pi];
        const int size = pi == 0 ? kBlock : kBlock / 2;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(size * by) * p.stride + kBlock * bx;
        const S_MV fv = pi == 0 ? f.mv : ChromaVector(f.mv), uv = pi == 0 ? u.mv : ChromaVector(u.mv);
        std::vector<uint8_t>* half = pi == 0 ? scratch.luma : scratch.chroma;
        const uint8_t* n = Reference(newer, pi, at, fv, half[0].data());
        const uint8_t* o = Reference(past, pi, at, uv, half[1].data());
        k.blend(middle.at(p) + at, o, n, p.stride, size, pi == 0 ? params.luma : params.chroma, gateOlder, gateNewer);
      }
    }
    StoreRows(middle, by, pass.out);
  }
}

void StrengthFilter::Filter(Slot* older, Slot& middle, Slot& newer, bool motion, uint8_t* out) {
  TemporalParams params = MakeTemporalParams(TemporalStrength(0), TemporalStrength(1));
  // Residuals of the forward match on a grid of blocks (every block of small
  // pictures) decide, before anything is blended, on a scene cut and the noise.
  int sampleBands = BandCount(sampleH_, 1);
  if (!ReserveScratch(sampleBands)) sampleBands = 1;
  RunBands(sampleBands, sampleH_, 1, [&](int band, int sy0, int sy1) {
    SampleRows(middle, newer, params, motion, sy0, sy1, scratch_[band]);
  });
  // The residual noise of this frame pair (the match costs as they are) against
  // the level followed so far: a jump far above it is a scene cut, and nothing
  // is blended across it. Twice in a row it is the noise that has risen, and the
  // level follows at once. The level follows the residuals about the block
  // means, which a vector off by a shift of smooth content does not inflate.
  const float lumaResidual = NoiseFromResiduals(sampleLuma_, kBlock * kBlock);
  const bool cut = residualNoise_[0].known() && lumaResidual > kCutRatio * residualNoise_[0].value() + kCutMargin;
  if (cut && lastCut_) {
    for (auto& t : residualNoise_) t.Reset();
  }
  if (!cut || lastCut_) {
    residualNoise_[0].Add(NoiseFromResiduals(sampleLumaSpread_, kBlock * kBlock));
    residualNoise_[1].Add(NoiseFromResiduals(sampleChromaSpread_, kBlock * kBlock / 2));
    if (estimating()) params = MakeTemporalParams(TemporalStrength(0), TemporalStrength(1));
  }
  const PassState pass{older, &middle, &newer, &params, motion, cut, lastCut_, out};
  lastCut_ = cut;
  // Bands of block rows worth a task each (about 64K pixels).
  const int granule = static_cast<int>(BandGranule(planes_[0].w, kBlock));
  int bands = BandCount(bh_, granule);
  if (!ReserveScratch(bands)) bands = 1;
  RunBands(bands, bh_, granule, [&](int band, int by0, int by1) { FilterRows(pass, by0, by1, scratch_[band]); });
  ExtendBorders(middle, nullptr);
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
    spatialNoise_[0].Add(EstimatePlaneNoise(views[0].data, views[0].w, views[0].h, views[0].w, kernels_.highPass));
    const float a = EstimatePlaneNoise(views[1].data, views[1].w, views[1].h, views[1].w, kernels_.highPass);
    const float b = EstimatePlaneNoise(views[2].data, views[2].w, views[2].h, views[2].w, kernels_.highPass);
    spatialNoise_[1].Add(a < 0 || b < 0 ? std::max(a, b) : 0.5f * (a + b));
  }
  std::vector<uint8_t> rows;
  for (int k = 0; k < 3; ++k) {
    const View& v = views[k];
    if (v.w < 3 || v.h < 3) continue;
    const Ramp gate = MakeSpaceGate(SpatialStrength(k));
    if (gate.full == 0) continue;
    // Each row is filtered from copies of itself and the rows around it as they
    // were before filtering. Bands of rows 1 .. h-2 keep copies of the rows
    // just outside them, which neighbouring bands overwrite.
    const std::size_t rw = static_cast<std::size_t>(v.w);
    const int filtered = v.h - 2;
    const int granule = static_cast<int>(BandGranule(v.w, 1));
    const int bands = BandCount(filtered, granule);
    rows.resize(4 * rw * static_cast<std::size_t>(bands));
    auto rowAt = [&](int y) { return v.data + static_cast<std::size_t>(y) * rw; };
    auto bandRows = [&](int band) { return rows.data() + 4 * rw * static_cast<std::size_t>(band); };
    RunBands(bands, filtered, granule, [&](int band, int b0, int b1) {
      uint8_t* keep = bandRows(band);
      std::memcpy(keep, rowAt(b0), rw);          // row above the band
      std::memcpy(keep + rw, rowAt(b1 + 1), rw);  // row below it
    });
    RunBands(bands, filtered, granule, [&](int band, int b0, int b1) {
      uint8_t* keep = bandRows(band);
      uint8_t* ring[2] = {keep + 2 * rw, keep + 3 * rw};
      const uint8_t* above = keep;
      for (int y = b0 + 1; y <= b1; ++y) {
        uint8_t* row = rowAt(y);
        uint8_t* cur = ring[y & 1];
        std::memcpy(cur, row, rw);
        const uint8_t* below = y < b1 ? row + rw : keep + rw;
        kernels_.spaceRow(row + 1, above + 1, cur + 1, below + 1, v.w - 2, gate);
        above = cur;
      }
    });
  }
}

}  // namespace lumoconv2
