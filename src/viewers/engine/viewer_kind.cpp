/*
 * Maps each ViewerKind, by its integer value, to a row of kRows. Each row's catalogue entry is
 * turned into the kind's display name, long name and type name.
 */
#include "viewers/engine/viewer_kind.h"

#include "engine/catalogue.h"

namespace tp::viewers {

namespace {

struct KindRow {
    int name;    // catalogue entry of the display name
    bool editor; // named "%s editor" rather than "%s viewer"
};

// Indexed by the enum's value, so the rows must follow the enum order exactly; a new kind needs
// its row at the same index.
constexpr KindRow kRows[kViewerKindCount] = {
    {engine::kMsgImageKind, true},     {engine::kMsgVectorKind, false}, {engine::kMsgTextKind, true},
    {engine::kMsgHexKind, false},      {engine::kMsgDatabaseKind, false}, {engine::kMsgMediaKind, false},
    {engine::kMsgWclKind, false},      {engine::kMsgHtmlKind, false},   {engine::kMsgXrcKind, false},
    {engine::kMsgArchiveKind, false},
};

} // namespace

wxString kind_display_name(ViewerKind kind, bool strip) {
    // `strip` is passed inverted to catalogue_text.
    return engine::catalogue_text(kRows[static_cast<int>(kind)].name, !strip);
}

wxString kind_long_name(ViewerKind kind, bool capital) {
    const KindRow& row = kRows[static_cast<int>(kind)];
    // The row's editor flag picks the editor or viewer form (Image and Text use the editor form);
    // `capital` picks the capitalised variant.
    const int form = row.editor ? (capital ? engine::kMsgEditorNameFormCapital : engine::kMsgEditorNameForm)
                                : (capital ? engine::kMsgViewerNameFormCapital : engine::kMsgViewerNameForm);
    return wxString::Format(engine::catalogue_text(form), kind_display_name(kind));
}

wxString kind_type_name(ViewerKind kind) {
    // Always the capitalised viewer form, even for the kinds whose long name says editor.
    return wxString::Format(engine::catalogue_text(engine::kMsgViewerNameFormCapital), kind_display_name(kind));
}

} // namespace tp::viewers
