/*
 * Implements a view's type-to-find. A handler on the view catches character keys, opens a text
 * field over the view, and moves the pane's cursor to the next name that starts with the typed
 * text. field_ is set only while the field exists, and each use of it checks for null. Close
 * destroys the field and returns focus to the view. Losing focus closes the field once the focus
 * change has settled.
 */
#include "panes/search_handler.h"

#include <wx/utils.h>

#include "engine/app_context.h"
#include "panes/pane.h"
#include "panes/panel_list_ctrl.h"

CSearchEvtHandlerImpl::CSearchEvtHandlerImpl(CPane* pane, wxWindow* view) : pane_(pane), view_(view) {
    Bind(wxEVT_CHAR, &CSearchEvtHandlerImpl::OnChar, this);
}

CSearchEvtHandlerImpl::~CSearchEvtHandlerImpl() = default;

bool CSearchEvtHandlerImpl::StartsSearch(const wxKeyEvent& event, int mode) {
    // Uses the Unicode character when there is one, else the key code.
    const int code =
        static_cast<int>(event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey() : event.GetKeyCode());
    // Rejects control characters, Space (32), DEL (127) and anything above 300: 'a' (97) passes,
    // Space does not.
    if (code < 33 || code > 300 || code == 127) return false;
    const bool ctrl = event.RawControlDown() || event.ControlDown();
    const bool alt = event.AltDown();
    // Mode 0, like any other mode not listed, never starts a search.
    switch (mode) {
    case 1:
        return !ctrl && !alt;
    case 2:
        return alt && !ctrl;
    case 3:
        return alt && ctrl;
    default:
        return false;
    }
}

void CSearchEvtHandlerImpl::OnChar(wxKeyEvent& event) {
    // Without an application context, mode 1 (no modifiers) applies.
    const int mode = tp::engine::has_context() ? tp::engine::context().options().EnableSearchMod : 1;
    if (!StartsSearch(event, mode)) {
        // Keys that start no search go on to the view's own handling.
        event.Skip();
        return;
    }
    wxChar c =
        event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey() : static_cast<wxChar>(event.GetKeyCode());
    // Without Shift the character is lowered, so typing matches case-insensitively through
    // find_prefix.
    if (!event.ShiftDown()) c = wxTolower(c);
    // The first key opens the field and is then typed like any later key.
    if (!field_) Open();
    Type(c);
}

void CSearchEvtHandlerImpl::Open() {
    const wxSize size = view_->GetClientSize();
    const int h = view_->GetCharHeight() + 10;
    // The field sits 2 pixels from the bottom-left corner, one text line plus 10 pixels high, and
    // 80 to 220 pixels wide. A 500-pixel view gives a 220-pixel field; a 60-pixel view gives 80.
    field_ = new wxTextCtrl(view_, wxID_ANY, wxEmptyString, wxPoint(2, std::max(0, size.y - h - 2)),
                            wxSize(std::min(220, std::max(80, size.x - 4)), h), wxTE_PROCESS_ENTER);
    field_->Bind(wxEVT_CHAR, &CSearchEvtHandlerImpl::OnFieldChar, this);
    field_->Bind(wxEVT_KEY_DOWN, &CSearchEvtHandlerImpl::OnFieldKey, this);
    // The check runs later through CallAfter, so the field is never destroyed inside its own focus
    // event, and it stays open when focus has come back to it.
    field_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        view_->CallAfter([this] {
            if (field_ && !field_->HasFocus()) Close();
        });
    });
    PlaceField();
    field_->SetFocus();
}

void CSearchEvtHandlerImpl::PlaceField() {
    // Only views that are CPanelListCtrl can report where a row lies; for other views the field
    // keeps its place.
    auto* view = dynamic_cast<CPanelListCtrl*>(view_);
    if (!field_ || !view) return;
    const int cursor = pane_->GetDoc().cursor();
    const wxSize size = view_->GetClientSize();
    const wxSize field = field_->GetSize();
    const wxRect bottom(wxPoint(2, std::max(0, size.y - field.y - 2)), field);
    const wxRect row = cursor >= 0 ? view->RowRect(cursor) : wxRect();
    // When the cursor's row overlaps the bottom spot, the field moves to the top, 2 pixels down.
    field_->Move(row.Intersects(bottom) ? wxPoint(bottom.x, 2) : bottom.GetPosition());
}

void CSearchEvtHandlerImpl::MoveCursor(int row) {
    pane_->SetCursorRow(row);
    PlaceField();
}

void CSearchEvtHandlerImpl::Close() {
    if (!field_) return;
    // field_ is cleared before Destroy, so a queued focus check or a repeated Close sees no field.
    wxTextCtrl* f = field_;
    field_ = nullptr;
    f->Destroy();
    view_->SetFocus();
}

bool CSearchEvtHandlerImpl::Search(const wxString& text, int from) {
    const std::string prefix = text.utf8_string();
    // A negative row from find_prefix means no name from `from` onwards matches.
    const int row = pane_->GetDoc().find_prefix(prefix, from);
    if (row < 0) return false;
    MoveCursor(row);
    return true;
}

bool CSearchEvtHandlerImpl::Type(wxChar c) {
    // The candidate is the current text plus the new character; it appears in the field only after
    // a row matches.
    const wxString text = GetText() + c;
    // The search starts at the cursor's own row, so a longer prefix that still fits the current
    // name keeps the cursor there. With no cursor it starts at row 0.
    if (!Search(text, std::max(0, pane_->GetDoc().cursor()))) {
        wxBell();
        return false;
    }
    if (field_) {
        field_->ChangeValue(text);
        field_->SetInsertionPointEnd();
    }
    return true;
}

void CSearchEvtHandlerImpl::OnFieldKey(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (event.ControlDown()) {
            // Ctrl+Enter looks for the next name with the same prefix, starting from the row after
            // the cursor.
            if (!Search(GetText(), pane_->GetDoc().cursor() + 1)) wxBell();
        } else {
            // The field is closed before the item opens, so focus is back on the view when the
            // pane acts.
            const bool alternative = event.ShiftDown();
            Close();
            pane_->ViewActivated(alternative);
        }
        return;
    case WXK_ESCAPE:
        Close();
        return;
    case WXK_UP:
    case WXK_DOWN:
        // The field stays open, and MoveCursor moves it with the cursor through PlaceField.
        MoveCursor(pane_->GetDoc().cursor() + (event.GetKeyCode() == WXK_UP ? -1 : 1));
        return;
    default:
        event.Skip();
    }
}

void CSearchEvtHandlerImpl::OnFieldChar(wxKeyEvent& event) {
    const int code = static_cast<int>(event.GetUnicodeKey());
    // Printable characters without Ctrl go through Type, so they appear only when they still
    // match; the text control never inserts them by itself.
    if (code >= 32 && code != 127 && !event.ControlDown()) {
        Type(static_cast<wxChar>(code));
        return;
    }
    // Backspace shortens the text without searching again, so the cursor stays where the longer
    // text put it.
    if (event.GetKeyCode() == WXK_BACK) {
        wxString text = GetText();
        if (!text.empty()) text.RemoveLast();
        if (field_) {
            field_->ChangeValue(text);
            field_->SetInsertionPointEnd();
        }
        return;
    }
    // Every other key gets the text control's default handling.
    event.Skip();
}
