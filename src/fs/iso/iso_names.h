// Naming rules of written ISO 9660 images: the order of entries in a folder, the ISO 9660
// identifiers with their renumbering, the Joliet names with their shortening (docs/iso9660.md) and
// the lines of TRANS.TBL. Pure functions; names are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tp::fs::iso {

// Folder order: long names compared without regard to (ASCII) case; a name beginning with '_'
// sorts after every name that does not (two such names compare by the rest). Names equal but for
// case fall back to byte order so that the order is total.
bool iso_name_less(std::string_view a, std::string_view b);

// The ISO 9660 identifier of a long name: at most 8 characters of the base and 3 of the extension
// (split at the last '.'), dots in the base turned into '_', code page 437, upper case, spaces and
// '-' turned into '_'. Files get the extension's dot even when it is empty, and ";1". A folder
// keeps its dot only when it has an extension ("a.b" gives "A.B", "my docs" gives "MY_DOCS").
std::string iso_identifier(std::string_view long_name, bool is_dir);

// Makes the identifiers of one folder unique (compared without regard to case), in order: the
// first holder of an identifier keeps it; each later one is renumbered with a counter that starts
// at 000 for that identifier: the digits replace the base from its sixth character on (bytes 5 to
// 7 of an eight-character base), so REPORT_2.TXT;1 becomes REPOR000.TXT;1. A number already in
// use by a sibling, or listed in `reserved`, is skipped.
void iso_make_unique(std::vector<std::string>& ids, const std::vector<std::string>& reserved = {});

// The longest Joliet name written, in UTF-16 units.
inline constexpr size_t kJolietMaxUnits = 64;

// The Joliet name of a long name as UTF-16 units, shortened to kJolietMaxUnits when longer: the
// extension (the part from the last '.', when it holds at most 16 units and is not the whole name)
// is kept and the base is cut; a surrogate pair is never split. `shortened` tells whether it was.
std::u16string joliet_name(std::string_view long_name, bool* shortened);

// Makes the Joliet names of one folder unique: a shortened name that equals another name of the
// folder gets "~N" (N = 1, 2, ...) at the end of its base, still within kJolietMaxUnits. Names
// that were not shortened are unique already (they are the source folder's names).
void joliet_make_unique(std::vector<std::u16string>& names, const std::vector<bool>& shortened);

// The identifier written for a Joliet name: the name itself, with ";1" appended when the name holds
// a ';' (readers cut a name at its last ';', which would otherwise cut the name itself).
std::u16string joliet_identifier(std::u16string_view name);

// One line of TRANS.TBL: 'F' or 'D' in column 0, the ISO identifier from column 2 (at most 38
// bytes), a tab in column 40, the long name from column 41, a line feed.
std::string trans_tbl_line(bool is_dir, std::string_view iso_id, std::string_view long_name);

} // namespace tp::fs::iso
