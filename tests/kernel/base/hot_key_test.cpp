/*
 * Registers Ctrl+F7 as a global hot key, simulates the key strokes and pumps messages until the
 * callback has counted the press. The pump must run on the thread that registered the key, since
 * its window receives the messages.
 */
#include "kernel/base/hot_key.h"

#include <gtest/gtest.h>

#include <thread>

#include "kernel/base/thread_slots.h"
#include "platform/result.h"

namespace vexo {
namespace {

struct Listener {
  int presses = 0;
  // What the callback returns: SUCCESS keeps the hot key, 0 ends it.
  int32_t answer = SUCCESS;
};

int32_t WINAPI hear(uint32_t virtualKey, uint32_t modifiers, UserData userData) {
  auto& listener = *reinterpret_cast<Listener*>(userData);
  // Adds 1 for the right combination and 0 for another, so a wrong key shows up as a missing
  // press.
  listener.presses += virtualKey == VK_F7 && modifiers == MOD_CONTROL;
  return listener.answer;
}

int32_t listen(Listener& listener) {
  return imgSetHotKey(VK_F7, MOD_CONTROL, hear, reinterpret_cast<UserData>(&listener));
}

void press(const Listener& listener) {
  const int before = listener.presses;
  keybd_event(VK_CONTROL, 0, 0, 0);
  keybd_event(VK_F7, 0, 0, 0);
  keybd_event(VK_F7, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  // Gives up after 100 waits of at most 100 ms, about 10 seconds, and leaves the failure to the
  // caller's count.
  for (int waits = 0; waits < 100 && listener.presses == before; ++waits) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
  }
}

bool classExists() {
  WNDCLASSA info;
  return GetClassInfoA(GetModuleHandleA(nullptr), "VexoGlobalHotKeyClass", &info);
}

TEST(HotKey, CallsBackUntilTheCallbackEndsIt) {
  Listener listener;
  EXPECT_EQ(imgSetHotKey(0, 0, nullptr, 0), ERR_HOTKEY_CLEAR);
  ASSERT_EQ(listen(listener), SUCCESS);
  ASSERT_EQ(listen(listener), SUCCESS);
  // The window belongs to the first thread, so another one is refused.
  std::thread([&] { EXPECT_EQ(listen(listener), ERR_HOTKEY_WINDOW); }).join();
  press(listener);
  listener.answer = 0;
  press(listener);
  // The press that was answered with 0 still counts, but it ended the hot key, so there is nothing
  // left to clear.
  EXPECT_EQ(listener.presses, 2);
  EXPECT_EQ(imgSetHotKey(0, 0, nullptr, 0), ERR_HOTKEY_CLEAR);
  ASSERT_EQ(listen(listener), SUCCESS);
  EXPECT_EQ(imgSetHotKey(0, 0, nullptr, 0), SUCCESS);
}

TEST(HotKey, TheWindowAndItsClassEndWithTheRecords) {
  Listener listener;
  ASSERT_EQ(listen(listener), SUCCESS);
  // Taken before the clean-up, which discards the record that holds it.
  HWND window = threadSettings().hotKeyWindow;
  imgCleanupThreadSlots(TRUE);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(classExists());
  imgGetThreadSettings();
  EXPECT_TRUE(classExists());
}

}  // namespace
}  // namespace vexo
