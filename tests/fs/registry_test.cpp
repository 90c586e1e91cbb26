/*
 * Tests for the class registry: each built-in class identifier maps to its class record with a
 * fixed name, capability mask and Unix-mode flag, and class_id_of maps back. The process-wide
 * registry and registry_fill decide which classes are enabled. One test adds a new format at run
 * time by one FSFormat row and follows it through detection by signature, type lookup and path
 * resolution into its files.
 */
#include <gtest/gtest.h>

#include "fs/classes.h"
#include "fs/containers/detect.h"
#include "fs/containers/string_file.h"
#include "fs/fs_test_support.h"
#include "support/test_env.h"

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
        // class_id_of must give back the id that registry_row was asked for, so the two stay
        // inverse for every built-in row.
        const FSDriverClass* cls = registry_row(r.id).cls;
        EXPECT_STREQ(cls->name, r.name);
        EXPECT_EQ(cls->capabilities, r.caps) << r.name;
        EXPECT_EQ(cls->unix_mode, r.unix_mode) << r.name;
        EXPECT_EQ(class_id_of(cls), r.id);
    }
    // The memory class has no registry row, so it answers kClassNone.
    EXPECT_EQ(class_id_of(&kMemoryClass), kClassNone);
}

TEST(Registry, DefaultsEnableAllButCompoundFiles) {
    const FSRegistry& reg = registry();
    for (int id = 0; id < kClassCount; ++id)
        EXPECT_EQ(reg.contains(id), id != kClassWinss) << id;
    FSRegistry only_host;
    // A filter that refuses every class still leaves exactly the host class, so a filled registry
    // always has it.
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

// A format the program does not know joins by its one row: detection finds its signature, its
// type code leads to its class, and resolution opens its files as folders.
TEST(Registry, ANewFormatJoinsByOneRow) {
    // The test class of fs_test_support under a class record of its own.
    static const FSDriverClass kCrateClass = [] {
        FSDriverClass c = tp::test::kBoxClass;
        c.name = "crate";
        // The mount delegates to the box class and then points the driver at the crate record, so
        // drivers mounted through this format report kCrateClass and not kBoxClass.
        c.mount_file = [](FSFile* file) {
            FSDriver* d = tp::test::kBoxClass.mount_file(file);
            if (d) d->cls = &kCrateClass;
            return d;
        };
        return c;
    }();
    static constexpr FSSignature kSignatures[] = {{0, "BOX1\n"}};
    // 100 is cast to an FSType only to act as this test format's type code; class_of_type must map
    // it to the new id.
    static constexpr FSType kCrate = static_cast<FSType>(100);
    static constexpr FSType kTypes[] = {kCrate};
    static const FSFormat kCrateFormat = {
        .cls = &kCrateClass,
        .setting_key = "crate",
        .enabled_by_default = false, // the process-wide registry stays as it is
        .signatures = kSignatures,
        .types = kTypes,
    };
    // Held in a function-local static, so the row is registered once per process even when the
    // test runs more than once.
    static const int id = register_format(&kCrateFormat);

    EXPECT_GT(id, kClassNone);
    EXPECT_EQ(class_id_of(&kCrateClass), id);
    EXPECT_EQ(&registry_row(id), &kCrateFormat);
    EXPECT_EQ(class_of_type(kCrate), id);
    EXPECT_FALSE(registry().contains(id));

    FSRegistry reg;
    // Enables only the row whose setting key is "crate", since the format is off by default.
    registry_fill(
        &reg, [](int class_id, void*) { return registry_row(class_id).setting_key == std::string("crate"); },
        nullptr);
    ASSERT_TRUE(reg.contains(id));
    FSFile* f = tp::fs::test::string_file("BOX1\nreadme\n");
    EXPECT_EQ(detect(f, reg), kCrate);
    f->ops->close(f);

    tp::test::TempDir dir;
    tp::test::write_file(dir / "f.crate", "BOX1\ndocs/\ndocs/readme\n");
    tp::test::ScopedRoot root;
    FSResolved r;
    // The path goes through the file f.crate into its "docs" folder: resolution must detect the
    // signature, mount the crate class and leave "docs" as the folder inside it.
    ASSERT_EQ(resolve(&root.root, dir.str() + "/f.crate/docs", reg, &r), 0);
    EXPECT_EQ(r.location.driver->cls, &kCrateClass);
    EXPECT_EQ(r.location.folder, "docs");
    location_release(&r.location);
}
