#include <gtest/gtest.h>

#include "fs/classes.h"

using namespace tp::fs;

TEST(Registry, RowsAreTheClassIdentifiers) {
    struct Row {
        int id;
        const char* name;
        uint32_t caps;
        bool unix_mode;
    } rows[] = {{kClassIso, "iso", 0x71, false},   {kClassTar, "tar", 0x15, true},
                {kClassDsk, "dsk", 0x01, false},   {kClassHost, "host", 0x70, true},
                {kClassZip, "zip", 0x15, false},   {kClassFtp, "ftp", 0x30, true},
                {kClassArj, "arj", 0x15, false},   {kClassGzip, "gzip", 0x0D, false},
                {kClassBzip, "bzip", 0x0D, false}, {kClassCab, "cab", 0x15, false},
                {kClassMsi, "msi", 0x11, false},   {kClassWinss, "winss", 0x11, false},
                {kClassWcx, "wcx", 0x15, false},   {kClassRar, "rar", 0x15, false}};
    for (auto& r : rows) {
        const FSDriverClass* cls = registry_row(r.id).cls;
        EXPECT_STREQ(cls->name, r.name);
        EXPECT_EQ(cls->capabilities, r.caps) << r.name;
        EXPECT_EQ(cls->unix_mode, r.unix_mode) << r.name;
        EXPECT_EQ(class_id_of(cls), r.id);
    }
    EXPECT_EQ(class_id_of(&kMemoryClass), kClassNone);
}

TEST(Registry, DefaultsEnableAllButCompoundFiles) {
    const FSRegistry& reg = registry();
    for (int id = 0; id < kClassCount; ++id)
        EXPECT_EQ(reg.contains(id), id != kClassWinss) << id;
    FSRegistry only_host;
    registry_fill(
        &only_host, [](int, void*) { return false; }, nullptr);
    ASSERT_EQ(only_host.classes.size(), 1u);
    EXPECT_EQ(only_host.classes[0], &kHostClass);
}

TEST(Registry, SharedStubsAnswerTheirValue) {
    int (*zero)(FSDriver*, const std::string&) = kStubZero;
    int (*fail)(FSDriver*, const std::string&, int64_t) = kStubFail;
    EXPECT_EQ(zero(nullptr, "x"), 0);
    errno = 0;
    EXPECT_EQ(fail(nullptr, "x", 0), -1);
    EXPECT_EQ(errno, ENOTSUP);
}
