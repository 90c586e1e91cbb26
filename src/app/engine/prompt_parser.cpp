/*
 * Pure text functions behind the prompt, with no state kept between calls. parse_prompt recognises
 * built-ins from the kBuiltins table; resolve_cd computes cd targets through fold_path;
 * resolve_location expands "NAME:rest" through a lookup the caller supplies. split_program and
 * insert_text apply prompt_words' quoting rules to the program text and to name insertion.
 */
#include "app/engine/prompt_parser.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/engine/prompt_words.h"

namespace tp::engine {

namespace {

struct BuiltinName {
    const char* name;
    PromptBuiltin command;
};

// Looked up in order, the first case-insensitive match winning; each short and long spelling maps
// to the same command.
constexpr std::array<BuiltinName, 7> kBuiltins = {{
    {"chdir", PromptBuiltin::ChDir},
    {"cd", PromptBuiltin::ChDir},
    {"mkdir", PromptBuiltin::MkDir},
    {"md", PromptBuiltin::MkDir},
    {"label", PromptBuiltin::Label},
    {"clrscr", PromptBuiltin::ClrScr},
    {"exit", PromptBuiltin::Exit},
}};

bool is_blank(wxUniChar c) { return c == ' ' || c == '\t'; }

// `path` with empty and "." components dropped and ".." folded by name; a leading "//" (network
// path) stays, and ".." never climbs above the root or the network host.
wxString fold_path(const wxString& path) {
    // Exactly two leading slashes make a network path; "///x" counts as an ordinary absolute path.
    const bool network = path.StartsWith("//") && !path.StartsWith("///");
    std::vector<wxString> parts;
    for (const wxString& part : wxSplit(path, '/', 0)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // On a network path parts[0] is the host, so ".." never removes it: "//srv/a/../.."
            // folds to "//srv".
            if (!parts.empty() && !(network && parts.size() == 1)) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // The extra "/" makes a network result start with "//"; "/a/./b/../c" gives "/a/c", and a path
    // that folds away entirely gives "/".
    wxString out = network ? "/" : "";
    for (const wxString& part : parts) out += "/" + part;
    return out.empty() ? wxString("/") : out;
}

} // namespace

PromptCommand parse_prompt(const wxString& typed) {
    PromptCommand cmd;
    cmd.text = typed;
    cmd.text.Trim(true).Trim(false);
    // The first word ends at a backslash, slash, blank, tab or full stop: "cd.." gives word "cd"
    // and rest "..", and "cd/tmp" gives rest "/tmp".
    const size_t end = cmd.text.find_first_of(wxS("\\/ \t."));
    const wxString word = cmd.text.substr(0, end);
    for (const BuiltinName& b : kBuiltins) {
        if (!word.IsSameAs(b.name, false)) continue;
        cmd.builtin = b.command;
        // A bare "cd" leaves the argument empty.
        if (end != wxString::npos) {
            wxString rest = cmd.text.substr(end);
            // Only leading blanks are trimmed, because the whole text was already trimmed at the
            // end.
            rest.Trim(false);
            cmd.argument = unquote(rest);
        }
        break;
    }
    return cmd;
}

wxString resolve_cd(const wxString& folder, const wxString& argument, const wxString& home) {
    if (argument.empty()) return {};
    if (argument.StartsWith("/")) return fold_path(argument);
    // "~" gives home plus "/", and "~/docs" gives home plus "//docs"; fold_path drops the doubled
    // slash, while "~user" falls through as an ordinary name.
    if (argument == "~" || argument.StartsWith("~/")) return fold_path(home + "/" + argument.substr(1));
    return fold_path(folder + "/" + argument);
}

std::optional<wxString> resolve_location(const wxString& text,
                                         const std::function<std::optional<wxString>(const wxString&)>& base_of) {
    const size_t colon = text.find(':');
    // A colon at position 0 leaves no NAME to look up.
    if (colon == wxString::npos || colon == 0) return std::nullopt;
    std::optional<wxString> base = base_of(text.substr(0, colon));
    if (!base) return std::nullopt;
    size_t start = colon + 1;
    while (start < text.size() && (text[start] == '/' || text[start] == '\\')) ++start;
    const wxString rest = text.substr(start);
    // "NAME:" alone gives the base unchanged.
    if (rest.empty()) return base;
    // No second slash is added when the base already ends in one.
    return base->EndsWith("/") ? *base + rest : *base + "/" + rest;
}

bool is_url_text(const wxString& text) {
    const wxString lower = text.Lower();
    for (const char* prefix : {"file:", "ftp:", "http:", "https:", "ftp.", "www."}) {
        if (lower.StartsWith(prefix)) return true;
    }
    return false;
}

ProgramText split_program(const wxString& text) {
    // A URL text keeps its blanks and gets no arguments.
    if (is_url_text(text)) return {text, {}};
    const size_t blank = first_blank(text);
    if (blank == wxString::npos) return {unquote(text), {}};
    // The arguments keep their leading blank and their quotes as typed.
    return {unquote(text.substr(0, blank)), text.substr(blank)};
}

InsertResult insert_text(const wxString& text, long caret, const wxString& insert) {
    // A negative caret clamps to 0, a caret past the end clamps to the end.
    const size_t pos = caret < 0 ? 0 : std::min(static_cast<size_t>(caret), text.size());
    wxString piece = insert;
    size_t behind = pos + insert.size();
    // Example: text "ls", caret 2, insert "a": 's' is not blank, so piece becomes " a" and behind
    // 4; the caret is at the end, so a blank follows, giving "ls a " with the caret at 4.
    if (pos > 0 && !is_blank(text[pos - 1])) {
        piece = " " + piece;
        ++behind;
    }
    if (pos == text.size() || !is_blank(text[pos])) piece += " ";
    return {text.substr(0, pos) + piece + text.substr(pos), static_cast<long>(behind)};
}

} // namespace tp::engine
