// The driver class records and the format records of the known classes. Each is defined in its
// driver's own file; the registry (registry.cpp) lists the formats.
#pragma once

#include "fs/fs.h"

namespace tp::fs {

extern const FSDriverClass kHostClass;   // local disks (fs/host.cpp)
extern const FSDriverClass kMemoryClass; // in-memory file system, never registered (fs/memory.cpp)
extern const FSDriverClass kIsoClass;    // fs/iso/iso.cpp
extern const FSDriverClass kTarClass;    // fs/containers/tar.cpp
extern const FSDriverClass kDskClass;    // fs/cpm/dsk.cpp
extern const FSDriverClass kZipClass;    // fs/containers/zip.cpp
extern const FSDriverClass kFtpClass;    // fs/ftp.cpp
extern const FSDriverClass kArjClass;    // fs/containers/arj.cpp
extern const FSDriverClass kGzipClass;   // fs/containers/gzip.cpp
extern const FSDriverClass kBzipClass;   // fs/containers/bzip2.cpp
extern const FSDriverClass kCabClass;    // fs/containers/cab.cpp
extern const FSDriverClass kMsiClass;    // fs/containers/msi.cpp
extern const FSDriverClass kWinssClass;  // fs/containers/winss.cpp
extern const FSDriverClass kWcxClass;    // fs/containers/wcx.cpp
extern const FSDriverClass kRarClass;    // fs/containers/rar.cpp

extern const FSFormat kHostFormat;
extern const FSFormat kIsoFormat;
extern const FSFormat kTarFormat;
extern const FSFormat kDskFormat;
extern const FSFormat kZipFormat;
extern const FSFormat kFtpFormat;
extern const FSFormat kArjFormat;
extern const FSFormat kGzipFormat;
extern const FSFormat kBzipFormat;
extern const FSFormat kCabFormat;
extern const FSFormat kMsiFormat;
extern const FSFormat kWinssFormat;
extern const FSFormat kWcxFormat;
extern const FSFormat kRarFormat;

} // namespace tp::fs
