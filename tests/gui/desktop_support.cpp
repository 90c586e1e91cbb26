// The desktop the GUI tests run in: a data folder of their own with one application registered
// for a MIME type of the tests, so that opening a document with the desktop's default application
// can be watched. GIO reads the data folders once per process, so this is done before the toolkit
// starts and before any test changes XDG_DATA_HOME.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/gui_test_support.h"
#include "support/test_env.h"

namespace tp::test {

namespace {

namespace fs = std::filesystem;

fs::path& desktop_folder() {
    static fs::path folder;
    return folder;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

} // namespace

void prepare_test_desktop() {
    std::string tmpl = (fs::temp_directory_path() / "tpdesktop-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    const fs::path dir = tmpl;
    desktop_folder() = dir;
    write(dir / "mime/packages/twinpane-test.xml",
          "<?xml version=\"1.0\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "  <mime-type type=\"application/x-twinpane-test\"><glob pattern=\"*.tptest\"/></mime-type>\n"
          "</mime-info>\n");
    const fs::path viewer = dir / "test-viewer";
    write(viewer, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } >> '" + (dir / "opened.txt").string() + "'\n");
    fs::permissions(viewer, fs::perms::owner_all);
    write(dir / "applications/twinpane-test-viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Twinpane test viewer\nExec=" + viewer.string() +
              " %f\nMimeType=application/x-twinpane-test;\n");
    write(dir / "applications/mimeapps.list",
          "[Default Applications]\napplication/x-twinpane-test=twinpane-test-viewer.desktop\n");
    if (have_tool("update-mime-database")) run({"update-mime-database", (dir / "mime").string()});
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    // GIO reads the data folders once, when its MIME and application databases are first used:
    // using them now keeps this folder whatever a test sets later.
    g_get_user_data_dir();
    g_free(g_content_type_guess("x.tptest", nullptr, 0, nullptr));
    if (GAppInfo* app = g_app_info_get_default_for_type("application/x-twinpane-test", FALSE)) g_object_unref(app);
}

std::string test_desktop_log() { return (desktop_folder() / "opened.txt").string(); }

void remove_test_desktop() {
    std::error_code ec;
    if (!desktop_folder().empty()) fs::remove_all(desktop_folder(), ec);
}

} // namespace tp::test
