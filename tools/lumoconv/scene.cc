#include "scene.h"

#include <algorithm>
#include <cmath>

namespace lumoconv {

uint32_t HashNoise(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

namespace {

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

void Put(Image& im, int x, int y, double r, double g, double b) {
  uint8_t* p = im.Pixel(x, y);
  p[0] = Clamp(b);
  p[1] = Clamp(g);
  p[2] = Clamp(r);
  p[3] = 255;
}

}  // namespace

Image MakeScene(int width, int height) {
  Image im(width, height);
  const double w = width, h = height;
  const double horizon = h * 0.55;
  const double sunX = w * 0.72, sunY = h * 0.22, sunR = h * 0.09;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = x / w, fy = y / h;
      double r, g, b;
      // Hills: two sine ridges above the horizon.
      const double ridge1 = horizon - h * (0.10 + 0.05 * std::sin(fx * 7.0 + 1.0));
      const double ridge2 = horizon - h * (0.04 + 0.03 * std::sin(fx * 13.0));
      if (y < ridge1 && y < ridge2) {
        // Sky: blue at the top to orange near the horizon, plus the sun with a halo.
        const double t = fy / 0.55;
        r = 40 + 215 * t;
        g = 90 + 100 * t;
        b = 200 - 120 * t;
        const double d = std::hypot(x - sunX, y - sunY);
        if (d < sunR) {
          r = 255; g = 236; b = 150;
        } else {
          const double halo = std::exp(-(d - sunR) / (h * 0.08));
          r += (255 - r) * halo * 0.8;
          g += (220 - g) * halo * 0.6;
          b += (120 - b) * halo * 0.3;
        }
      } else if (y < horizon) {
        const bool far = y >= ridge1 && y < ridge2;
        r = far ? 90 : 40 + 40 * fx;
        g = far ? 110 : 110 + 50 * std::sin(fx * 20.0);
        b = far ? 150 : 50;
      } else {
        // Lake: darker, with ripples reflecting the sky.
        const double t = (fy - 0.55) / 0.45;
        const double ripple = 12 * std::sin(y * 0.9 + 6 * std::sin(fx * 9.0));
        r = 60 + 80 * (1 - t) + ripple;
        g = 100 + 40 * (1 - t) + ripple;
        b = 150 + 40 * t + ripple;
        if (std::abs(x - sunX) < sunR * (1.2 - t) && (static_cast<int>(y * 0.5) & 1)) {
          r += 90; g += 70; b += 20;
        }
      }
      // A red-white striped box and a checked green box in the foreground.
      if (fx > 0.08 && fx < 0.28 && fy > 0.62 && fy < 0.90) {
        const bool stripe = (static_cast<int>((x + y) / (w * 0.015)) & 1) != 0;
        r = stripe ? 230 : 250; g = stripe ? 30 : 245; b = stripe ? 40 : 240;
      }
      if (fx > 0.40 && fx < 0.55 && fy > 0.70 && fy < 0.92) {
        const bool check = ((x / 8) + (y / 8)) & 1;
        r = check ? 20 : 120; g = check ? 160 : 230; b = check ? 60 : 100;
      }
      // A violet disc with a soft edge.
      const double disc = std::hypot(x - w * 0.18, y - h * 0.25) / (h * 0.12);
      if (disc < 1.0) {
        const double k = std::min(1.0, (1.0 - disc) * 6.0);
        r = r * (1 - k) + 170 * k; g = g * (1 - k) + 60 * k; b = b * (1 - k) + 200 * k;
      }
      // Fine grain so that texture-sensitive filters have something to work on.
      const double grain = static_cast<double>(HashNoise(x, y, 7) & 15) - 7.5;
      Put(im, x, y, r + grain, g + grain, b + grain);
    }
  }
  return im;
}

}  // namespace lumoconv
