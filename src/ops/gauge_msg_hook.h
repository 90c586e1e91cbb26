// CGaugeMsgHook: a progress gauge that the program paints itself, the same on every theme: the
// part of the width given by value / range is filled with the highlight colour, the rest with the
// window colour, and the value is written centred as "N %", in the window colour over the filled
// part and in the highlight colour over the rest. User-interface thread.
#pragma once

#include <wx/window.h>

class CGaugeMsgHook : public wxWindow {
  public:
    CGaugeMsgHook(wxWindow* parent, wxWindowID id = wxID_ANY);
    void SetRange(int range);
    void SetValue(int value);
    int GetValue() const { return value_; }
    int GetRange() const { return range_; }

  private:
    void OnPaint(wxPaintEvent& event);
    int range_ = 100;
    int value_ = 0;
};
