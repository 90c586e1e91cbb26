// The extractor stub of self-extracting archives: a small program of this project
// (sfx_stub/sfx_stub.c) built with it and carried here as data.
//
// A self-extracting program is these kSfxStubSize bytes (possibly with the icon replaced), the
// settings block, then the zip. The stub reads the block right after its own kSfxStubSize bytes,
// so that size is fixed for every program ever built; see docs/compress.md.
#pragma once

#include <cstddef>

#include "archive/engine/sfx_stub/sfx_layout.h"

namespace tp::archive {

inline constexpr size_t kSfxStubSize = SFX_STUB_SIZE; // 27,648 (0x6C00)
inline constexpr size_t kSfxIconSize = SFX_ICON_SIZE; // a 32x32 icon with 256 colours, as an .ico file

// The stub image: the extractor, zero padding, and its icon (kSfxStubIcon without the first 32
// bytes can be found in it; the builder replaces those bytes to give a program another icon).
extern const unsigned char kSfxStub[kSfxStubSize];
// The stub's icon as an icon file.
extern const unsigned char kSfxStubIcon[kSfxIconSize];

} // namespace tp::archive
