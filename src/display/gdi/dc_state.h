// Changes to a device context that end with their scope. For Windows only.
#pragma once

#include <windows.h>

namespace vexo {

// All of the DC's state, its clip region and selected objects included, as it was at the start.
class SavedDc {
 public:
  explicit SavedDc(HDC dc) : dc_(dc), saved_(SaveDC(dc) != 0) {}
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;
  ~SavedDc() {
    if (saved_) RestoreDC(dc_, -1);
  }

  // When it could not be saved, leave the DC alone.
  explicit operator bool() const { return saved_; }

 private:
  HDC dc_;
  bool saved_;
};

class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (previous_) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace vexo
