/*
 * Plain scalar reference for the temporal denoiser, plus a generator of moving test pictures. Push
 * runs one frame behind its input: it holds the newest frame, and when the next one arrives it
 * searches for motion against the neighbours, blends block by block and outputs the held frame.
 * That output becomes the older reference, so the filter is recursive, while the held frame stays
 * unfiltered. Each forward field also gates the backward search of the next call.
 */
#include "denoise_model.h"

#include <cmath>
#include <cstdlib>

namespace lumoconv2::test {

// The limit is inclusive: 100 and 114 give 107, while 100 and 115 leave 100.
int ModelBlend2(int c, int r) { return std::abs(c - r) <= 14 ? (c + r + 1) / 2 : c; }

int ModelBlend3(int c, int p, int n, bool luma) {
  const bool pClose = std::abs(c - p) <= 13, nClose = std::abs(c - n) <= 13;
  // With both references close, p counts double: c 100, p 113, n 90 give 418 / 4 = 104.
  if (pClose && nClose) return (c + 2 * p + n + 2) / 4;
  if (pClose) return luma ? (5 * c + 3 * p + 4) / 8 : (c + p + 1) / 2;
  if (nClose) return luma ? (3 * c + n + 2) / 4 : (c + n + 1) / 2;
  return c;
}

namespace {

// Does no bounds check, so the caller must keep the displaced block inside ref.
int Sad(const ModelFrame& cur, const ModelFrame& ref, int x0, int y0, int dx, int dy) {
  int s = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      s += std::abs(cur.bytes[(y0 + r) * cur.w + x0 + c] -
                    ref.bytes[(y0 + r + dy) * ref.w + x0 + c + dx]);
  return s;
}

// Rounds down, where plain division goes toward zero: -3 gives -2, not -1.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

std::vector<S_MV> ModelDenoiser::Search(const ModelFrame& cur, const ModelFrame& ref,
                                        const std::vector<S_MV>* gate) {
  const int bw = cur.w / 8, bh = cur.h / 8;
  std::vector<S_MV> field(static_cast<std::size_t>(bw) * bh, S_MV{0, 0});
  if (!motion_) return field;
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      const std::size_t i = static_cast<std::size_t>(by) * bw + bx;
      if (gate && (*gate)[i].x == 0 && (*gate)[i].y == 0) continue;
      const int x0 = 8 * bx, y0 = 8 * by;
      // The 64 favours staying put: a move must beat the zero SAD by more than 64. The exit below
      // therefore takes blocks with a SAD under 960.
      int best = Sad(cur, ref, x0, y0, 0, 0) - 64;
      if (best < 896) continue;
      // Exclusive limits of the displacement in each direction.
      const int maxX = bx == bw - 1 ? 0 : 8, minX = bx == 0 ? 0 : -8;
      // A limit of 0 bars that direction, so a picture one block high never gets a y.
      const int maxY = by == bh - 1 ? 0 : 8, minY = by == 0 ? 0 : -8;
      struct Move { int dx, dy; };
      const Move moves[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};  // right, left, down, up
      int last = -1;  // index of the last accepted move
      int cx = 0, cy = 0, px = 0, py = 0;
      for (int round = 1;; ++round) {
        const int step = round <= 3 ? 2 : 1;
        for (int k = 0; k < 4; ++k) {
          // Flipping the lowest bit pairs 0 with 1 and 2 with 3, which relies on the order of
          // moves.
          if (last >= 0 && (k ^ 1) == last) continue;  // the opposite of the last accepted
          // Candidates start from the round's fixed centre, not from the best position so far.
          const int nx = cx + moves[k].dx * step, ny = cy + moves[k].dy * step;
          if (moves[k].dx ? (nx >= maxX || nx <= minX) : (ny >= maxY || ny <= minY)) continue;
          const int s = Sad(cur, ref, x0, y0, nx, ny);
          // Strictly less, so on equal cost the earlier candidate stays.
          if (s < best) best = s, px = nx, py = ny, last = k;
        }
        if (step == 1) break;
        const bool stay = px == cx && py == cy;
        cx = px, cy = py;
        // Three rounds of step 2 and one of step 1 reach at most 7. Clearing last lets the final
        // round start with all four directions open.
        if (stay || round == 3) {
          last = -1;
          round = 3;  // next round uses step 1
        }
      }
      field[i] = S_MV{static_cast<int16_t>(px), static_cast<int16_t>(py)};
      ++nonZeroVectors;
      if ((px < 0 && (px & 1)) || (py < 0 && (py & 1))) ++oddNegativeVectors;
    }
  }
  return field;
}

bool ModelDenoiser::Push(const std::vector<uint8_t>& frame, int w, int h, std::vector<uint8_t>* out) {
  if (w != w_ || h != h_) count_ = 0;
  w_ = w, h_ = h;
  ModelFrame in{w, h, frame};
  if (count_ == 0) {
    middle_ = in;
    count_ = 1;
    return false;
  }
  const int bw = w / 8, bh = h / 8, cw = w / 2;
  // Starting from a copy keeps the pixels right of and below the last whole block.
  ModelFrame result = middle_;
  std::vector<S_MV> backward;
  // lastForward_ was searched from older_'s unfiltered source to middle_, so blocks still then are
  // skipped now.
  if (count_ >= 2) backward = Search(middle_, older_, &lastForward_);
  const std::vector<S_MV> forward = Search(middle_, in, nullptr);
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      const S_MV v = forward[by * bw + bx];
      const S_MV u = count_ >= 2 ? backward[by * bw + bx] : S_MV{0, 0};
      for (int k = 0; k < 3; ++k) {
        const int size = k == 0 ? 8 : 4, stride = k == 0 ? w : cw;
        const int x0 = bx * size, y0 = by * size;
        int vx = v.x, vy = v.y, ux = u.x, uy = u.y;
        if (k > 0) {
          // The two cases round differently: -3 becomes -1 here and -2 below.
          if (count_ == 1) vx = v.x / 2, vy = v.y / 2;  // toward zero
          else vx = FloorHalf(v.x), vy = FloorHalf(v.y), ux = FloorHalf(u.x), uy = FloorHalf(u.y);
        }
        for (int r = 0; r < size; ++r) {
          for (int c = 0; c < size; ++c) {
            const int at = (y0 + r) * stride + x0 + c;
            const int cv = middle_.plane(k)[at];
            const int nv = in.plane(k)[at + vy * stride + vx];
            int value;
            if (count_ == 1) {
              value = ModelBlend2(cv, nv);
            } else {
              value = ModelBlend3(cv, older_.plane(k)[at + uy * stride + ux], nv, k == 0);
            }
            result.plane(k)[at] = static_cast<uint8_t>(value);
          }
        }
      }
    }
  }
  *out = result.bytes;
  older_ = result;
  middle_ = in;
  lastForward_ = forward;
  ++count_;
  return true;
}

std::vector<uint8_t> MovingFrame(int w, int h, int t, int vx, int vy, int noise, Rng& rng) {
  std::vector<uint8_t> f(static_cast<std::size_t>(w) * h * 3 / 2);
  auto level = [](double x, double y, double phase) {
    return 128 + 60 * std::sin(x * 0.21 + phase) * std::cos(y * 0.17 - phase) +
           40 * std::sin((x + 2 * y) * 0.05);
  };
  auto put = [&](uint8_t* p, double v) {
    const int n = noise ? rng.Uniform(-noise, noise) : 0;
    const int q = static_cast<int>(std::lround(v)) + n;
    *p = static_cast<uint8_t>(q < 0 ? 0 : q > 255 ? 255 : q);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      put(&f[static_cast<std::size_t>(y) * w + x], level(x - vx * t, y - vy * t, 0.0));
  const std::size_t luma = static_cast<std::size_t>(w) * h;
  const int cw = w / 2, ch = h / 2;
  // Chroma samples the texture at doubled coordinates, so it moves at half the luma speed.
  for (int k = 0; k < 2; ++k)
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        put(&f[(k == 0 ? luma : luma * 5 / 4) + static_cast<std::size_t>(y) * cw + x],
            level(2 * x - vx * t, 2 * y - vy * t, 1.0 + k));
  return f;
}

}  // namespace lumoconv2::test
