/*
 * Expands a user-menu entry's placeholders against the focused pane and turns the result into a
 * LaunchRequest. expand_placeholders quotes the folder and the focused path with quote_word before
 * substitution, so the expanded text splits back into the same names. user_menu_request then
 * unquotes the file as the program and passes the parameters on as argument text.
 */
#include "app/engine/user_menu_context.h"

#include "app/engine/prompt_words.h"

namespace tp::engine {

wxString UserMenuContext::focused_path() const {
    // With no focused name the selection is the folder itself; folder "/" and name "a" give "/a".
    if (focused.empty()) return folder;
    return folder.EndsWith("/") ? folder + focused : folder + "/" + focused;
}

wxString folder_placeholder() { return wxString::Format("<%s>", "folder"); }
wxString selection_placeholder() { return wxString::Format("<%s>", "selection"); }

namespace {

// One pass over `text`, so that a name holding a placeholder's text is never replaced again.
wxString replace_placeholders(const wxString& text, const wxString& folder, const wxString& selection) {
    const wxString keys[] = {folder_placeholder(), selection_placeholder()};
    const wxString* values[] = {&folder, &selection};
    wxString out;
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (int k = 0; k < 2 && !replaced; ++k) {
            // Both keys are tried at each position in order; a match is copied as its value and
            // skipped whole.
            if (text.compare(i, keys[k].size(), keys[k]) == 0) {
                out += *values[k];
                i += keys[k].size();
                replaced = true;
            }
        }
        // Other characters are copied one at a time, and inserted values are never scanned again.
        if (!replaced) out += text[i++];
    }
    return out;
}

} // namespace

UserMenuItem expand_placeholders(const UserMenuItem& item, const UserMenuContext& context) {
    // Quoted so that a folder such as "/my dir" stays one word when the parameters are split.
    const wxString folder = quote_word(context.folder);
    const wxString selection = quote_word(context.focused_path());
    UserMenuItem out = item;
    out.file = replace_placeholders(item.file, folder, selection);
    out.parm = replace_placeholders(item.parm, folder, selection);
    return out;
}

LaunchRequest user_menu_request(const UserMenuItem& expanded) {
    LaunchRequest request;
    // The program is unquoted because launch expects it so; the arguments stay quoted for
    // split_words.
    request.program = unquote(expanded.file);
    request.arguments = expanded.parm;
    request.folder = expanded.folder;
    return request;
}

} // namespace tp::engine
