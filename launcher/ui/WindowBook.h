#pragma once
// What every backend keeps of a window and reports to its model, the same way everywhere:
// moves and sizes before the call returns, the show states with their size notifications,
// the client area inside the model's insets, the part marked for the next paint, and focus
// moving with activation. A backend keeps its windows as WindowPlace records and does its
// own system's work around these rules.
#include "launcher/ui/UiPort.h"

namespace Zolva::Ui {

struct WindowPlace {
  WindowId id = kNoWindow;
  IWindowHandler* handler = nullptr;
  Rect rect;
  Rect restoreRect; // where a maximised window goes back to
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool layered = false;
  Rect dirty; // marked for the next paint (window coordinates)
};

// The backend's window table, as the rules need it: a model may destroy windows while it
// handles an event, so a record is looked up again after every delivery.
class IWindowTable {
public:
  virtual ~IWindowTable() = default;
  virtual WindowPlace* Place(WindowId window) = 0;
  // Hands the event to the window's model; true when the model consumed it.
  virtual bool Deliver(WindowId window, const Event& event) = 0;
};

// Moves and sizes the record, reporting the move and the size (a new size marks it all dirty).
void ChangePlace(IWindowTable& table, WindowPlace& window, const Rect& rect);
// The show state change with its notifications; a maximised window takes maximizedRect.
void ChangeShowState(IWindowTable& table, WindowPlace& window, ShowMode mode, const Rect& maximizedRect);
// The client area in client coordinates: the window less the model's insets.
Rect ClientRectOf(WindowPlace& window, const Insets& maximizedOverhang);
// Marks part of the window (all of it for an empty rectangle or when paintsWhole).
void MarkDirty(WindowPlace& window, const Rect& rect, bool paintsWhole);

// Which window has the focus; a move deactivates the old one before the new one activates.
class FocusKeeper {
public:
  WindowId Current() const { return mFocus; }
  void MoveTo(IWindowTable& table, WindowId window);

private:
  WindowId mFocus = kNoWindow;
};

} // namespace Zolva::Ui
