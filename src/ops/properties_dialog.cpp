/*
 * Shows and edits the properties of one entry in a folder: the dialog is built around an XRC
 * panel, Fill loads it from the entry's stat data, and OK runs Apply, which writes the changes
 * back and closes the dialog only if every step succeeds. Two detail lists show tab-separated
 * label and value lines, the second one filled by helpers that probe the file's header for an
 * inner file system, an AMSDOS header, a ROM image, a message catalogue or a program. Depending on
 * the entry's layout, either Unix permissions or DOS attributes are shown and edited, with
 * CAccessComboBox converting between read/write bits and choices. A touch section optionally sets
 * a new date and time.
 */
#include "ops/properties_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/datectrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <cstring>

#include "engine/app_context.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/containers/detect.h"
#include "fs/cpm/amsdos.h"
#include "fs/driver_calls.h"
#include "fs/fs_handles.h"
#include "fs/path_rules.h"
#include "panes/desktop_types.h"
#include "panes/dialog_placement.h"
#include "panes/engine/pane_format.h"
#include "panes/engine/pe_info.h"
#include "platform/account_names.h"

using tp::app::find_control;
using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::engine::list_element;

// These dynamic-class macros let the XRC loader create the two custom controls by class name.
wxIMPLEMENT_DYNAMIC_CLASS(CInfoListCtrl, wxListCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(CAccessComboBox, wxComboBox);

// Each line is split at its first tab into label and value. A line without a tab fills only the
// label column, because AfterFirst then returns an empty string.
void CInfoListCtrl::SetLines(const std::vector<wxString>& lines) {
    ClearAll();
    AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 130);
    AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 260);
    for (const wxString& line : lines) {
        const long row = InsertItem(GetItemCount(), line.BeforeFirst('\t'));
        SetItem(row, 1, line.AfterFirst('\t'));
    }
}

// In two-choice mode only elements 1 and 3 of the access-mode list are shown. two_ is kept because
// SetAccess and GetAccess map indices differently in each mode.
void CAccessComboBox::SetChoices(bool two) {
    two_ = two;
    Clear();
    const wxString words = catalogue_text(kMsgAccessModes);
    if (two) {
        Append(list_element(words, 1));
        Append(list_element(words, 3));
    } else {
        for (size_t i = 0; i < 4; ++i)
            Append(list_element(words, i));
    }
}

void CAccessComboBox::SetAccess(int bits) {
    // Bit 0 of the access value is read and bit 1 is write. In four-choice mode those two bits are
    // the index directly. In two-choice mode only the write bit counts: for example, access 3
    // selects index 1 and access 1 selects index 0.
    SetSelection(two_ ? ((bits & 2) ? 1 : 0) : (bits & 3));
}

int CAccessComboBox::GetAccess() const {
    // No selection (-1) counts as index 0. In two-choice mode, index 1 gives 3 (read and write)
    // and index 0 gives 1 (read only).
    const int at = std::max(0, GetSelection());
    return two_ ? (at == 1 ? 3 : 1) : at;
}

namespace {

// Reads exactly `n` bytes at `offset`.
bool read_at(tp::fs::FSFile* f, int64_t offset, void* buf, size_t n) {
    // A failed seek and a short read both give false.
    return f->ops->seek(f, offset, SEEK_SET) == 0 && f->ops->read(f, buf, n) == static_cast<int64_t>(n);
}

// The header lines of a GNU message catalogue: the translation of the empty original, split at
// ": " into label and value.
std::vector<wxString> catalogue_lines(tp::fs::FSFile* file) {
    std::vector<wxString> lines;
    unsigned char head[28];
    if (!read_at(file, 0, head, sizeof head)) return lines;
    // Words are read big-endian when the first byte is 0x95, and little-endian otherwise.
    const bool swap = head[0] == 0x95;
    auto word = [swap](const unsigned char* p) {
        return swap ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                    : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    };
    unsigned char entry[8];
    // The first original must be the empty text.
    if (word(head + 8) == 0 || !read_at(file, word(head + 12), entry, 8) || word(entry) != 0) return lines;
    if (!read_at(file, word(head + 16), entry, 8)) return lines;
    // The translation is read whole, but its length is capped at 65536 bytes.
    const uint32_t length = std::min<uint32_t>(word(entry), 65536);
    std::string text(length, '\0');
    if (!read_at(file, word(entry + 4), text.data(), length)) return lines;
    for (const wxString& line : wxSplit(wxString::FromUTF8(text), '\n', 0)) {
        if (line.empty()) continue;
        const int colon = line.Find(": ");
        // Blank lines are dropped. For example, "Language: de" becomes "Language\tde", and a line
        // without ": " is kept as a bare label.
        lines.push_back(colon == wxNOT_FOUND ? line : line.Left(colon) + "\t" + line.Mid(colon + 2));
    }
    return lines;
}

// The name and version of a ROM image based at 0xC000: the name that the address at offset 4
// points to (7-bit characters, the last one with bit 7), the version from bytes 1 and 2.
std::vector<wxString> rom_lines(tp::fs::FSFile* file) {
    std::vector<unsigned char> data(16384);
    std::vector<wxString> lines;
    if (!read_at(file, 0, data.data(), data.size())) return lines;
    wxString name;
    // The two bytes at offset 4 form a little-endian address. Subtracting 0xC000 gives the buffer
    // index, so 0xC010 gives 16. An address below 0xC000 wraps to a huge value, the loop is
    // skipped and the name stays empty.
    for (size_t at = (data[4] | data[5] << 8) - 0xC000u; at < data.size(); ++at) {
        name += static_cast<char>(data[at] & 0x7F);
        // The name ends at the first byte with bit 7 set, or at the end of the 16 KiB buffer.
        if (data[at] & 0x80) break;
    }
    lines.push_back("ROM Name\t" + name);
    lines.push_back(catalogue_text(kMsgVersion) + "\t" + wxString::Format("%d.%d", data[1], data[2]));
    return lines;
}

// The program kind by its header: ELF by its class; a DOS header leading to a portable executable
// (Win64 or Win32 by the optional header's magic) or to a new executable (Win16); otherwise DOS.
wxString program_kind(tp::fs::FSFile* file) {
    unsigned char head[64] = {};
    // A file that cannot be read at all falls through both checks and is reported as MSDOS.
    if (read_at(file, 0, head, 5) && std::memcmp(head, "\x7f" "ELF", 4) == 0) return head[4] == 2 ? "ELF64" : "ELF32";
    if (!read_at(file, 0, head, sizeof head)) return "MSDOS";
    // The little-endian word at 0x3C is where the next header begins. It must lie beyond the
    // 64-byte DOS header and have 26 readable bytes there.
    const uint32_t next = head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 | static_cast<uint32_t>(head[0x3F]) << 24;
    unsigned char nt[26] = {};
    if (next < sizeof head || !read_at(file, next, nt, sizeof nt)) return "MSDOS";
    if (std::memcmp(nt, "PE\0\0", 4) == 0) return (nt[24] | nt[25] << 8) == 0x20B ? "Win64" : "Win32";
    if (nt[0] == 'N' && nt[1] == 'E') return "Win16";
    return "MSDOS";
}

// "Executable" with the kind, then the link time and the file version of a Windows program.
void add_program_lines(tp::fs::FSFile* file, std::vector<wxString>* lines) {
    lines->push_back(catalogue_text(kMsgExecutable) + "\t" + program_kind(file));
    int64_t link_time = 0;
    std::string version;
    // The kind line is always added. Link time and version are added only when the PE information
    // can be read, and each is skipped when it is zero or empty.
    if (!tp::panes::read_pe_info(file, &link_time, &version)) return;
    const auto& o = tp::engine::context().options();
    const tp::panes::TimeFormat fmt{o.EnableTime_UTC, o.EnableTime_TodayYesterday};
    if (link_time) lines->push_back(list_element(catalogue_text(kMsgFileColumns), 5) + "\t" +
                                    tp::panes::format_time(link_time, fmt, time(nullptr)));
    if (!version.empty()) lines->push_back(catalogue_text(kMsgVersion) + "\t" + wxString::FromUTF8(version));
}

std::vector<wxString> more_lines(tp::fs::CDPFileSystem& location, const std::string& name, const tp::fs::FSEntry& e) {
    std::vector<wxString> lines;
    // Folders get no detail lines.
    if (e.is_directory()) return lines;
    tp::fs::CFSFile file(location.open_file(name, tp::fs::kOpenProbe));
    if (!file.is_open()) return lines;
    // The detected type index selects which helper describes the file, and a negative result adds
    // nothing.
    const int type = tp::fs::detect(file.get(), tp::fs::registry());
    if (type >= 0 && type <= 15) {
        tp::fs::CDPFileSystem inside;
        const std::string path = tp::fs::full_path(location.driver(), tp::fs::join_path(location.folder(), name, '/'), '/');
        // A container only adds lines when it opens as a file system with a driver different from
        // the current folder's.
        if (inside.open(&tp::engine::context().fs_root(), path) && inside.driver() != location.driver()) {
            std::string class_name;
            tp::fs::FSDriver* d = inside.driver();
            if (driver_type_name(d, &class_name) == 0)
                lines.push_back(catalogue_text(kMsgFileSystem) + "\t" + wxString::FromUTF8(class_name));
            std::vector<std::string> info;
            driver_info_lines(d, &info);
            for (const std::string& l : info)
                lines.push_back(wxString::FromUTF8(l).Trim());
        }
    } else if (type == 16 || type == 17) {
        unsigned char header[tp::fs::cpm::kAmsdosHeaderSize];
        if (read_at(file.get(), 0, header, sizeof header)) {
            for (const std::string& l : tp::fs::cpm::amsdos_info_lines(header, sizeof header, name, e.size,
                                                                        catalogue_text(kMsgExecutableLabels).utf8_string()))
                lines.push_back(wxString::FromUTF8(l).Trim());
        }
    } else if (type == 18) {
        lines = rom_lines(file.get());
    } else if (type == 19) {
        lines = catalogue_lines(file.get());
    } else if (type == 20) {
        add_program_lines(file.get(), &lines);
    }
    // A self-extracting archive is a program too.
    if (type == 1) add_program_lines(file.get(), &lines);
    return lines;
}

} // namespace

CDPPropertiesDialog::CDPPropertiesDialog(wxWindow* parent, tp::fs::CDPFileSystem& location, const std::string& name)
    : wxDialog(parent, wxID_ANY, wxString::Format(catalogue_text(kMsgProperties), tp::panes::display_name(name)),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      location_(location), name_(name) {
    // ok_ becomes true only after both the stat and the panel load succeed. Either failure returns
    // early, leaving an empty dialog.
    if (location_.stat(name_, &entry_) != 0) return;
    tp::fs::FSDriver* d = location_.driver();
    read_only_ = driver_is_read_only(d);
    auto* top = new wxBoxSizer(wxVERTICAL);
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(this, "panel_properties");
    if (!panel) return;
    top->Add(panel, 1, wxEXPAND | wxALL, 4);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL)) top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    SetIcon(wxArtProvider::GetIcon(entry_.is_directory() ? wxART_FOLDER : wxART_NORMAL_FILE, wxART_FRAME_ICON));
    if (auto* more = find_control<wxButton>(this, "wxID_MORE")) more->Hide();
    ok_ = true;
    Fill();
    top->SetSizeHints(this);
    // The dialog is at least 400 pixels wide, with its height left to the sizer.
    SetSize(std::max(400, GetSize().x), -1);
    tp::panes::centre_over_pane(this);
    Bind(wxEVT_BUTTON, &CDPPropertiesDialog::OnOk, this, wxID_OK);
}

void CDPPropertiesDialog::Fill() {
    const auto& o = tp::engine::context().options();
    tp::panes::TimeFormat fmt{o.EnableTime_UTC, o.EnableTime_TodayYesterday};
    const time_t now = time(nullptr);
    const wxString labels = catalogue_text(kMsgSizeAndTimeLabels), names = catalogue_text(kMsgNameAndLocation);
    std::vector<wxString> info = {
        list_element(catalogue_text(kMsgDriveInfoLabels), 10) + "\t" +
            tp::panes::type_description(tp::panes::content_type_of_name(name_, entry_.is_directory())),
        list_element(names, 0) + "\t" + tp::panes::display_name(name_),
        list_element(names, 1) + "\t" + tp::panes::display_name(location_.path_text('/')),
    };
    // Folders get no size line. The three time lines use creation, modification and access times
    // in that order.
    if (!entry_.is_directory()) info.push_back(list_element(labels, 0) + "\t" + tp::panes::format_size_full(entry_.size));
    info.push_back(list_element(labels, 1) + "\t" + tp::panes::format_time(entry_.ctime, fmt, now));
    info.push_back(list_element(labels, 2) + "\t" + tp::panes::format_time(entry_.mtime, fmt, now));
    info.push_back(list_element(labels, 3) + "\t" + tp::panes::format_time(entry_.atime, fmt, now));
    if (auto* list = find_control<CInfoListCtrl>(this, "list0")) list->SetLines(info);
    const std::vector<wxString> more = more_lines(location_, name_, entry_);
    if (auto* list = find_control<CInfoListCtrl>(this, "list1")) {
        list->SetLines(more);
        // The second list is hidden when the probe found nothing.
        list->Show(!more.empty());
    }
    if (auto* edit = find_control<wxTextCtrl>(this, "edit")) {
        edit->ChangeValue(tp::panes::display_name(name_));
        edit->SetEditable(!read_only_);
    }

    const bool unix_layout = entry_.unix_layout;
    // The entry's layout decides whether the DOS panel or the Unix panel is visible.
    if (wxWindow* dos = FindWindow(tp::app::command_id("dos"))) dos->Show(!unix_layout);
    if (wxWindow* unix = FindWindow(tp::app::command_id("unix"))) unix->Show(unix_layout);
    if (unix_layout) {
        if (auto* owner = find_control<wxStaticText>(this, "static1"))
            owner->SetLabel(wxString::FromUTF8(tp::platform::user_name(entry_.user_id)));
        if (auto* group = find_control<wxComboBox>(this, "combo1")) {
            // The box only shows the group (a read-only box shows nothing outside its list).
            wxArrayString groups;
            groups.Add(wxString::FromUTF8(tp::platform::group_name(entry_.group_id)));
            group->Set(groups);
            group->SetSelection(0);
        }
        const char* boxes[] = {"combo0", "combo2", "combo3"};
        for (int c = 0; c < 3; ++c) {
            if (auto* box = find_control<CAccessComboBox>(this, boxes[c])) {
                const int shift = 6 - 3 * c; // owner, group, others
                box->SetChoices(false);
                // Each box gets bit 0 from the read bit and bit 1 from the write bit of its class.
                // For example, mode 0754 gives 3 for the owner, 1 for the group and 1 for others.
                box->SetAccess(((entry_.mode >> (shift + 2)) & 1) | (((entry_.mode >> (shift + 1)) & 1) << 1));
                box->Enable(!read_only_);
            }
        }
        if (auto* exec = find_control<wxCheckBox>(this, "check0")) {
            // The check box reflects only the owner's execute bit.
            exec->SetValue((entry_.mode & 0100) != 0);
            exec->Enable(!read_only_);
        }
    } else {
        if (auto* attrs = find_control<wxCheckListBox>(this, "check4")) {
            attrs->Check(0, entry_.attributes & tp::fs::kAttrSystem);
            attrs->Check(1, entry_.attributes & tp::fs::kAttrHidden);
            attrs->Check(2, entry_.attributes & tp::fs::kAttrArchive);
            attrs->Enable(!read_only_);
        }
        if (auto* access = find_control<CAccessComboBox>(this, "combo4")) {
            access->SetChoices(true);
            // The read-only attribute selects access 1; otherwise the box shows read and write
            // (3).
            access->SetAccess(entry_.attributes & tp::fs::kAttrReadOnly ? 1 : 3);
            access->Enable(!read_only_);
        }
    }

    // shown_time_ is what the picker starts from, and Apply compares against it so that an
    // unchanged time is not written back.
    shown_time_ = entry_.is_directory() && o.EnableTime_FolderCreate && entry_.ctime > 0 ? entry_.ctime : entry_.mtime;
    auto* touch = find_control<wxCheckBox>(this, "check1");
    auto* date = find_control<wxDatePickerCtrl>(this, "date");
    auto* clock = find_control<wxTextCtrl>(this, "time");
    auto* now_button = find_control<wxButton>(this, "now");
    if (wxWindow* link = FindWindow(tp::app::command_id("check2"))) link->Hide();
    if (wxWindow* box = FindWindow(tp::app::command_id("touch"))) box->Show(!read_only_);
    if (touch && date && clock && now_button) {
        // A time of zero or below shows the current time instead.
        const wxDateTime when(static_cast<time_t>(shown_time_ > 0 ? shown_time_ : now));
        date->SetValue(when);
        clock->SetValue(when.Format("%X"));
        // The date, time and Now button are enabled only while the touch box is checked. The state
        // is set once here and again on each toggle.
        auto enable = [date, clock, now_button, touch] {
            for (wxWindow* w : {static_cast<wxWindow*>(date), static_cast<wxWindow*>(clock), static_cast<wxWindow*>(now_button)})
                w->Enable(touch->GetValue());
        };
        enable();
        touch->Bind(wxEVT_CHECKBOX, [enable](wxCommandEvent&) { enable(); });
        now_button->Bind(wxEVT_BUTTON, [date, clock](wxCommandEvent&) {
            const wxDateTime n = wxDateTime::Now();
            date->SetValue(n);
            clock->SetValue(n.Format("%X"));
        });
    }
}

// A read-only location returns true without writing, so OK simply closes. Steps run in order
// (rename, then mode or attributes, then time), and each failure returns false at once, leaving
// the earlier steps applied.
bool CDPPropertiesDialog::Apply() {
    if (read_only_) return true;
    std::string name = name_;
    if (auto* edit = find_control<wxTextCtrl>(this, "edit")) {
        const std::string typed = edit->GetValue().utf8_string();
        // An empty name, or one equal to the displayed name, skips the rename. Later steps use the
        // new name.
        if (!typed.empty() && edit->GetValue() != tp::panes::display_name(name_)) {
            if (location_.rename(name_, typed) != 0) return false;
            name = new_name_ = typed;
        }
    }
    if (entry_.unix_layout) {
        // The owner's execute bit and all read and write bits are cleared; other bits are kept and
        // the rest is rebuilt from the controls. For example, 0755 keeps 0011, then exec gives
        // 0111 and accesses 3, 1 and 1 give 0755 again.
        uint32_t mode = entry_.mode & ~uint32_t{0100 | 0666};
        if (auto* exec = find_control<wxCheckBox>(this, "check0"); exec && exec->GetValue()) mode |= 0100;
        const char* boxes[] = {"combo0", "combo2", "combo3"};
        for (int c = 0; c < 3; ++c) {
            if (auto* box = find_control<CAccessComboBox>(this, boxes[c])) {
                const int shift = 6 - 3 * c, access = box->GetAccess();
                if (access & 1) mode |= 4u << shift;
                if (access & 2) mode |= 2u << shift;
            }
        }
        // Only the permission bits (07777) are written, and only when the mode changed.
        if (mode != entry_.mode && location_.set_attr(name, mode & 07777) != 0) return false;
    } else {
        uint32_t attrs = 0;
        if (auto* list = find_control<wxCheckListBox>(this, "check4")) {
            if (list->IsChecked(0)) attrs |= tp::fs::kAttrSystem;
            if (list->IsChecked(1)) attrs |= tp::fs::kAttrHidden;
            if (list->IsChecked(2)) attrs |= tp::fs::kAttrArchive;
        }
        if (auto* access = find_control<CAccessComboBox>(this, "combo4"); access && access->GetAccess() == 1)
            attrs |= tp::fs::kAttrReadOnly;
        // The directory flag is masked out of the stored attributes so that an unchanged folder is
        // not rewritten.
        if (attrs != (entry_.attributes & ~uint32_t{tp::fs::kAttrDirectory}) && location_.set_attr(name, attrs) != 0)
            return false;
    }
    auto* touch = find_control<wxCheckBox>(this, "check1");
    auto* date = find_control<wxDatePickerCtrl>(this, "date");
    auto* clock = find_control<wxTextCtrl>(this, "time");
    if (touch && touch->GetValue() && date && clock) {
        wxDateTime when = date->GetValue(), t;
        wxString::const_iterator end;
        // The time text is parsed with the locale's %X format first, then free-form. If neither
        // parse succeeds, Apply fails.
        if (!t.ParseFormat(clock->GetValue(), "%X", &end) && !t.ParseTime(clock->GetValue(), &end)) return false;
        // The date comes from the picker and the time of day from the text, combined in local
        // time.
        when.SetHour(t.GetHour()).SetMinute(t.GetMinute()).SetSecond(t.GetSecond());
        if (when.GetTicks() != shown_time_ && location_.set_time(name, when.GetTicks()) != 0) return false;
    }
    return true;
}

void CDPPropertiesDialog::OnOk(wxCommandEvent&) {
    // Whatever step failed, the drive-not-ready text is shown, and the dialog stays open.
    if (!Apply()) {
        wxMessageBox(catalogue_text(kMsgDriveNotReady), tp::engine::kAppName, wxOK | wxICON_ERROR, this);
        return;
    }
    EndModal(wxID_OK);
}
