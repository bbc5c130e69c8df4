#include "gtest_notification.h"

#include <windows.h>

namespace testing::internal {

// A manual-reset event: once set, it lets every waiter through.
Notification::Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification() {
  if (event_ != nullptr) CloseHandle(event_);
}

void Notification::Notify() { SetEvent(event_); }

void Notification::WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

}  // namespace testing::internal
