/*
 * These tests load the test tool libraries through CToolLibrary and check what the loader reports
 * against the call log each library keeps. call_log reaches that log through the handle the loader
 * already holds, so the log shows which entry points were called and with which arguments. The
 * first test goes through load, tool listing, find, run, post_init, prepare_exit and term in that
 * order. The second checks that a missing file, a library without tpn_term and one whose tpn_init
 * answers 0 each leave the loader empty, and that its calls then do nothing.
 */
#include "engine/tool_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <string>

using namespace tp::engine;

namespace {

const char* const kIcon[] = {"16 16 3 1", nullptr};

CToolLibrary::InitArgs args() {
    CToolLibrary::InitArgs a;
    a.app_name = "wxTwinpane";
    a.icon_xpm = kIcon;
    a.locale_name = "de_DE";
    a.language_folder = "/opt/locale";
    return a;
}

// The call log of a loaded test library (the same handle the loader holds).
std::string call_log(const std::string& path) {
    // RTLD_NOLOAD gives a handle only to a library that is already loaded and never loads one, so
    // "<not loaded>" means the loader holds no library; dlclose then drops only the reference this
    // dlopen added.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "<not loaded>";
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "tpn_test_log"));
    std::string text = log ? log() : "<no log>";
    dlclose(handle);
    return text;
}

const std::string kTools = TP_TEST_TOOLS;

} // namespace

static_assert(offsetof(ToolInfoBlock, name) == 8 && offsetof(ToolInfoBlock, text2) == 208);
static_assert(offsetof(ToolInfoBlock, description) == 408 && offsetof(ToolInfoBlock, copyright) == 608);
static_assert(offsetof(ToolInfoBlock, value2) == 808 && offsetof(ToolInfoBlock, image) == 816);
static_assert(offsetof(ToolInfoBlock, major) == 824 && offsetof(ToolInfoBlock, micro) == 832);

TEST(ToolLibrary, LoadsEnumeratesRunsAndTerminates) {
    const std::string path = kTools + "/tpn_test_full.so";
    CToolLibrary lib;
    ASSERT_TRUE(lib.load(path, args()));
    // The loader passes version 1000 and reserved 0; the library logs only the first string of the
    // icon, "16 16 3 1".
    EXPECT_EQ(call_log(path), "init 1000 wxTwinpane 16 16 3 1 de_DE /opt/locale 0;");
    ASSERT_EQ(lib.tools().size(), 2u);
    const DllToolVersionInfo& hello = lib.tools()[0];
    EXPECT_EQ(hello.name, "Hello");
    EXPECT_EQ(hello.text2, "second");
    EXPECT_EQ(hello.description, wxString::FromUTF8("Says hello \u263a"));
    EXPECT_EQ(hello.copyright, "(c) tests");
    EXPECT_EQ(hello.value1, 11);
    EXPECT_EQ(hello.value2, 22);
    // Folds the three version parts into one check: 1, 2 and 3 give 100 + 20 + 3 = 123.
    EXPECT_EQ(hello.major * 100 + hello.minor * 10 + hello.micro, 123);
    EXPECT_EQ(hello.image.size(), 4u);
    // Tool 1 fills all 100 units of its name with no terminator, so the name must end at the
    // field's end.
    EXPECT_EQ(lib.tools()[1].name, wxString(100, 'C'));
    EXPECT_TRUE(lib.tools()[1].image.empty());

    // The match ignores case: "hELLo" finds "Hello" at index 0.
    EXPECT_EQ(lib.find("hELLo"), 0u);
    EXPECT_EQ(lib.find("editor"), std::nullopt);
    EXPECT_EQ(lib.run(0, false), nullptr);
    EXPECT_EQ(lib.run(5, true), nullptr); // out of range: not called
    lib.post_init(nullptr);
    lib.prepare_exit();
    const std::string log = call_log(path);
    // A search rather than a comparison because the log still begins with the init entry; glibc
    // prints a null pointer as "(nil)".
    EXPECT_NE(log.find("run 0 (nil) 0;postinit (nil);prepareexit;"), std::string::npos) << log;
    lib.term();
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(lib.tools().empty());
}

TEST(ToolLibrary, MissingIncompleteOrRefusingLibrariesAreAbsent) {
    for (const char* name : {"/no_such_library.so", "/tpn_test_noterm.so", "/tpn_test_refuse.so"}) {
        CToolLibrary lib;
        EXPECT_FALSE(lib.load(kTools + name, args())) << name;
        EXPECT_FALSE(lib.loaded());
        EXPECT_TRUE(lib.tools().empty());
        EXPECT_EQ(lib.run(0, true), nullptr);
        lib.post_init(nullptr); // does nothing without a library
        lib.term();
    }
}
