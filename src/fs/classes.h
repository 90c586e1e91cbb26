// The driver class records. Each is defined in its driver's own file.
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

} // namespace tp::fs
