// CBaseObject: table and frame-copy life cycle, and the per-frame gather.
#include "lumoconv2/warp.h"

#include <cstring>
#include <utility>

#include "common/aligned_alloc.h"
#include "common/cpu.h"
#include "warp/warp_gather.h"

namespace lumoconv2 {

void WarpGather_c(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) frame[i] = copy[map[i]];
}

void WarpGather(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) {
#if LUMOCONV2_ARCH_X86
  if (UseAvx2()) return WarpGather_avx2(frame, copy, map, count);
#endif
  WarpGather_c(frame, copy, map, count);
}

}  // namespace lumoconv2

CBaseObject::~CBaseObject() { Release(); }

CBaseObject::CBaseObject(CBaseObject&& other) noexcept
    : m_pMapping(std::exchange(other.m_pMapping, nullptr)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_pFrameCopy(std::exchange(other.m_pFrameCopy, nullptr)) {}

CBaseObject& CBaseObject::operator=(CBaseObject&& other) noexcept {
  if (this != &other) {
    Release();
    m_pMapping = std::exchange(other.m_pMapping, nullptr);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_pFrameCopy = std::exchange(other.m_pFrameCopy, nullptr);
  }
  return *this;
}

void CBaseObject::Release() {
  lumoconv2::AlignedFree(m_pMapping);
  lumoconv2::AlignedFree(m_pFrameCopy);
  m_pMapping = nullptr;
  m_pFrameCopy = nullptr;
  m_width = m_height = 0;
}

void CBaseObject::DoFilter(void* frame, int width, int height, unsigned char** /*masks*/) {
  // Below 2 x 2 every warp is the identity; indexes must also fit 32 bits.
  if (!frame || width < 2 || height < 2) return;
  std::size_t count = 0, bytes = 0;
  if (!lumoconv2::CheckedMul(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &count) ||
      count > 0xffffffffu || !lumoconv2::CheckedMul(count, 4, &bytes))
    return;
  if (width != m_width || height != m_height || !m_pMapping || !m_pFrameCopy) {
    Release();
    m_pMapping = static_cast<uint32_t*>(lumoconv2::AlignedAlloc(64, bytes));
    m_pFrameCopy = static_cast<uint32_t*>(lumoconv2::AlignedAlloc(64, bytes));
    if (!m_pMapping || !m_pFrameCopy) {
      Release();  // the next call tries again
      return;
    }
    m_width = width;
    m_height = height;
    SetMapping(width, height);
  }
  std::memcpy(m_pFrameCopy, frame, bytes);
  lumoconv2::WarpGather(static_cast<uint32_t*>(frame), m_pFrameCopy, m_pMapping, count);
}
