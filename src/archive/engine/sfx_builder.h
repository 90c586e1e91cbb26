// The self-extractor builder: writes a self-extracting program as the extractor stub
// (sfx_stub.h), a text settings block, and a zip archive, driven by a command-line style argument
// list (/name="value" switches). See docs/compress.md for the layout.
//
// Plain logic, no window: messages go to the given stream only. Threads: any; one build at a time
// per output file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tp::archive {

// The self-extractor settings. The first five are what the settings dialog edits and the program
// remembers; the rest are switches of the builder that tpfs can set too.
struct SfxSettings {
    std::string title;          // the extractor's window title; must not be empty in the dialog
    std::string intro_file;     // a text file whose content is the introduction text
    std::string website;        // a web address the extractor shows
    std::string default_folder; // the proposed extraction folder
    std::string icon_file;      // a 2,238-byte 32x32x256 icon for the output program
    std::string exec;           // a command run in the folder after extraction
    bool auto_extract = false;  // extract to the default folder without asking
    bool no_gui = false;        // show nothing (implies auto_extract)
};

// The builder's argument list for a zip and an output path, as the compress command makes it:
// zip, sfx, title, defaultpath, website and icon when set, /overwrite, then intro (the intro
// file's text as sfx_intro_argument makes it) when an intro file is set. `intro_text` is that
// file's content (the caller reads it). Switches beyond the dialog's five settings follow.
std::vector<std::string> sfx_arguments(const SfxSettings& settings, const std::string& zip_path,
                                       const std::string& output_path, const std::string& intro_text);

// The /intro="..." argument of an intro file's bytes: carriage returns and bytes 0xFF dropped,
// each line feed written as the two characters '\' and 'n', cut so that the whole argument stays
// within kSfxIntroArgumentMax bytes (never inside a "\n" pair or a UTF-8 sequence).
inline constexpr size_t kSfxIntroArgumentMax = 2048;
std::string sfx_intro_argument(const std::string& intro_text);

// The builder. Switches without a value: /autoextract /openexplorerwindow /overwrite /delete
// /debug /nogui and the help forms /? -? /help -help; with a value (/name="value"): /title /exec
// /website /intro /defaultpath /zip /sfx /icon /shortcut (repeatable, at most 16). Switch names
// are compared without regard to case. Errors and warnings are written to `out`, each beginning
// with the byte 0xAF and a space and ending with a line feed; the build time line ends a build.
// Answers 0 on success (and after help), 1 on errors: nothing is written then. The output is
// written beside its place and renamed over it when complete: a write that fails removes the
// partial output and leaves an existing output as it was.
int sfx_build(const std::vector<std::string>& args, std::FILE* out);

// The settings block of a program (exposed for tests and the extractor's docs).
struct SfxBlock {
    std::string name, exec, default_path, intro, url, author;
    long long zip_size = 0;
    bool auto_extract = false, open_folder = false, delete_after = false, no_gui = false;
    std::vector<std::string> shortcuts;
};
std::string sfx_settings_block(const SfxBlock& block);

} // namespace tp::archive
