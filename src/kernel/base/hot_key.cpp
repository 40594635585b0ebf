#include "kernel/base/hot_key.h"

#include <utility>

#include "platform/module.h"
#include "platform/result.h"

namespace vexo {
namespace {

constexpr char kClassName[] = "VexoGlobalHotKeyClass";
constexpr int kHotKeyId = 555;
constexpr int kWindowSide = 20;
constexpr LRESULT kRefuseCreation = -1;

// The class belongs to the main module, so Windows would keep it, and its procedure's address, after this one is gone.
struct ClassRemover {
  ~ClassRemover() { imgUnregisterHotKeyClass(); }
} classRemover;

// Tells whether the key was registered.
bool destroyHotKeyWindow(HWND window) {
  const bool unregistered = UnregisterHotKey(window, kHotKeyId);
  DestroyWindow(window);
  return unregistered;
}

LRESULT CALLBACK imgHotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const ThreadSettings& settings = threadSettings();
    if (settings.hotKeyVirtualKey == 0) return 0;
    return RegisterHotKey(window, kHotKeyId, settings.hotKeyModifiers, settings.hotKeyVirtualKey) ? 0 : kRefuseCreation;
  }
  if (message == WM_HOTKEY && wParam == kHotKeyId) {
    const ThreadSettings& settings = threadSettings();
    const HotKeyCallback callback = settings.hotKeyCallback;
    if (callback && callback(settings.hotKeyVirtualKey, settings.hotKeyModifiers, settings.hotKeyUserData) != SUCCESS) {
      destroyHotKeyWindow(window);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int32_t clearHotKey(ThreadSettings& settings) {
  HWND window = std::exchange(settings.hotKeyWindow, nullptr);
  return IsWindow(window) && destroyHotKeyWindow(window) ? SUCCESS : ERR_HOTKEY_CLEAR;
}

}  // namespace

BOOL WINAPI imgRegisterHotKeyClass() {
  const WNDCLASSA windowClass{
      .lpfnWndProc = imgHotKeyWindowProc, .hInstance = platform::mainModule(), .lpszClassName = kClassName};
  return RegisterClassA(&windowClass) != 0;
}

BOOL WINAPI imgUnregisterHotKeyClass() {
  // Another copy of the toolkit in this process may have registered the name.
  WNDCLASSA registered{};
  if (!GetClassInfoA(platform::mainModule(), kClassName, &registered)) return FALSE;
  return registered.lpfnWndProc == imgHotKeyWindowProc && UnregisterClassA(kClassName, platform::mainModule());
}

void releaseHotKey(ThreadSettings& record) {
  if (!record.hotKeyWindow) return;
  // Only its own thread can destroy a window. One that has ended has lost its windows already.
  if (GetWindowThreadProcessId(record.hotKeyWindow, nullptr) == GetCurrentThreadId()) {
    clearHotKey(record);
  } else {
    PostMessageA(std::exchange(record.hotKeyWindow, nullptr), WM_CLOSE, 0, 0);
  }
}

int32_t WINAPI imgSetHotKey(uint32_t virtualKey, uint32_t modifiers, HotKeyCallback callback, UserData userData) {
  ThreadSettings& settings = threadSettings();
  const int32_t cleared = clearHotKey(settings);
  if (virtualKey == 0 || !callback) return cleared;
  settings.hotKeyVirtualKey = virtualKey;
  settings.hotKeyModifiers = modifiers;
  settings.hotKeyCallback = callback;
  settings.hotKeyUserData = userData;
  settings.hotKeyWindow = CreateWindowExA(WS_EX_TOPMOST, kClassName, nullptr, WS_POPUP, 0, 0, kWindowSide, kWindowSide,
                                          nullptr, nullptr, platform::mainModule(), nullptr);
  return settings.hotKeyWindow ? SUCCESS : ERR_HOTKEY_WINDOW;
}

}  // namespace vexo
