/* The fixed layout of self-extracting programs, shared by the extractor (C) and the builder. */
#ifndef TP_SFX_LAYOUT_H
#define TP_SFX_LAYOUT_H

/* Bytes of the stub image; the settings block begins right after them. */
#define SFX_STUB_SIZE 27648
/* Bytes of the stub's icon (a 32x32, 256-colour icon file). */
#define SFX_ICON_SIZE 2238

#endif
