# Writes the bytes of INPUT as the definition of tp::resources::kArchive into OUTPUT (a C++ file).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"#include \"app/resource_archive.h\"\n\nnamespace tp::resources {\n\n"
"static const unsigned char kBytes[] = {\n${bytes}\n};\n"
"const unsigned char* const kArchive = kBytes;\nconst size_t kArchiveSize = ${size};\n\n}\n")
