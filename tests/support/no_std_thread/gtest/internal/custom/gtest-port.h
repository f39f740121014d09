// GoogleTest's one use of std::mutex and std::condition_variable is the
// Notification that starts its helper threads (which these tests never use);
// the C++ runtime of MinGW's win32 thread model has neither, so this one waits
// on an atomic flag instead. Found before GoogleTest's own empty customisation
// header in those builds only.
#ifndef LUMOCONV2_TESTS_GTEST_CUSTOM_PORT_H
#define LUMOCONV2_TESTS_GTEST_CUSTOM_PORT_H

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { notified_.store(true, std::memory_order_release); }
  void WaitForNotification() {
    while (!notified_.load(std::memory_order_acquire)) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing

#endif
