// What the two pages with settings share: a status line that explains the control under the cursor, and controls that
// are disabled while the graph runs.
#pragma once

#include "filter/dshow/property_page.h"

namespace vexo {

class SettingsPage : public CBasePropertyPage {
 protected:
  SettingsPage(IUnknown* outer, UINT dialogId, UINT titleId, UINT_PTR timerId)
      : CBasePropertyPage(outer, dialogId, titleId), timerId_(timerId) {}

  // The filter tells nobody of its state, so the page polls it until the dialog, and with it the timer, is destroyed.
  void watchFilter();

  virtual bool isFilterBusy() = 0;
  virtual void enableSettings(bool enabled) = 0;

  // Every message that the status line and the timer do not take.
  virtual void onControlMessage(UINT message, WPARAM wParam) = 0;

 private:
  INT_PTR OnReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) final;
  void followFilter();
  void showHintFor(HWND control);

  const UINT_PTR timerId_;
  bool wasBusy_ = false;
};

}  // namespace vexo
