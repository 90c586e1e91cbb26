/*
 * Binds the compress and decompress menu commands onto one pane. One update handler enables both
 * commands only while the pane has a driver and a selection. Each command collects the selected
 * names, chooses the target pane and builds its operation from the two panes' locations and the
 * program options. It then hands the operation to COperationRunner. Compress keeps a single
 * CompressMemory across calls, and after a finished run the new archive's name is read from it.
 */
#include "archive/pane_archive_commands.h"

#include "engine/app_context.h"
#include "resources/xrc.h"
#include "archive/archive_operations.h"
#include "ops/engine/op_texts.h"
#include "ops/operation_runner.h"
#include "panes/pane.h"

using tp::app::command_id;

namespace {

// Names come in the order GetSelection yields them. An empty selection gives an empty list, which
// both commands treat as nothing to do.
std::vector<std::string> selected_names(CPane* pane) {
    std::vector<std::string> names;
    for (const tp::panes::PaneItem* item : pane->GetSelection())
        names.push_back(item->name());
    return names;
}

wxString source_text(const std::vector<std::string>& names) {
    // The source shown to the user is the name itself when one is selected, otherwise the count,
    // so three selected names show as "3".
    return names.size() == 1 ? wxString::FromUTF8(names.front()) : wxString::Format("%zu", names.size());
}

} // namespace

CPaneArchiveCommands* CPaneArchiveCommands::Attach(CPane* pane) {
    auto* c = new CPaneArchiveCommands(pane);
    for (const char* name : {"file_compress", "file_decompress"})
        pane->Bind(wxEVT_UPDATE_UI, &CPaneArchiveCommands::OnUpdate, c, command_id(name));
    pane->Bind(wxEVT_MENU, &CPaneArchiveCommands::OnCompress, c, command_id("file_compress"));
    pane->Bind(wxEVT_MENU, &CPaneArchiveCommands::OnDecompress, c, command_id("file_decompress"));
    return c;
}

CPane* CPaneArchiveCommands::Target() const {
    CPane* other = pane_->GetOpposite();
    // The other pane is used only when its location has a driver; otherwise the archive is written
    // to, or extracted into, the pane's own folder.
    return other && other->GetLocation().driver() ? other : pane_;
}

void CPaneArchiveCommands::OnUpdate(wxUpdateUIEvent& event) {
    event.Enable(pane_->GetLocation().driver() && !pane_->GetSelection().empty());
}

void CPaneArchiveCommands::OnCompress(wxCommandEvent&) {
    static tp::archive::CompressMemory memory; // remembered for the program's run
    const std::vector<std::string> names = selected_names(pane_);
    // This is checked again because the menu command can arrive without a fresh update pass.
    if (!pane_->GetLocation().driver() || names.empty()) return;
    CPane* target = Target();
    tp::archive::CompressPageSetup s;
    s.operation = tp::ops::operation_name(tp::ops::OperationKind::Compress);
    s.source_text = source_text(names);
    s.root = &tp::engine::context().fs_root();
    s.registry = &tp::fs::registry();
    s.source = pane_->GetLocation().driver();
    s.source_folder = pane_->GetLocation().folder();
    s.names = names;
    s.target_driver = target->GetLocation().driver();
    s.target_folder = target->GetLocation().folder();
    s.password = tp::engine::context().options().Password_zip;
    s.web_site = tp::engine::context().options().WebSite;
    tp::archive::CCompressOperation op(s, &memory);
    // Only a run that reports kDone moves the target's cursor, to the name the operation left in
    // the shared memory.
    if (COperationRunner(pane_).Run(tp::ops::OperationKind::Compress, &op) == COperationRunner::kDone)
        target->FocusName(memory.target_name);
}

void CPaneArchiveCommands::OnDecompress(wxCommandEvent&) {
    const std::vector<std::string> names = selected_names(pane_);
    if (!pane_->GetLocation().driver() || names.empty()) return;
    CPane* target = Target();
    tp::archive::CDecompressOperation op(&tp::engine::context().fs_root(), pane_->GetLocation().driver(),
                                         pane_->GetLocation().folder(), names, target->GetLocation().driver(),
                                         target->GetLocation().folder());
    // The runner's result is not used, because decompress moves no cursor.
    COperationRunner(pane_).Run(tp::ops::OperationKind::Decompress, &op);
}
