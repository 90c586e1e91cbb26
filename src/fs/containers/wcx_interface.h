// The packer plug-in interface: the records and entry points a ".wcx" shared object exports.
//
// A plug-in is a shared object loaded with dlopen. It exports a wide entry set (texts in UTF-16)
// and/or an 8-bit entry set (texts in the locale's multibyte encoding, UTF-8 here) under the names
// below, with C linkage. The records are plain C structs in the native x86-64 layout; the
// static_asserts pin the offsets that the loader relies on, so a plug-in built from this header
// and one built from the same declarations elsewhere agree. docs/wcx.md describes the interface
// for plug-in writers.
//
// This header is shared by the loader (wcx_plugin.cpp) and the plug-in the test suite builds.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Opening an archive. `arc_name` is the archive's disk path; on entry every field but the name,
// the mode and the comment buffer with its size is 0.
struct WcxOpenArchiveData {
    char* arc_name;
    int32_t open_mode; // kWcxOpenList or kWcxOpenExtract
    int32_t open_result;
    char* cmt_buf;
    int32_t cmt_buf_size; // 260
    int32_t cmt_size;
    int32_t cmt_state;
};

struct WcxOpenArchiveDataW {
    char16_t* arc_name;
    int32_t open_mode;
    int32_t open_result;
    char* cmt_buf;
    int32_t cmt_buf_size; // 520
    int32_t cmt_size;
    int32_t cmt_state;
};

// One member, filled by ReadHeader. The loader reads the fields marked "read"; the rest belong
// to the plug-in.
struct WcxHeaderData {
    char arc_name[260];
    char file_name[260]; // read: the member's full name, '/' between folders
    int32_t flags;
    int32_t pack_size;
    int32_t unp_size; // read
    int32_t host_os;
    int32_t file_crc;
    int32_t file_time; // read: DOS date and time in local time
    int32_t unp_ver;
    int32_t method;
    int32_t file_attr; // read: Windows attribute bits (0x10 folder)
    char* cmt_buf;
    int32_t cmt_buf_size;
    int32_t cmt_size;
    int32_t cmt_state;
};

// The wide header record (ReadHeaderW, UnpackOpenW). It is zeroed before each call.
struct WcxHeaderDataW {
    char16_t arc_name[260];
    char16_t file_name[260]; // read
    int32_t flags;
    int64_t pack_size;
    int64_t unp_size; // read
    int32_t host_os;
    int32_t file_crc;
    int64_t file_time; // read: seconds since 1970
    int32_t unp_ver;
    int32_t method;
    int32_t file_attr; // read
    char* cmt_buf;
    int32_t cmt_buf_size;
    int32_t cmt_size;
    int32_t cmt_state;
};

// Progress reports from the plug-in; answer nonzero to go on, 0 to stop.
typedef int (*WcxProcessDataProc)(char* file_name, int32_t size);
typedef int (*WcxProcessDataProcW)(char16_t* file_name, int64_t size);

typedef void* (*WcxOpenArchiveFn)(WcxOpenArchiveData* data);
typedef void* (*WcxOpenArchiveWFn)(WcxOpenArchiveDataW* data);
typedef int32_t (*WcxCloseArchiveFn)(void* archive);
typedef int32_t (*WcxReadHeaderFn)(void* archive, WcxHeaderData* header);
typedef int32_t (*WcxReadHeaderWFn)(void* archive, WcxHeaderDataW* header);
typedef int32_t (*WcxProcessFileFn)(void* archive, int32_t operation, char* dest_path, char* dest_name);
typedef int32_t (*WcxProcessFileWFn)(void* archive, int32_t operation, char16_t* dest_path,
                                     char16_t* dest_name);
typedef int32_t (*WcxGetPackerCapsFn)();
typedef void (*WcxGetPackerFileExtFn)(char* ext, int32_t size);
typedef void (*WcxGetPackerFileExtWFn)(char16_t* ext, int32_t size);
typedef void (*WcxSetProcessDataProcFn)(void* archive, WcxProcessDataProc proc);
typedef void (*WcxSetProcessDataProcWFn)(void* archive, WcxProcessDataProcW proc);
typedef void (*WcxConfigurePackerFn)(void* parent, void* instance);
typedef int32_t (*WcxCanYouHandleThisFileFn)(char* file_name);
typedef int32_t (*WcxCanYouHandleThisFileWFn)(char16_t* file_name);
typedef int32_t (*WcxPackFilesFn)(char* packed_file, char* sub_path, char* src_path, char* add_list,
                                  int32_t flags);
typedef int32_t (*WcxPackFilesWFn)(char16_t* packed_file, char16_t* sub_path, char16_t* src_path,
                                   char16_t* add_list, int32_t flags);
// The streaming variant: opens member `index` (from 0, in listing order) and fills `header`;
// answers a stream handle or nullptr. UnpackReadW answers the bytes read; UnpackCloseW clears *stream.
typedef void* (*WcxUnpackOpenWFn)(void* archive, int32_t index, WcxHeaderDataW* header);
typedef void (*WcxUnpackCloseWFn)(void** stream);
typedef int64_t (*WcxUnpackReadWFn)(void* stream, void* buffer, int64_t size);

} // extern "C"

// Open modes, process-file operations, pack flags and capability bits.
inline constexpr int32_t kWcxOpenList = 0;
inline constexpr int32_t kWcxOpenExtract = 1;
inline constexpr int32_t kWcxSkip = 0;
inline constexpr int32_t kWcxTest = 1;
inline constexpr int32_t kWcxExtract = 2;
inline constexpr int32_t kWcxPackSavePaths = 2;
inline constexpr int32_t kWcxCapsOptions = 16;
// ReadHeader's answer at the end of the archive (any nonzero answer ends the listing).
inline constexpr int32_t kWcxEndArchive = 10;

static_assert(offsetof(WcxHeaderData, file_name) == 260);
static_assert(offsetof(WcxHeaderData, unp_size) == 528);
static_assert(offsetof(WcxHeaderData, file_time) == 540);
static_assert(offsetof(WcxHeaderData, file_attr) == 552);
static_assert(offsetof(WcxHeaderDataW, file_name) == 520);
static_assert(offsetof(WcxHeaderDataW, unp_size) == 1056);
static_assert(offsetof(WcxHeaderDataW, file_time) == 1072);
static_assert(offsetof(WcxHeaderDataW, file_attr) == 1088);
