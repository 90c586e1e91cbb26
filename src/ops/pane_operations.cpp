// The pane's file operations: their binding, copy, move, delete, the clipboard and drag and drop.
// The small file tools are in pane_file_tools.cpp.
#include "ops/pane_operations.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include <gio/gio.h>

#include <cstring>

#include "engine/app_context.h"
#include "resources/xrc.h"
#include "engine/app_info.h"
#include "engine/catalogue.h"
#include "fs/driver_calls.h"
#include "fs/host.h"
#include "fs/path_rules.h"
#include "ops/engine/clipboard_files.h"
#include "ops/engine/op_texts.h"
#include "ops/operation_runner.h"
#include "panes/list_view_impl.h"
#include "panes/pane.h"
#include "panes/viewer_hooks.h"
#include "panes/thumbnail_ctrl.h"

using tp::app::command_id;
using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::ops::OperationKind;

namespace {

// Drop target of a pane's view: a file list (text/uri-list) pastes as copy.
class CPaneDropTarget : public wxDropTarget {
  public:
    // The drop target owns this data object, and the object only accepts text/uri-list, so a drop
    // in any other format brings no data to OnData.
    explicit CPaneDropTarget(CPaneOperations* ops)
        : wxDropTarget(new wxCustomDataObject(wxDataFormat(tp::ops::kUriListFormat))), ops_(ops) {}
    // The answer is always a copy, whatever action the source suggests or keys the user holds, so
    // a drop onto a pane never moves files.
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override { return wxDragCopy; }
    // GetData fills the data object from the drop. A drop that fails to read, or whose list parses
    // to no paths, is refused with wxDragNone.
    wxDragResult OnData(wxCoord, wxCoord, wxDragResult) override {
        if (!GetData()) return wxDragNone;
        auto* data = static_cast<wxCustomDataObject*>(GetDataObject());
        std::vector<std::string> paths = tp::ops::parse_uri_list(
            std::string(static_cast<const char*>(data->GetData()), data->GetSize()));
        if (paths.empty()) return wxDragNone;
        // The copy runs once the drag has ended, outside the toolkit's drag loop.
        ops_->CallAfter([ops = ops_, paths] { ops->DropFiles(paths); });
        // Copy is reported as soon as the paths are queued, even if DropFiles later finds they
        // came from this same folder and does nothing.
        return wxDragCopy;
    }

  private:
    CPaneOperations* ops_;
};

// Loads a bitmap from the XRC resources by name. When the bitmap is missing, a default-constructed
// icon is returned.
wxIcon art_icon(const char* name) {
    wxIcon icon;
    const wxBitmap bitmap = wxXmlResource::Get()->LoadBitmap(name);
    if (bitmap.IsOk()) icon.CopyFromBitmap(bitmap);
    return icon;
}

// The object is heap-allocated and the caller takes ownership. It is either added to a composite
// that goes to the clipboard, or deleted after a drag.
wxCustomDataObject* custom_object(const char* format, const std::string& bytes) {
    auto* object = new wxCustomDataObject(wxDataFormat(format));
    object->SetData(bytes.size(), bytes.data());
    return object;
}

// The clipboard must already be open. An absent format or a failed read gives an empty string,
// which the list parsers then treat as no data.
std::string custom_data(const char* format) {
    if (!wxTheClipboard->IsSupported(wxDataFormat(format))) return {};
    wxCustomDataObject object{wxDataFormat(format)};
    if (!wxTheClipboard->GetData(object)) return {};
    return std::string(static_cast<const char*>(object.GetData()), object.GetSize());
}

} // namespace

// The constructor is private, so instances come only from Attach, which also binds the handlers.
CPaneOperations::CPaneOperations(CPane* pane) : pane_(pane) {}

// The object is heap-allocated and is not parented to the pane. The caller keeps the returned
// pointer.
CPaneOperations* CPaneOperations::Attach(CPane* pane) {
    auto* ops = new CPaneOperations(pane);
    ops->Bind();
    return ops;
}

// The marker is a function-local static shared by every pane. OnClipboard sets it on a cut and
// clears it on a copy. OnPaste compares it with the pasted list and resets it after a move.
uint64_t& CPaneOperations::CutMarker() {
    static uint64_t marker = 0;
    return marker;
}

// Every command bound through `on` also gets OnUpdateLocation, so its menu item is enabled only
// while the pane has a driver. disk_label is bound separately so it uses the writability check
// instead.
void CPaneOperations::Bind() {
    auto on = [this](const char* name, void (CPaneOperations::*handler)(wxCommandEvent&)) {
        const int id = command_id(name);
        pane_->Bind(wxEVT_MENU, handler, this, id);
        pane_->Bind(wxEVT_UPDATE_UI, &CPaneOperations::OnUpdateLocation, this, id);
    };
    // All three ids go to OnTransfer, which tells copy, move and delete apart by the event id.
    for (const char* name : {"file_copy", "file_renmov", "wxID_CLEAR"})
        on(name, &CPaneOperations::OnTransfer);
    on("wxID_UNDO", &CPaneOperations::OnTrash);
    on("wxID_CUT", &CPaneOperations::OnClipboard);
    on("wxID_COPY", &CPaneOperations::OnClipboard);
    on("wxID_PASTE", &CPaneOperations::OnPaste);
    on("rename", &CPaneOperations::OnRename);
    on("mkdir", &CPaneOperations::OnMkdir);
    on("mkfile_text", &CPaneOperations::OnTextFile);
    on("int_mkfile_text", &CPaneOperations::OnTextFile);
    on("touch", &CPaneOperations::OnTouch);
    on("change_case", &CPaneOperations::OnCase);
    on("change_len", &CPaneOperations::OnLength);
    on("mkfile_zero", &CPaneOperations::OnZeroFile);
    for (const char* name : {"mkfile_bak", "mkfile_bin2c", "base64_to", "base64_from"})
        on(name, &CPaneOperations::OnConvert);
    on("checksum_crc", &CPaneOperations::OnChecksum);
    on("checksum_md", &CPaneOperations::OnChecksum);
    on("wxID_PROPERTIES", &CPaneOperations::OnProperties);
    pane_->Bind(wxEVT_MENU, &CPaneOperations::OnLabel, this, command_id("disk_label"));
    pane_->Bind(wxEVT_UPDATE_UI, &CPaneOperations::OnUpdateWritable, this, command_id("disk_label"));

    // Drag and drop on every view of the pane.
    for (wxWindow* view : {static_cast<wxWindow*>(pane_->GetFullList()), static_cast<wxWindow*>(pane_->GetBriefList()),
                           static_cast<wxWindow*>(pane_->GetThumbnails())}) {
        // A view the pane does not have is skipped.
        if (!view) continue;
        view->SetDropTarget(new CPaneDropTarget(this));
        // `start` is per-view lambda state. The first motion with the left button down records
        // where the press began, and releasing the button clears it. e.Skip() lets the view still
        // handle the motion itself.
        view->Bind(wxEVT_MOTION, [this, view, start = wxDefaultPosition](wxMouseEvent& e) mutable {
            e.Skip();
            if (!e.LeftIsDown()) {
                start = wxDefaultPosition;
                return;
            }
            if (start == wxDefaultPosition) {
                start = e.GetPosition();
                return;
            }
            const wxPoint d = e.GetPosition() - start;
            // A drag starts only once the Manhattan distance reaches 8. For example, 5 right and 3
            // down gives 8 and starts a drag; 4 and 3 gives 7 and waits.
            if (std::abs(d.x) + std::abs(d.y) < 8) return;
            // The hit test uses the starting point, not the current one, so the row under the
            // original press decides. Views other than the thumbnails are treated as
            // CListViewImpl.
            const int row = view == pane_->GetThumbnails() ? pane_->GetThumbnails()->HitTest(start)
                                                           : static_cast<CListViewImpl*>(view)->HitTest(start);
            start = wxDefaultPosition;
            // A miss (-1) or the parent entry starts no drag. When a drag does start, it carries
            // the whole selection, not only the hit row.
            if (row >= 0 && !pane_->GetDoc().at_row(row).is_parent()) OnDragStart(view);
        });
    }
}

// Each selected name is joined to the pane's folder with '/', and full_path then makes it a full
// path through the driver. With no driver the result is empty.
std::vector<std::string> CPaneOperations::SelectedPaths() const {
    std::vector<std::string> paths;
    tp::fs::FSDriver* d = pane_->GetLocation().driver();
    if (!d) return paths;
    for (const tp::panes::PaneItem* item : pane_->GetSelection())
        paths.push_back(tp::fs::full_path(d, tp::fs::join_path(pane_->GetLocation().folder(), item->name(), '/'), '/'));
    return paths;
}

bool CPaneOperations::LocalDisk() const {
    return pane_->GetLocation().driver() && tp::fs::is_host(pane_->GetLocation().driver());
}

// LocalDisk is passed so that failure_text can word the message for a host disk or another driver.
void CPaneOperations::Report(int catalogue_id, const wxString& name, int error) const {
    wxMessageBox(tp::ops::failure_text(catalogue_id, name, error, LocalDisk()), tp::engine::kAppName,
                 wxOK | wxICON_ERROR, pane_);
}

// The reread is marked before the shared refresh so that this pane's listing is rebuilt. The focus
// is moved only when a name is given.
void CPaneOperations::Done(const std::string& focus) {
    pane_->MarkNeedsReread();
    CPane::RefreshAfterOperation();
    if (!focus.empty()) pane_->FocusName(focus);
}

void CPaneOperations::OnUpdateLocation(wxUpdateUIEvent& event) {
    event.Enable(pane_->GetLocation().driver() != nullptr);
}

void CPaneOperations::OnUpdateWritable(wxUpdateUIEvent& event) {
    tp::fs::FSDriver* d = pane_->GetLocation().driver();
    event.Enable(d && !driver_is_read_only(d));
}

// ------------------------------------------------------------------------------------------------
// Copy, move, delete, the Trash

void CPaneOperations::OnTransfer(wxCommandEvent& event) {
    const int id = event.GetId();
    // Any id other than copy or rename/move, which here means wxID_CLEAR, maps to Delete.
    const OperationKind kind = id == command_id("file_copy")     ? OperationKind::Copy
                               : id == command_id("file_renmov") ? OperationKind::Move
                                                                 : OperationKind::Delete;
    COperationRunner(pane_).Run(kind);
}

void CPaneOperations::OnTrash(wxCommandEvent&) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri("trash:///", nullptr, &error)) return;
    if (error) g_error_free(error);
    // Without a handler of the trash: its files in the pane.
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is set and non-empty. Otherwise the folder under the home
    // directory is used; for example, a home of /home/u gives /home/u/.local/share/Trash/files.
    const wxString base = data && *data ? wxString::FromUTF8(data) : wxGetHomeDir() + "/.local/share";
    pane_->OpenPath(base + "/Trash/files");
}

// ------------------------------------------------------------------------------------------------
// Clipboard

bool CPaneOperations::PutFilesOnClipboard(const std::vector<std::string>& paths, bool cut) {
    // If the clipboard cannot be opened, nothing is allocated. Otherwise the clipboard takes
    // ownership of the composite through SetData.
    if (!wxTheClipboard->Open()) return false;
    auto* all = new wxDataObjectComposite;
    // The gnome list is added as the preferred format. It carries the cut or copy word itself,
    // while the KDE flag is added only on a cut.
    all->Add(custom_object(tp::ops::kGnomeCopiedFormat, tp::ops::gnome_copied_files(cut, paths)), true);
    all->Add(custom_object(tp::ops::kUriListFormat, tp::ops::uri_list(paths)));
    if (cut) all->Add(custom_object(tp::ops::kKdeCutFormat, "1"));
    std::string text;
    for (const std::string& p : paths)
        text += (text.empty() ? "" : "\n") + p;
    all->Add(new wxTextDataObject(wxString::FromUTF8(text)));
    const bool ok = wxTheClipboard->SetData(all);
    wxTheClipboard->Close();
    return ok;
}

// The gnome format is tried first. Only if it does not parse does the code fall back to uri-list
// plus the KDE flag, where any data starting with '1' means cut and missing data means copy.
bool CPaneOperations::FilesFromClipboard(std::vector<std::string>* paths, bool* cut) {
    if (!wxTheClipboard->Open()) return false;
    *cut = false;
    paths->clear();
    if (!tp::ops::parse_gnome_copied_files(custom_data(tp::ops::kGnomeCopiedFormat), cut, paths)) {
        *paths = tp::ops::parse_uri_list(custom_data(tp::ops::kUriListFormat));
        *cut = custom_data(tp::ops::kKdeCutFormat).rfind('1', 0) == 0;
    }
    wxTheClipboard->Close();
    // False when the clipboard could not be opened or no paths were found in either format.
    return !paths->empty();
}

void CPaneOperations::OnClipboard(wxCommandEvent& event) {
    const bool cut = event.GetId() == wxID_CUT;
    const std::vector<std::string> paths = SelectedPaths();
    // With an empty selection, or no driver, nothing is put on the clipboard and the marker keeps
    // its old value.
    if (paths.empty()) return;
    if (!PutFilesOnClipboard(paths, cut)) {
        wxMessageBox(tp::engine::list_element(catalogue_text(kMsgFailureOrOk), 0), tp::engine::kAppName, wxOK | wxICON_ERROR,
                     pane_);
        return;
    }
    // A copy clears the marker so that a later paste of the same paths is not taken as a move.
    CutMarker() = cut ? tp::ops::cut_marker(paths) : 0;
}

void CPaneOperations::OnPaste(wxCommandEvent&) {
    std::vector<std::string> paths;
    bool cut = false;
    if (!FilesFromClipboard(&paths, &cut)) {
        // Text opens in the text viewer as a new document placed in the pane's folder; pictures
        // wait for the image viewer.
        wxTextDataObject text;
        bool has_text = false;
        if (wxTheClipboard->Open()) {
            // Text is read only when the clipboard offers Unicode text.
            has_text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text);
            wxTheClipboard->Close();
        }
        const auto& show = tp::panes::viewer_hooks().show_text;
        // The hook may be unset. The folder is passed only for a host disk, and an empty string
        // otherwise.
        if (has_text && show &&
            show(pane_, text.GetText(), catalogue_text(tp::engine::kMsgClipboardText), LocalDisk() ? pane_->GetPath() : wxString(), true))
            return;
        wxMessageBox(tp::engine::library_text(tp::engine::kLibMsgFailed), tp::engine::kAppName, wxOK | wxICON_ERROR, pane_);
        return;
    }
    // A list whose cut flag was lost still moves when its marker matches the last cut made in this
    // program.
    const bool move = cut || (CutMarker() != 0 && tp::ops::cut_marker(paths) == CutMarker());
    // Unless the runner reports kDone, the marker and the clipboard are left as they were, so the
    // paste can be tried again.
    if (COperationRunner(pane_).RunPaste(paths, move, true) != COperationRunner::kDone) return;
    if (move) {
        CutMarker() = 0;
        // The cut files are gone from where the list names them, as other file managers do.
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Drag and drop

void CPaneOperations::OnDragStart(wxWindow* view) {
    // Only copy is offered. DoDragDrop returns when the drag ends, and the drop source does not
    // own the data object, so it is freed here afterwards.
    const std::vector<std::string> paths = SelectedPaths();
    if (paths.empty()) return;
    wxCustomDataObject* data = custom_object(tp::ops::kUriListFormat, tp::ops::uri_list(paths));
    wxDropSource source(*data, view, art_icon("dnd_copy"), art_icon("dnd_move"), art_icon("dnd_none"));
    source.DoDragDrop(wxDrag_CopyOnly);
    delete data;
}

bool CPaneOperations::DropFiles(const std::vector<std::string>& paths) {
    // Dropped back on the folder they came from: nothing to do.
    const std::string here = pane_->GetLocation().path_text('/');
    bool elsewhere = false;
    for (const std::string& p : paths) {
        const size_t slash = p.find_last_of('/');
        // The parent folder is the text before the last '/'. For example, "/home/u/a.txt" gives
        // "/home/u", and "/a" gives "/" because a slash at 0 keeps one character.
        std::string folder = p.substr(0, slash == 0 ? 1 : slash);
        if (folder != here) elsewhere = true;
    }
    // Returns false without running anything when every path's parent is this pane's folder.
    if (!elsewhere) return false;
    return COperationRunner(pane_).RunPaste(paths, false, false) == COperationRunner::kDone;
}
