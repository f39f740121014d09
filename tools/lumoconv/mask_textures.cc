#include "mask_textures.h"

#include <algorithm>
#include <cmath>

#include "scene.h"

namespace lumoconv {

namespace {

void Put(Image& m, int x, int y, double b, double g, double r) {
  uint8_t* p = m.Pixel(x, y);
  p[0] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
  p[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
  p[2] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
  p[3] = 255;
}

}  // namespace

double ValueNoise(int x, int y, int cell, uint32_t seed) {
  const int gx = x / cell, gy = y / cell;
  const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
  const auto at = [&](int i, int j) { return (HashNoise(gx + i, gy + j, seed) & 1023) / 1023.0; };
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
  return top + (bottom - top) * sy;
}

Image PaperGrain(int width, int height, uint32_t seed) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double blotch = ValueNoise(x, y, 48, seed) * 0.6 + ValueNoise(x, y, 12, seed + 1) * 0.4;
      const double fibre = ValueNoise(x / 6, y, 3, seed + 2);  // stretched horizontally
      const double fine = (HashNoise(x, y, seed + 3) & 7) / 7.0;
      const double v = 255.0 - 26.0 * blotch - 10.0 * fibre - 5.0 * fine;
      Put(m, x, y, v - 14.0, v - 4.0, v);
    }
  }
  return m;
}

Image GreyTexture(int width, int height, uint32_t seed) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double v = 128.0 + 40.0 * (ValueNoise(x, y, 40, seed) - 0.5) + 16.0 * (ValueNoise(x, y, 6, seed + 1) - 0.5);
      Put(m, x, y, v, v, v);
    }
  }
  return m;
}

Image LightLeak(int width, int height, uint32_t seed) {
  Image m(width, height);
  const double cx = (seed & 1) ? width * 0.95 : width * 0.05, cy = height * 0.1;
  const double radius = std::max(width, height) * 0.55;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      const double glow = d < 1.0 ? std::pow(1.0 - d, 2.0) : 0.0;
      const double dust = (HashNoise(x, y, seed) % 997 == 0) ? 90.0 : 0.0;
      Put(m, x, y, 40.0 * glow + dust, 120.0 * glow + dust, 200.0 * glow + dust);
    }
  }
  return m;
}

Image Vignette(int width, int height, int edge) {
  Image m(width, height);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x - cx) / (cx + 1), dy = (y - cy) / (cy + 1);
      const double d = std::min(1.0, std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0));
      const double k = d < 0.55 ? 0.0 : std::pow((d - 0.55) / 0.45, 1.6);
      const double v = 255.0 - (255.0 - edge) * k;
      Put(m, x, y, v, v, v);
    }
  }
  return m;
}

Image ToneGradient(int width, int height) {
  Image m(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double t = (static_cast<double>(x) / std::max(1, width - 1) + static_cast<double>(y) / std::max(1, height - 1)) / 2;
      Put(m, x, y, 20.0 + 70.0 * t, 40.0 + 10.0 * t, 80.0 - 60.0 * t);
    }
  }
  return m;
}

}  // namespace lumoconv
