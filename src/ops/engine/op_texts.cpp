/*
 * Builds user-facing texts from catalogue entries: delete questions, failure lines, the copy
 * failure question, operation names and titles, and the part of a name selected for rename.
 * Several catalogue entries are lists, read by index with list_element.
 */
#include "ops/engine/op_texts.h"

#include <cerrno>
#include <cstring>

#include <wx/intl.h>

#include "engine/catalogue.h"

namespace tp::ops {

using tp::engine::catalogue_text;
using namespace tp::engine::messages;
using tp::engine::list_element;

wxString delete_question_text(const DeleteQuestion& q) {
    if (q.read_only || q.system) {
        wxString words = catalogue_text(kMsgExistsMarkedOverwrite);
        // Elements 2 and 3 of the overwrite marking list are the words for read-only and system.
        wxString read_only = list_element(words, 2), system = list_element(words, 3);
        wxString marked = q.read_only && q.system ? wxString::Format("%s + %s", read_only, system)
                          : q.read_only           ? read_only
                                                  : system;
        return wxString::Format(catalogue_text(kMsgConfirmDeleteMarked), marked);
    }
    // Element 1 of the file-or-folder list names a folder, element 0 a file.
    return wxString::Format(catalogue_text(kMsgConfirmDelete), list_element(catalogue_text(kMsgFileOrFolder), q.folder ? 1 : 0));
}

wxString failure_text(int id, const wxString& name, int error, bool local_disk) {
    // The system's error text is added only on local disks with a non-zero error; otherwise the
    // line ends after the name.
    wxString error_text = local_disk && error ? wxString(std::strerror(error)) : wxString();
    return wxString::Format(catalogue_text(id) + "%s%s", name, error_text.empty() ? "" : ":\n", error_text);
}

wxString copy_failure_question(const wxString& source, int error) {
    // The causes the user can act on; other errors stay with the plain question.
    const wxString reason = error == EKEYREJECTED ? "\n" + catalogue_text(kMsgBadPassword)
                            : error == ELOOP ? "\n" + _("A symbolic link in the target is in its way (never followed)")
                                             : wxString();
    // The reason, when there is one, sits between the sentence's dot and the closing question.
    return wxString::Format(catalogue_text(kMsgFailedToOpenFile) + ".%s", source, reason + "\nContinue ?");
}

wxString operation_name(OperationKind kind) {
    return list_element(catalogue_text(kMsgOperationNames), static_cast<size_t>(kind));
}

wxString progress_title(OperationKind kind) {
    // Paste kinds get the titles of copy and move through progress_title_index.
    return list_element(catalogue_text(kMsgOperationTitles), static_cast<size_t>(progress_title_index(kind)));
}

void rename_title_range(const wxString& name, long* from, long* to) {
    const size_t slash = name.find_last_of("/\\");
    *from = slash == wxString::npos ? 0 : static_cast<long>(slash + 1);
    const size_t dot = name.find_last_of('.');
    *to = dot == wxString::npos || static_cast<long>(dot) <= *from ? static_cast<long>(name.length())
                                                                  : static_cast<long>(dot);
}

} // namespace tp::ops
