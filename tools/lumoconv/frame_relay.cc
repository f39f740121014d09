/*
 * Two slots circulate by pointer between a free and a filled queue, so frames change hands without
 * copying. One mutex guards the queues and flags, and one condition variable wakes both sides. A
 * slot taken from a queue belongs to its taker until Fill or Done passes it on.
 */
#include "frame_relay.h"

namespace lumoconv {

FrameRelay::FrameRelay(std::size_t frameBytes) {
  for (Slot& s : slots_) {
    s.bytes.resize(frameBytes);
    free_.push_back(&s);
  }
}

FrameRelay::Slot* FrameRelay::Empty() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return cancelled_ || !free_.empty(); });
  if (cancelled_) return nullptr;
  Slot* s = free_.front();
  free_.pop_front();
  return s;
}

void FrameRelay::Fill(Slot* s) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    filled_.push_back(s);
  }
  changed_.notify_all();
}

void FrameRelay::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

FrameRelay::Slot* FrameRelay::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return cancelled_ || finished_ || !filled_.empty(); });
  // After Finish, slots already filled are still delivered before null; Cancel abandons them at
  // once.
  if (cancelled_ || filled_.empty()) return nullptr;
  Slot* s = filled_.front();
  filled_.pop_front();
  return s;
}

void FrameRelay::Done(Slot* s) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(s);
  }
  changed_.notify_all();
}

void FrameRelay::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

}  // namespace lumoconv
