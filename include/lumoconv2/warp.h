// Geometric warps of RGB32 frames: a per-pixel source table built once per
// frame size, then one copy and one gather per frame.
#ifndef LUMOCONV2_WARP_H
#define LUMOCONV2_WARP_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumoconv2/export.h"

class LUMOCONV2_API CBaseObject {
 public:
  CBaseObject() = default;
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  // Moves hand both buffers over; the source is left without table.
  CBaseObject(CBaseObject&& other) noexcept;
  CBaseObject& operator=(CBaseObject&& other) noexcept;

  // Fills m_pMapping for width x height (entry y*width+x = index of the source
  // pixel); m_pMapping must have room for width*height entries. Sizes below
  // 2 in either direction give the identity.
  virtual bool SetMapping(int width, int height) = 0;
  // Warps a packed RGB32 frame in place; rebuilds the table when the size
  // changes. Frames below 2 x 2 (or whose buffers cannot be allocated) stay
  // unchanged. masks is not used.
  virtual void DoFilter(void* frame, int width, int height, unsigned char** masks);

 protected:
  uint32_t* m_pMapping = nullptr;
  int m_width = 0;
  int m_height = 0;
  uint32_t* m_pFrameCopy = nullptr;  // staging rows of the per-frame gather

 private:
  // Rows in the order the gather writes them, cut into groups: a group reads
  // only rows of its own or of later groups, so the frame itself serves as
  // the source and only a group's own rows are staged (in m_pFrameCopy).
  struct Schedule {
    std::vector<uint32_t> rowOrder;
    std::vector<uint32_t> groupEnds;     // end of each group in rowOrder
    std::vector<uint8_t> groupInPlace;   // one row that may be gathered into itself
    std::vector<uint32_t> spans;         // per row: first and end column not showing itself
    std::vector<uint32_t> rowSource;     // separable tables: source row of each row ...
    std::vector<uint32_t> columnIndex;   // ... and source column of each column (else empty)
    std::vector<uint8_t> columnBlocks;  // the column entries as blocks of 8 (vector gather), or empty
    std::vector<uint8_t> windowBlocks;  // other tables: every row's entries as blocks of 8 (vector gather), or empty
    std::vector<uint32_t> bandEnds;      // bands of whole groups for a pool: end of each in rowOrder
    std::size_t bandRowsMax = 0;         // rows of the largest band
    // Bands may also cut a group: band k then reads the last rows of band k - 1
    // from copies band k - 1 takes before writing them back. Per band, the end
    // of its copied rows in the running count of them; per row (index in
    // rowOrder), its table with reads of copied rows redirected, or ~0.
    std::vector<uint32_t> haloEnds;
    std::vector<uint32_t> haloTableOf;
    std::vector<uint32_t> haloTables;   // W entries each: < W*H the frame, else copied pixel + W*H
    std::vector<uint32_t> splitCopy;     // a pool's staging slots, or the whole frame
    // Gather implementations, chosen when the schedule is built.
    void (*gather)(uint32_t* frame, const uint32_t* copy, const uint32_t* map, std::size_t count) = nullptr;
    void (*gatherWindows)(uint32_t* frame, const uint32_t* copy, const uint8_t* blocks, int windows,
                          const uint32_t* map, std::size_t count, const uint8_t* ahead) = nullptr;
  };

  friend class CDFSFilter;  // reports through Apply whether the frame was warped

  // DoFilter's work: true when the frame now holds the warped image (a frame
  // below 2 x 2 is its own warp); false, frame untouched, for a null frame, a
  // non-positive size, or tables that cannot be built.
  bool Apply(void* frame, int width, int height);
  void Release();
  bool BuildSchedule();
  // Output row `row` into out (a row) from frame; `ahead`, a row gathered
  // later (or any value >= the height), has its sources fetched meanwhile.
  void GatherRow(uint32_t* out, const uint32_t* frame, std::size_t row, std::size_t ahead) const;
  void RunSchedule(uint32_t* frame);
  bool RunStaged(uint32_t* frame, int threads);
  bool RunSplit(uint32_t* frame);

  Schedule m_schedule;
};

// Bulge: magnification 4 at the centre falling to 1 at radius max(w, h) / 2.
class LUMOCONV2_API CFishEyeObject : public CBaseObject {
 public:
  CFishEyeObject() = default;
  CFishEyeObject(CFishEyeObject&&) noexcept = default;
  CFishEyeObject& operator=(CFishEyeObject&&) noexcept = default;
  bool SetMapping(int width, int height) override;
};

// Pinch: source offset 3.7 times the output offset at the centre, 1 at radius
// min(w, h) / 2.
class LUMOCONV2_API CPinchObject : public CBaseObject {
 public:
  CPinchObject() = default;
  CPinchObject(CPinchObject&&) noexcept = default;
  CPinchObject& operator=(CPinchObject&&) noexcept = default;
  bool SetMapping(int width, int height) override;
};

// Stretch: zoom 1/0.7 horizontally and 1/0.38 vertically near the centre,
// compressed towards the edges.
class LUMOCONV2_API CDragObject : public CBaseObject {
 public:
  CDragObject() = default;
  CDragObject(CDragObject&&) noexcept = default;
  CDragObject& operator=(CDragObject&&) noexcept = default;
  bool SetMapping(int width, int height) override;
};

#endif
