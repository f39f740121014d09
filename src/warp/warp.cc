// CBaseObject: table and frame-copy life cycle, and the per-frame gather.
#include "lumoconv2/warp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "common/aligned_alloc.h"
#include "common/cpu.h"
#include "common/parallel.h"
#include "warp/warp_gather.h"

namespace lumoconv2 {

void WarpGather_c(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) frame[i] = copy[map[i]];
}

const ImplTable<WarpGatherFn> kWarpGatherImpls = {
    WarpGather_c,
    LUMOCONV2_IMPL_SSE2(WarpGather_sse2),
    nullptr,  // no AVX2 gather: the SSE2 one serves
    LUMOCONV2_IMPL_NEON(WarpGather_neon),
};

bool EncodeWarpWindows(const uint32_t* map, std::size_t limit, int windows, uint8_t* block) {
  const auto put = [](uint8_t* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(block, kWarpWindowByTable, 4);
  if (limit < 8 || windows < 1 || windows > 4) return false;
  // Each window starts at the least entry the earlier ones leave uncovered,
  // moved back to end at the limit where it would pass it (so the starts
  // ascend).
  uint32_t starts[4];
  int used = 0;
  for (;;) {
    uint32_t least = 0xffffffffu;
    for (int j = 0; j < 8; ++j) {
      bool covered = false;
      for (int w = 0; w < used && !covered; ++w) covered = map[j] - starts[w] < 8;  // below a start wraps to large
      if (!covered && map[j] < least) least = map[j];
    }
    if (least == 0xffffffffu) break;
    if (used == windows || least >= limit) return false;
    starts[used] = least + std::size_t{8} > limit ? static_cast<uint32_t>(limit - 8) : least;
    if (starts[used] - starts[0] > 0xffffu) return false;
    ++used;
  }
  uint8_t* selectors = block + 2 + 2 * windows;
  for (int j = 0; j < 8; ++j) {
    uint32_t w = 0;
    while (map[j] - starts[w] >= 8) ++w;
    selectors[j] = static_cast<uint8_t>(w << 3 | (map[j] - starts[w]));
  }
  for (int w = 1; w < windows; ++w) put(block + 2 + 2 * w, w < used ? starts[w] - starts[0] : 0, 2);
  put(block, starts[0], 4);
  return true;
}

void WarpGatherWindows_c(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                         const uint32_t* map, std::size_t count, const uint8_t* /*ahead*/) {
  const std::size_t bytes = WarpWindowBytes(windows);
  const std::size_t whole = count / 8;
  for (std::size_t b = 0; b < whole; ++b) {
    const uint8_t* k = blocks + bytes * b;
    if (WarpWindowStart(k, 0) == kWarpWindowByTable) {
      WarpGather_c(frame + 8 * b, copy, map + 8 * b, 8);
      continue;
    }
    const uint8_t* selectors = WarpWindowSelectors(k, windows);
    for (int j = 0; j < 8; ++j)
      frame[8 * b + j] = copy[WarpWindowStart(k, selectors[j] >> 3 & 3) + (selectors[j] & 7u)];
  }
  WarpGather_c(frame + 8 * whole, copy, map + 8 * whole, count - 8 * whole);
}

const ImplTable<WarpGatherWindowsFn> kWarpGatherWindowsImpls = {
    WarpGatherWindows_c,
    nullptr,
    LUMOCONV2_IMPL_AVX2(WarpGatherWindows_avx2),
    LUMOCONV2_IMPL_AVX512(WarpGatherWindows_avx512),
    LUMOCONV2_IMPL_NEON(WarpGatherWindows_neon),
};

namespace {

// Windows per block: tables of one source row per row, and other tables.
constexpr int kColumnWindows = 2;
constexpr int kTableWindows = 4;
// Rows between the one gathered and the one whose sources are fetched.
constexpr std::size_t kAheadRows = 8;
// Most rows of the band before it that a band cutting a group may read.
constexpr std::size_t kHaloRows = 4;

// out[x] = source[map[x]] for x in [first, last): entries one by one up to a
// multiple of 8, then whole blocks (block b for entries 8b..8b+7); `ahead`,
// when not null, holds the blocks of a row gathered later.
void GatherBlocks(WarpGatherWindowsFn gather, uint32_t* out, const uint32_t* source, const uint8_t* blocks,
                  const uint8_t* ahead, int windows, const uint32_t* map, std::size_t first, std::size_t last) {
  const std::size_t bytes = WarpWindowBytes(windows);
  const std::size_t next8 = (first + 7) & ~std::size_t{7};
  const std::size_t aligned = next8 < last ? next8 : last;
  WarpGather_c(out + first, source, map + first, aligned - first);
  gather(out + aligned, source, blocks + aligned / 8 * bytes, windows, map + aligned, last - aligned,
         ahead ? ahead + aligned / 8 * bytes : nullptr);
}

// Writes staged rows back: staging row j holds output row rows[j], whose
// columns [spans[2 row], spans[2 row + 1]) are copied.
void WriteBack(uint32_t* frame, const uint32_t* staging, const uint32_t* rows, std::size_t count,
               const std::vector<uint32_t>& spans, std::size_t W) {
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t row = rows[j], first = spans[2 * row], last = spans[2 * row + 1];
    std::memcpy(frame + row * W + first, staging + j * W + first, (last - first) * 4);
  }
}

// Tarjan's strongly connected components over the rows, where row y links to
// every other row in lo[y]..hi[y]; iterative, so tall frames need no deep
// stack. Rows come out group by group, groups in reverse topological order.
void OrderRowGroups(const std::vector<uint32_t>& lo, const std::vector<uint32_t>& hi,
                    std::vector<uint32_t>* emitted, std::vector<uint32_t>* groupSizes) {
  const uint32_t H = static_cast<uint32_t>(lo.size());
  constexpr uint32_t kUnvisited = 0xffffffffu;
  std::vector<uint32_t> index(H, kUnvisited), low(H), stack;
  std::vector<uint8_t> onStack(H, 0);
  struct Frame {
    uint32_t node, next;
  };
  std::vector<Frame> calls;
  uint32_t counter = 0;
  for (uint32_t root = 0; root < H; ++root) {
    if (index[root] != kUnvisited) continue;
    index[root] = low[root] = counter++;
    stack.push_back(root);
    onStack[root] = 1;
    calls.push_back({root, lo[root]});
    while (!calls.empty()) {
      Frame& f = calls.back();
      const uint32_t v = f.node;
      if (f.next <= hi[v]) {
        const uint32_t r = f.next++;
        if (r == v) continue;
        if (index[r] == kUnvisited) {
          index[r] = low[r] = counter++;
          stack.push_back(r);
          onStack[r] = 1;
          calls.push_back({r, lo[r]});  // invalidates f
        } else if (onStack[r] && index[r] < low[v]) {
          low[v] = index[r];
        }
        continue;
      }
      calls.pop_back();
      if (!calls.empty() && low[v] < low[calls.back().node]) low[calls.back().node] = low[v];
      if (low[v] == index[v]) {
        const std::size_t before = emitted->size();
        uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[w] = 0;
          emitted->push_back(w);
        } while (w != v);
        groupSizes->push_back(static_cast<uint32_t>(emitted->size() - before));
      }
    }
  }
}

}  // namespace

}  // namespace lumoconv2

CBaseObject::~CBaseObject() { Release(); }

CBaseObject::CBaseObject(CBaseObject&& other) noexcept
    : m_pMapping(std::exchange(other.m_pMapping, nullptr)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_pFrameCopy(std::exchange(other.m_pFrameCopy, nullptr)),
      m_schedule(std::exchange(other.m_schedule, Schedule())) {}

CBaseObject& CBaseObject::operator=(CBaseObject&& other) noexcept {
  if (this != &other) {
    Release();
    m_pMapping = std::exchange(other.m_pMapping, nullptr);
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_pFrameCopy = std::exchange(other.m_pFrameCopy, nullptr);
    m_schedule = std::exchange(other.m_schedule, Schedule());
  }
  return *this;
}

void CBaseObject::Release() {
  lumoconv2::AlignedFree(m_pMapping);
  lumoconv2::AlignedFree(m_pFrameCopy);
  m_pMapping = nullptr;
  m_pFrameCopy = nullptr;
  m_width = m_height = 0;
  m_schedule = Schedule();
}

// Orders the rows for an in-place gather. Output row y reads source rows
// lo[y]..hi[y]; every other row r in that range must still hold its input when
// y is written, so y goes before r. Strongly connected rows form one group,
// staged together; groups follow in topological order (Tarjan emits them in
// reverse). Tables whose row ranges are too wide to analyse cheaply get one
// group of all rows, which stages the whole frame.
bool CBaseObject::BuildSchedule() {
  const std::size_t W = static_cast<std::size_t>(m_width), H = static_cast<std::size_t>(m_height);
  const std::size_t count = W * H;
  try {
    Schedule plan;
    plan.gather = lumoconv2::Choose(lumoconv2::kWarpGatherImpls);
    plan.gatherWindows = lumoconv2::Choose(lumoconv2::kWarpGatherWindowsImpls);
    std::vector<uint32_t> lo(H), hi(H);
    std::vector<uint8_t> direct(H);
    plan.spans.resize(2 * H);
    std::size_t edges = 0;
    for (std::size_t y = 0; y < H; ++y) {
      uint32_t* row = m_pMapping + y * W;
      uint32_t rmin = static_cast<uint32_t>(y), rmax = static_cast<uint32_t>(y);
      for (std::size_t x = 0; x < W; ++x) {
        // An entry outside the frame (only a subclass could write one) shows its own pixel.
        if (row[x] >= count) row[x] = static_cast<uint32_t>(y * W + x);
        const uint32_t r = row[x] / static_cast<uint32_t>(W);
        rmin = r < rmin ? r : rmin;
        rmax = r > rmax ? r : rmax;
      }
      lo[y] = rmin;
      hi[y] = rmax;
      edges += rmax - rmin;
      // Reads of the row itself only at or right of the pixel written: the
      // row can be gathered in place when nothing else forces staging.
      bool inPlace = true;
      for (std::size_t x = 0; x < W && inPlace; ++x) inPlace = row[x] / W != y || row[x] % W >= x;
      direct[y] = inPlace;
      // Columns outside [first, last) show themselves: the gather skips them.
      std::size_t first = 0, last = W;
      while (first < W && row[first] == y * W + first) ++first;
      while (last > first && row[last - 1] == y * W + last - 1) --last;
      plan.spans[2 * y] = static_cast<uint32_t>(first);
      plan.spans[2 * y + 1] = static_cast<uint32_t>(last);
    }

    std::size_t largest = 0;
    const bool wholeFrame = edges > (H * 64 > (std::size_t{1} << 22) ? H * 64 : (std::size_t{1} << 22));
    if (wholeFrame) {
      for (std::size_t y = 0; y < H; ++y) plan.rowOrder.push_back(static_cast<uint32_t>(y));
      plan.groupEnds.push_back(static_cast<uint32_t>(H));
      plan.groupInPlace.push_back(0);
      largest = H;
    } else {
      std::vector<uint32_t> emitted, groupSizes;
      lumoconv2::OrderRowGroups(lo, hi, &emitted, &groupSizes);
      // Reverse the group order; rows inside a group keep any order.
      std::vector<uint32_t> starts(groupSizes.size());
      std::size_t at = 0;
      for (std::size_t g = 0; g < groupSizes.size(); ++g) {
        starts[g] = static_cast<uint32_t>(at);
        at += groupSizes[g];
      }
      for (std::size_t g = groupSizes.size(); g-- > 0;) {
        // A group's rows in row order, falling where most of them read rows
        // above themselves, so that a band may cut the group and read back
        // only a few rows next to the cut (rows read at a rounding edge).
        uint32_t* rows = emitted.data() + starts[g];
        std::size_t above = 0;
        for (uint32_t k = 0; k < groupSizes[g]; ++k) above += lo[rows[k]] + hi[rows[k]] < 2 * rows[k];
        std::sort(rows, rows + groupSizes[g]);
        if (2 * above > groupSizes[g]) std::reverse(rows, rows + groupSizes[g]);
        for (uint32_t k = 0; k < groupSizes[g]; ++k) plan.rowOrder.push_back(rows[k]);
        plan.groupEnds.push_back(static_cast<uint32_t>(plan.rowOrder.size()));
        const bool inPlace = groupSizes[g] == 1 && direct[emitted[starts[g]]];
        plan.groupInPlace.push_back(inPlace ? 1 : 0);
        if (!inPlace) largest = groupSizes[g] > largest ? groupSizes[g] : largest;
      }
    }

    // A table in which every moved pixel of row y reads row R[y] at column
    // C[x] is applied through R and C alone, without reading the table.
    plan.rowSource.assign(H, 0);
    plan.columnIndex.assign(W, 0);
    std::vector<uint8_t> columnKnown(W, 0);
    bool separable = true;
    for (std::size_t y = 0; y < H && separable; ++y) {
      const uint32_t* row = m_pMapping + y * W;
      const std::size_t first = plan.spans[2 * y], last = plan.spans[2 * y + 1];
      if (first == last) continue;
      const uint32_t r = row[first] / static_cast<uint32_t>(W);
      plan.rowSource[y] = r;
      for (std::size_t x = first; x < last && separable; ++x) {
        separable = row[x] / W == r;
        const uint32_t c = row[x] % static_cast<uint32_t>(W);
        if (separable && !columnKnown[x]) {
          columnKnown[x] = 1;
          plan.columnIndex[x] = c;
        } else if (separable) {
          separable = plan.columnIndex[x] == c;
        }
      }
    }
    const bool byWindows = plan.gatherWindows != lumoconv2::WarpGatherWindows_c && W >= 8;
    if (!separable) {
      plan.rowSource.clear();
      plan.columnIndex.clear();
      if (byWindows) {  // the vector gather reads each row's entries as blocks of 8
        const std::size_t bytes = lumoconv2::WarpWindowBytes(lumoconv2::kTableWindows), perRow = W / 8 * bytes;
        plan.windowBlocks.resize(H * perRow);
        for (std::size_t y = 0; y < H; ++y)
          for (std::size_t b = 0; b < W / 8; ++b)
            lumoconv2::EncodeWarpWindows(m_pMapping + y * W + 8 * b, count, lumoconv2::kTableWindows,
                                         plan.windowBlocks.data() + y * perRow + b * bytes);
      }
    } else if (byWindows) {  // the column entries as blocks of 8
      const std::size_t bytes = lumoconv2::WarpWindowBytes(lumoconv2::kColumnWindows);
      plan.columnBlocks.resize(W / 8 * bytes);
      for (std::size_t b = 0; b < W / 8; ++b)
        lumoconv2::EncodeWarpWindows(plan.columnIndex.data() + 8 * b, W, lumoconv2::kColumnWindows,
                                     plan.columnBlocks.data() + bytes * b);
    }

    // Bands for a pool, each of at least a band granule of rows (about 64K
    // pixels) and, where rows fetch the sources of later rows (tables that are
    // not separable), of 4 x kAheadRows rows, so that the first rows of a
    // band, whose sources nobody fetched ahead, are a small share. A band starts at
    // the end of a group, or inside one where no row of the group from there
    // on reads a row more than kHaloRows places earlier in rowOrder.
    const std::size_t granule = static_cast<std::size_t>(lumoconv2::BandGranule(static_cast<int64_t>(W), 1));
    const std::size_t fetching = separable ? 0 : 4 * lumoconv2::kAheadRows;
    const std::size_t bandRows = granule > fetching ? granule : fetching;
    // (Copied pixels are addressed from W*H on, so 32 bits must hold them.)
    const bool haloFits = !wholeFrame && count + lumoconv2::kHaloRows * W <= 0xffffffffu;
    std::vector<uint32_t> position(H), reads(H), reach(H + 1, 0);
    for (std::size_t j = 0; j < H; ++j) {
      position[plan.rowOrder[j]] = static_cast<uint32_t>(j);
      reads[j] = static_cast<uint32_t>(j);
    }
    if (haloFits) {
      // reads[j]: the least place (index in rowOrder) read by the row at
      // place j; reach[j]: the least over j and the places after it in its
      // group.
      std::size_t groupBegin = 0;
      for (const uint32_t groupEnd : plan.groupEnds) {
        uint32_t least = groupEnd;
        for (std::size_t j = groupEnd; j-- > groupBegin;) {
          const uint32_t row = plan.rowOrder[j];
          uint32_t m = static_cast<uint32_t>(j);
          for (uint32_t r = lo[row]; r <= hi[row]; ++r) m = position[r] < m ? position[r] : m;
          reads[j] = m;
          least = m < least ? m : least;
          reach[j] = least;
        }
        groupBegin = groupEnd;
      }
    }
    std::size_t bandStart = 0, g = 0;
    for (std::size_t p = 1; p <= H; ++p) {
      const bool groupEnd = p == plan.groupEnds[g];
      if (groupEnd) ++g;
      const bool cut = p - bandStart >= bandRows &&
                       (groupEnd || (haloFits && p - reach[p] <= lumoconv2::kHaloRows));
      if (p < H && !cut) continue;
      plan.bandEnds.push_back(static_cast<uint32_t>(p));
      plan.bandRowsMax = p - bandStart > plan.bandRowsMax ? p - bandStart : plan.bandRowsMax;
      bandStart = p;
    }
    // Rows reading the band before theirs get tables that read its copies.
    plan.haloTableOf.assign(H, ~0u);
    bandStart = 0;
    for (const uint32_t bandEnd : plan.bandEnds) {
      uint32_t least = static_cast<uint32_t>(bandStart);
      for (std::size_t j = bandStart; j < bandEnd; ++j) least = reads[j] < least ? reads[j] : least;
      const uint32_t copiedFrom = least;  // places [least, bandStart) are copied
      plan.haloEnds.push_back((plan.haloEnds.empty() ? 0 : plan.haloEnds.back()) +
                              static_cast<uint32_t>(bandStart - copiedFrom));
      for (std::size_t j = bandStart; j < bandEnd; ++j) {
        if (reads[j] >= bandStart) continue;
        plan.haloTableOf[j] = static_cast<uint32_t>(plan.haloTables.size() / W);
        const uint32_t* row = m_pMapping + plan.rowOrder[j] * W;
        for (std::size_t x = 0; x < W; ++x) {
          const uint32_t at = position[row[x] / W];
          plan.haloTables.push_back(at >= bandStart ? row[x]
                                                    : static_cast<uint32_t>(count + (at - copiedFrom) * W + row[x] % W));
        }
      }
      bandStart = bandEnd;
    }

    std::size_t stagingBytes = 0;
    if (!lumoconv2::CheckedMul((largest ? largest : 1) * W, 4, &stagingBytes)) return false;
    lumoconv2::AlignedFree(m_pFrameCopy);
    m_pFrameCopy = static_cast<uint32_t*>(lumoconv2::AlignedAlloc(64, stagingBytes));
    m_schedule = std::move(plan);
    return m_pFrameCopy != nullptr;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void CBaseObject::GatherRow(uint32_t* out, const uint32_t* frame, std::size_t row, std::size_t ahead) const {
  const std::size_t W = static_cast<std::size_t>(m_width), H = static_cast<std::size_t>(m_height);
  const Schedule& plan = m_schedule;
  const std::size_t first = plan.spans[2 * row], last = plan.spans[2 * row + 1];
  if (!plan.windowBlocks.empty()) {
    const std::size_t perRow = W / 8 * lumoconv2::WarpWindowBytes(lumoconv2::kTableWindows);
    const uint8_t* blocks = plan.windowBlocks.data();
    lumoconv2::GatherBlocks(plan.gatherWindows, out, frame, blocks + row * perRow,
                            ahead < H ? blocks + ahead * perRow : nullptr, lumoconv2::kTableWindows,
                            m_pMapping + row * W, first, last);
  } else if (plan.columnIndex.empty()) {
    plan.gather(out + first, frame, m_pMapping + row * W + first, last - first);
  } else if (plan.columnBlocks.empty()) {
    plan.gather(out + first, frame + plan.rowSource[row] * W, plan.columnIndex.data() + first, last - first);
  } else {
    lumoconv2::GatherBlocks(plan.gatherWindows, out, frame + plan.rowSource[row] * W, plan.columnBlocks.data(),
                            nullptr, lumoconv2::kColumnWindows, plan.columnIndex.data(), first, last);
  }
}

// With a thread pool, without a copy of the frame: the bands are gathered on
// the pool into staging slots, and a band is written back once every band
// before it has been gathered (whatever reads a band's rows lies in it or in
// an earlier band, or is the band after it, which reads copies of them taken
// first). Band k stages in slot k % slots, once band k - slots is written
// back. Tasks are taken in order, so the lowest unfinished band can always
// proceed. False (frame untouched) when the bands do not split the frame
// usefully or the slots cannot be had.
bool CBaseObject::RunStaged(uint32_t* frame, int threads) {
  const std::size_t W = static_cast<std::size_t>(m_width), H = static_cast<std::size_t>(m_height);
  Schedule& plan = m_schedule;
  const std::size_t bands = plan.bandEnds.size();
  if (bands < 2 || plan.bandRowsMax * 4 > H) return false;  // one group holds much of the frame
  const std::size_t twice = 2 * static_cast<std::size_t>(threads), slots = twice < bands ? twice : bands;
  const std::size_t slotPixels = plan.bandRowsMax * W, copiedPixels = plan.haloEnds.back() * W;
  constexpr uint32_t kCopied = 1, kGathered = 2, kWritten = 4;  // kCopied: rows the next band reads
  std::unique_ptr<std::atomic<uint32_t>[]> state(new (std::nothrow) std::atomic<uint32_t>[bands]);
  if (!state) return false;
  try {
    if (plan.splitCopy.size() < slots * slotPixels + copiedPixels)
      plan.splitCopy.resize(slots * slotPixels + copiedPixels);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t k = 0; k < bands; ++k) state[k].store(0, std::memory_order_relaxed);
  std::atomic<std::size_t> gathered{0};  // bands 0..gathered-1 are all gathered
  const auto waitFor = [](const auto& ready) {
    for (int spin = 0; !ready(); ++spin)
      if (spin >= 64) std::this_thread::yield();
  };
  const auto is = [&](std::size_t k, uint32_t bit) { return (state[k].load(std::memory_order_acquire) & bit) != 0; };
  uint32_t* const copies = plan.splitCopy.data() + slots * slotPixels;
  const std::size_t count = W * H;
  lumoconv2::RunTasks(static_cast<int>(bands), [&](int task) {
    const std::size_t k = static_cast<std::size_t>(task);
    const std::size_t begin = k ? plan.bandEnds[k - 1] : 0, end = plan.bandEnds[k];
    const std::size_t copiedBegin = k ? plan.haloEnds[k - 1] : 0;
    if (k + 1 < bands) {  // the last rows of this band that the next one reads, while they are unchanged
      const std::size_t n = plan.haloEnds[k + 1] - plan.haloEnds[k];
      for (std::size_t i = 0; i < n; ++i)
        std::memcpy(copies + (plan.haloEnds[k] + i) * W, frame + plan.rowOrder[end - n + i] * W, W * 4);
    }
    state[k].fetch_or(kCopied, std::memory_order_release);
    uint32_t* staging = plan.splitCopy.data() + k % slots * slotPixels;
    if (k >= slots) waitFor([&] { return is(k - slots, kWritten); });
    if (plan.haloEnds[k] != copiedBegin) waitFor([&] { return is(k - 1, kCopied); });
    const uint32_t* copied = copies + copiedBegin * W;
    for (std::size_t j = begin; j < end; ++j) {
      const std::size_t row = plan.rowOrder[j];
      uint32_t* out = staging + (j - begin) * W;
      if (plan.haloTableOf[j] != ~0u) {
        const uint32_t* table = plan.haloTables.data() + plan.haloTableOf[j] * W;
        for (std::size_t x = plan.spans[2 * row]; x < plan.spans[2 * row + 1]; ++x)
          out[x] = table[x] < count ? frame[table[x]] : copied[table[x] - count];
        continue;
      }
      const std::size_t ahead = j + lumoconv2::kAheadRows < end ? plan.rowOrder[j + lumoconv2::kAheadRows] : H;
      GatherRow(out, frame, row, ahead);
    }
    state[k].fetch_or(kGathered, std::memory_order_release);
    // Every waiting band moves the count on over the bands it finds gathered.
    waitFor([&] {
      std::size_t p = gathered.load(std::memory_order_acquire);
      while (p < k && is(p, kGathered))
        if (gathered.compare_exchange_weak(p, p + 1, std::memory_order_acq_rel)) ++p;
      return p >= k;
    });
    lumoconv2::WriteBack(frame, staging, plan.rowOrder.data() + begin, end - begin, plan.spans, W);
    state[k].fetch_or(kWritten, std::memory_order_release);
  });
  return true;
}

// With a thread pool: copy the frame, then gather every row from the copy in
// bands (the bytes of the in-place schedule, which equals copy-then-gather).
// False when the copy cannot be had; the caller then runs the schedule.
bool CBaseObject::RunSplit(uint32_t* frame) {
  const std::size_t W = static_cast<std::size_t>(m_width), H = static_cast<std::size_t>(m_height);
  std::vector<uint32_t>& copy = m_schedule.splitCopy;
  try {
    copy.resize(W * H);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int64_t granule = lumoconv2::BandGranule(static_cast<int64_t>(W), 1);
  lumoconv2::ForEachBand(static_cast<int64_t>(H), granule, [&](int64_t first, int64_t end) {
    std::memcpy(copy.data() + first * W, frame + first * W, static_cast<std::size_t>(end - first) * W * 4);
  });
  // One source row per row, or blocks whose windows are fetched a few rows
  // ahead: row by row.
  if (!m_schedule.columnIndex.empty() || !m_schedule.windowBlocks.empty()) {
    lumoconv2::ForEachBand(static_cast<int64_t>(H), granule, [&](int64_t first, int64_t end) {
      for (int64_t row = first; row < end; ++row) {
        const std::size_t r = static_cast<std::size_t>(row), ahead = r + lumoconv2::kAheadRows;
        GatherRow(frame + r * W, copy.data(), r, ahead < static_cast<std::size_t>(end) ? ahead : H);
      }
    });
    return true;
  }
  // A general table is gathered in tiles of kTileRows x kTileColumns output
  // pixels, whose sources lie close together, rather than along whole rows
  // that cross many source rows.
  constexpr int64_t kTileRows = 16;
  constexpr std::size_t kTileColumns = 256;
  const int64_t bandRows = (granule + kTileRows - 1) / kTileRows * kTileRows;
  lumoconv2::ForEachBand(static_cast<int64_t>(H), bandRows, [&](int64_t first, int64_t end) {
    for (int64_t r0 = first; r0 < end; r0 += kTileRows) {
      const int64_t r1 = r0 + kTileRows < end ? r0 + kTileRows : end;
      for (std::size_t c0 = 0; c0 < W; c0 += kTileColumns) {
        const std::size_t c1 = c0 + kTileColumns < W ? c0 + kTileColumns : W;
        for (int64_t row = r0; row < r1; ++row) {
          const std::size_t a = m_schedule.spans[2 * row], b = m_schedule.spans[2 * row + 1];
          const std::size_t x0 = a > c0 ? a : c0, x1 = b < c1 ? b : c1;
          if (x0 < x1)
            m_schedule.gather(frame + row * W + x0, copy.data(), m_pMapping + row * W + x0, x1 - x0);
        }
      }
    }
  });
  return true;
}

void CBaseObject::RunSchedule(uint32_t* frame) {
  const int threads = lumoconv2::CurrentThreadCount();
  if (threads > 1 && (RunStaged(frame, threads) || RunSplit(frame))) return;
  const std::size_t W = static_cast<std::size_t>(m_width), H = static_cast<std::size_t>(m_height);
  const Schedule& plan = m_schedule;
  const auto ahead = [&](std::size_t j) {
    return j + lumoconv2::kAheadRows < plan.rowOrder.size() ? plan.rowOrder[j + lumoconv2::kAheadRows] : H;
  };
  std::size_t begin = 0;
  for (std::size_t g = 0; g < plan.groupEnds.size(); ++g) {
    const std::size_t end = plan.groupEnds[g];
    if (plan.groupInPlace[g]) {
      const std::size_t row = plan.rowOrder[begin];
      GatherRow(frame + row * W, frame, row, ahead(begin));
      begin = end;
      continue;
    }
    // Stage the group's rows, all read from the frame, then write them back.
    for (std::size_t j = begin; j < end; ++j)
      GatherRow(m_pFrameCopy + (j - begin) * W, frame, plan.rowOrder[j], ahead(j));
    lumoconv2::WriteBack(frame, m_pFrameCopy, plan.rowOrder.data() + begin, end - begin, plan.spans, W);
    begin = end;
  }
}

void CBaseObject::DoFilter(void* frame, int width, int height, unsigned char** /*masks*/) {
  Apply(frame, width, height);
}

bool CBaseObject::Apply(void* frame, int width, int height) {
  if (!frame || width <= 0 || height <= 0) return false;
  if (width < 2 || height < 2) return true;  // every warp is the identity there
  // Indexes must fit 32 bits.
  std::size_t count = 0, bytes = 0;
  if (!lumoconv2::CheckedMul(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &count) ||
      count > 0xffffffffu || !lumoconv2::CheckedMul(count, 4, &bytes))
    return false;
  if (width != m_width || height != m_height || !m_pMapping || !m_pFrameCopy) {
    Release();
    m_pMapping = static_cast<uint32_t*>(lumoconv2::AlignedAlloc(64, bytes));
    if (!m_pMapping) return false;  // the next call tries again
    m_width = width;
    m_height = height;
    if (!SetMapping(width, height) || !BuildSchedule()) {
      Release();
      return false;
    }
  }
  RunSchedule(static_cast<uint32_t*>(frame));
  return true;
}
