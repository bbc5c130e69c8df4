#pragma once
// GoogleTest's thread support builds one class, Notification, on std::mutex
// and std::condition_variable, which the Windows cross compiler's win32
// thread model does not have. The Windows test build includes this header
// ahead of every file and defines GTEST_HAS_NOTIFICATION_, so that GoogleTest
// takes this one, built on a system event, instead.

namespace testing::internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  // Lets every thread waiting (or about to wait) go on.
  void Notify();
  // Blocks until Notify has been called.
  void WaitForNotification();

 private:
  void* event_;  // the system's event handle
};

}  // namespace testing::internal
