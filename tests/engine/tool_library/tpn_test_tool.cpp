// A tool library for the tests of the loader. It offers two tools and records every call it
// receives in a text the tests read through tpn_test_log(). Compiled three times: TPN_TEST_FULL
// (everything), TPN_TEST_NOTERM (tpn_term missing), TPN_TEST_REFUSE (tpn_init answers 0).
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/tpn_tool_api.h"

namespace {

std::string g_log;

void copy(char16_t* field, const char16_t* text) {
    size_t i = 0;
    for (; text[i] && i < 99; ++i) field[i] = text[i];
    field[i] = 0;
}

const char* const kImage[] = {"2 2 1 1", "x c #FF0000", "xx", "xx"};

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += *s < 128 ? static_cast<char>(*s) : '?';
    return out;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) const char* tpn_test_log() { return g_log.c_str(); }

__attribute__((visibility("default"))) int tpn_init(int version, const char16_t* app, const char* const* icon,
                                                    const char* locale, const char16_t* folder, int reserved) {
    char line[512];
    std::snprintf(line, sizeof line, "init %d %s %s %s %s %d;", version, narrow(app).c_str(),
                  icon && icon[0] ? icon[0] : "-", locale, narrow(folder).c_str(), reserved);
    g_log += line;
#ifdef TPN_TEST_REFUSE
    return 0;
#else
    return 1;
#endif
}

__attribute__((visibility("default"))) int tpn_getinfo(int index, tp::engine::ToolInfoBlock* info) {
    if (index == 0) {
        info->value1 = 11;
        copy(info->name, u"Hello");
        copy(info->text2, u"second");
        copy(info->description, u"Says hello \u263a");
        copy(info->copyright, u"(c) tests");
        info->value2 = 22;
        info->image = kImage;
        info->major = 1;
        info->minor = 2;
        info->micro = 3;
        return 1;
    }
    if (index == 1) {
        // A name that fills its field without a terminator ends at the field's end.
        for (int i = 0; i < 100; ++i) info->name[i] = u'C';
        return 1;
    }
    return 0;
}

__attribute__((visibility("default"))) void* tpn_run(int index, void* parent, int as_main) {
    char line[64];
    std::snprintf(line, sizeof line, "run %d %p %d;", index, parent, as_main);
    g_log += line;
    return nullptr;
}

__attribute__((visibility("default"))) void tpn_postinit(void* window) {
    char line[64];
    std::snprintf(line, sizeof line, "postinit %p;", window);
    g_log += line;
}

__attribute__((visibility("default"))) void tpn_prepareexit() { g_log += "prepareexit;"; }

#ifndef TPN_TEST_NOTERM
__attribute__((visibility("default"))) void tpn_term() { g_log += "term;"; }
#endif
}
