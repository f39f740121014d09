// Hands frames between one producer and one consumer thread through a ring of
// two buffers, so reading, filtering and writing a stream overlap.
//
//   producer: Slot* s = relay.Empty(); fill s->bytes; relay.Fill(s);   ... relay.Finish();
//   consumer: Slot* s = relay.Next();  use s->bytes;  relay.Done(s);   (null once finished)
// Either side may Cancel(): every wait returns null from then on.
#ifndef LUMOCONV_FRAME_RELAY_H
#define LUMOCONV_FRAME_RELAY_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lumoconv {

class FrameRelay {
 public:
  struct Slot {
    std::vector<uint8_t> bytes;
    int status = 0;     // the producer's word on this slot (a read result, say)
    std::string error;  // and its message
  };

  explicit FrameRelay(std::size_t frameBytes);
  FrameRelay(const FrameRelay&) = delete;
  FrameRelay& operator=(const FrameRelay&) = delete;

  Slot* Empty();       // producer: a free slot, or null after Cancel
  void Fill(Slot* s);  // producer: hands the slot over, in order
  void Finish();       // producer: no more slots will come
  Slot* Next();        // consumer: the oldest filled slot, or null once finished or cancelled
  void Done(Slot* s);  // consumer: the slot is free again
  void Cancel();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Slot slots_[2];
  std::deque<Slot*> free_, filled_;
  bool finished_ = false, cancelled_ = false;
};

}  // namespace lumoconv

#endif
