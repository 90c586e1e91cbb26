/*
 * Maps numeric message identifiers and wxWidgets stock identifiers to English source texts and
 * returns them translated through wxGetTranslation. Three static tables hold the sources: the
 * program's numbered messages, kept sorted by id and searched by bisection; a short library list
 * addressed by one-based position; and stock-control labels looked up by standard id. Every lookup
 * goes through translate_text, which translates first, then drops the {context} markers that keep
 * identical English texts apart, and can strip mnemonics and tab suffixes. Many sources are
 * '|'-separated lists, and list_element picks one field out of a translated list.
 */
#include "engine/catalogue.h"

#include <wx/defs.h>
#include <wx/translation.h>

#include <array>
#include <utility>

namespace tp::engine {

namespace {

// xgettext extracts the texts through the wxTRANSLATE keyword (target tpn_pot).
struct Entry {
    // Catalogue number passed to catalogue_text. The table must keep these numbers in strictly
    // ascending order for the bisection in catalogue_source, and numbers may be skipped.
    int id;
    // English source text, used both as the gettext lookup key and as the result when no
    // translation exists. It may begin with a {context} marker and may hold several '|'-separated
    // fields.
    const char* text;
};

// wxTRANSLATE only marks a literal for extraction and expands to the literal itself, so the table
// can be constexpr while the actual lookup happens later, in translate_text. Markers keep
// identical English texts distinct keys, while entries 39 and 256 share the key "Brightness" and
// so share one translation. Skipped numbers such as 87, 88 and 235 are simply absent and resolve
// to kFallback.
constexpr Entry kProgram[] = {
    {1, wxTRANSLATE("Starting %s")},
    {2, wxTRANSLATE("&Left")},
    {3, wxTRANSLATE("Show or hide left panel")},
    {4, wxTRANSLATE("&Right")},
    {5, wxTRANSLATE("Show or hide right panel")},
    {6, wxTRANSLATE("Show or hide tree panel")},
    {7, wxTRANSLATE("&Panel")},
    {8, wxTRANSLATE("Loading %s")},
    {9, wxTRANSLATE("Executable")},
    {10, wxTRANSLATE("&Keybar")},
    {11, wxTRANSLATE("&Toolbar")},
    {12, wxTRANSLATE("{toolbar}&Drives")},
    {13, wxTRANSLATE("&Statusbar")},
    {14, wxTRANSLATE("&Zoom")},
    {15, wxTRANSLATE("{type}File folder|%s file|File")},
    {16, wxTRANSLATE("Bad password")},
    {17, wxTRANSLATE("Different passwords")},
    {18, wxTRANSLATE("{tb dp}Help|Rename|View|Edit|Copy|Move|MkDir|Delete|PullDn|Exit|Full|Menu")},
    {19, wxTRANSLATE("{tb dp help}|Rename|Default viewer|Default editor|Copy|Rename or move|New folder|Delete|Open menu||Toggle fullscreen mode|User menu")},
    {20, wxTRANSLATE("{tb dp alt}Left|Right|View|Edit|Comp||Find|Hist|Decomp|Tree|Min")},
    {21, wxTRANSLATE("{tb dp help alt}Left|Right|Internal viewer|Internal editor|Compress||Find|History|Decompress|Tree|Minimize")},
    {22, wxTRANSLATE("{tb dp ctrl}Left|Right|Name|Ext|Time|Size|Unsort||Option||")},
    {23, wxTRANSLATE("{tb dp help ctrl}Show or hide left panel|Show or hide right panel|||||||||")},
    {24, wxTRANSLATE("{tb wcl}Help||Repeat|Repl|||Find|Goto||Exit|Full")},
    {25, wxTRANSLATE("{tb text}Help||Repeat|Repl|Print|PrintP|Find|Goto||Exit|Full")},
    {26, wxTRANSLATE("{tb hex}Help||Repeat|Repl|Print|PrintP|Find|Goto||Exit|Full")},
    {27, wxTRANSLATE("<UP--DIR>")},
    {28, wxTRANSLATE("<SUB-DIR>")},
    {29, wxTRANSLATE("Root")},
    {30, wxTRANSLATE("Standard Paths")},
    {31, wxTRANSLATE("Compress")},
    {32, wxTRANSLATE("Volume label")},
    {33, wxTRANSLATE("Drive to format")},
    {34, wxTRANSLATE("Eject")},
    {35, wxTRANSLATE("Network")},
    {36, wxTRANSLATE("Empty")},
    {37, wxTRANSLATE("{illumination}Light")},
    {38, wxTRANSLATE("Brightness and contrast")},
    {39, wxTRANSLATE("Brightness")},
    {40, wxTRANSLATE("Contrast")},
    {41, wxTRANSLATE("{image}Resize")},
    {42, wxTRANSLATE("{image}Add image")},
    {43, wxTRANSLATE("Select transparent area")},
    {44, wxTRANSLATE("Compress|Decompress|Copy|Rename/Move|Delete|Rename|Paste (Copy)|Paste (Move)")},
    {45, wxTRANSLATE("Compressing|Decompressing|Copying|Moving|Deleting|Renaming")},
    {46, wxTRANSLATE("{copy}To")},
    {47, wxTRANSLATE("{copy}Progress")},
    {48, wxTRANSLATE("{copy}File progress")},
    {49, wxTRANSLATE("{copy}Total progress")},
    {50, wxTRANSLATE("File Transfer Protocol")},
    {51, wxTRANSLATE("{ftp}Connecting to %s:%d")},
    {52, wxTRANSLATE("Delete")},
    {53, wxTRANSLATE("Details")},
    {54, wxTRANSLATE("List")},
    {55, wxTRANSLATE("New text file")},
    {56, wxTRANSLATE("New folder")},
    {57, wxTRANSLATE("File Manager")},
    {58, wxTRANSLATE("Terminal")},
    {59, wxTRANSLATE("Options")},
    {60, wxTRANSLATE("Search for Files or Folders")},
    {61, wxTRANSLATE("Search")},
    {62, wxTRANSLATE("Reading directory")},
    {63, wxTRANSLATE("Filter")},
    {64, wxTRANSLATE("No differences found")},
    {65, wxTRANSLATE("Search path for file|File found")},
    {66, wxTRANSLATE("&Goto")},
    {67, wxTRANSLATE("C&onnect")},
    {68, wxTRANSLATE("Run %s as administrator")},
    {69, wxTRANSLATE("{fmt}Too many colours: %d\nReduce to %d ?")},
    {70, wxTRANSLATE("{quick}?|\"%s\" is a directory|file|<\"%s\" is empty>|<\"%s\" is locked>|\"%s\" is a disk volume")},
    {71, wxTRANSLATE("{fmt}Name|Dimension|Modified|Size|Palette|Mask|Alpha channel|Tags|Type|Frames")},
    {72, wxTRANSLATE("{fmt}Colours:\t%d")},
    {73, wxTRANSLATE("{fmt}%s in %d %s%cand %d %s|file|files|directory|directories")},
    {74, wxTRANSLATE("{image}%s colors (%d bit)")},
    {75, wxTRANSLATE("{image}%d colors")},
    {76, wxTRANSLATE("{internet}Server")},
    {77, wxTRANSLATE("{sntp}PC clock is synchronized")},
    {78, wxTRANSLATE("{user}Command")},
    {79, wxTRANSLATE("{user}Edit Menu Item")},
    {80, wxTRANSLATE("{user}&Run")},
    {81, wxTRANSLATE("Drive type|Network path|Capacity|Free capacity|Volume label|Current dir|File system|Serial number|Folder count|File count|Type|Location|Name|System")},
    {82, wxTRANSLATE("Size|Created|Modified|Accessed")},
    {83, wxTRANSLATE("Executable|Original name|Logical size|Size on disk")},
    {84, wxTRANSLATE("{prop}Archive|Extra|Information|Tags")},
    {85, wxTRANSLATE("Name|Location")},
    {86, wxTRANSLATE("Name|Type|Size|Created|Modified|File Folder|File")},
    {89, wxTRANSLATE("Home")},
    {90, wxTRANSLATE("Desktop")},
    {91, wxTRANSLATE("Documents")},
    {92, wxTRANSLATE("Computer")},
    {93, wxTRANSLATE("{sysinfo}System Information")},
    {94, wxTRANSLATE("{sysinfo}Computer")},
    {95, wxTRANSLATE("{sysinfo}Computer name")},
    {96, wxTRANSLATE("{sysinfo}CPU")},
    {97, wxTRANSLATE("{sysinfo}CPU count")},
    {98, wxTRANSLATE("{sysinfo}BIOS")},
    {99, wxTRANSLATE("{sysinfo}Free physical memory")},
    {100, wxTRANSLATE("{sysinfo}Operating System")},
    {101, wxTRANSLATE("{sysinfo}IP address")},
    {102, wxTRANSLATE("{sysinfo}User")},
    {103, wxTRANSLATE("{sysinfo}Name")},
    {104, wxTRANSLATE("{sysinfo}Home dir")},
    {105, wxTRANSLATE("Which viewer?")},
    {106, wxTRANSLATE("Internal")},
    {107, wxTRANSLATE("External")},
    {108, wxTRANSLATE("File system")},
    {109, wxTRANSLATE("Compressed")},
    {110, wxTRANSLATE("Time")},
    {111, wxTRANSLATE("{access}None|Read|Write|Read & Write")},
    {112, wxTRANSLATE("Remove frame %d ?")},
    {113, wxTRANSLATE("Bad path|Target is read-only|Drive not ready|Please select a path, not a file name|Please select a file name, not a path")},
    {114, wxTRANSLATE("file|folder")},
    {115, wxTRANSLATE("{drive}Removable Drive|Disk|Network Share|Optical Disc|RAM Disk")},
    {116, wxTRANSLATE("{col}Title|Path")},
    {117, wxTRANSLATE("{col}Name|Size|Created|Modified|Attr|Link time|Version|Type")},
    {118, wxTRANSLATE("{col}Name|Type")},
    {119, wxTRANSLATE("{col}Connect to|User")},
    {120, wxTRANSLATE("{col}Drive|File")},
    {121, wxTRANSLATE("{col}Folder|Alias")},
    {122, wxTRANSLATE("Text||Background")},
    {123, wxTRANSLATE("Text 1|Text 2|Background 1|Background 2")},
    {124, wxTRANSLATE("Text|Text - focus|Background 1|Background 2|Text - selected|Background - focus|Background - selected 1|Background - selected 2")},
    {125, wxTRANSLATE("Classic|System colors|B/W|White|Custom")},
    {126, wxTRANSLATE("Default|System|Small|Custom")},
    {127, wxTRANSLATE("Default|System|Small (no room for icons)|Custom")},
    {128, wxTRANSLATE("Normal 1|Normal 2|Focused|Selected|Focused and selected")},
    {129, wxTRANSLATE("Tree|Left tree|Left panel|Right tree|Right panel|Prompt")},
    {130, wxTRANSLATE("{image}Above|Below|Left|Right")},
    {131, wxTRANSLATE("{archive}Name|Size|Compressed|Time|Method|CRC")},
    {132, wxTRANSLATE("{filter}All Files")},
    {133, wxTRANSLATE("{filter}Text Files")},
    {134, wxTRANSLATE("{filter}Hex Text Files")},
    {135, wxTRANSLATE("{filter}XML Files")},
    {136, wxTRANSLATE("{filter}HTML Files")},
    {137, wxTRANSLATE("{filter}Media Files")},
    {138, wxTRANSLATE("{filter}Config Files")},
    {139, wxTRANSLATE("{filter}Text Profile Files")},
    {140, wxTRANSLATE("{filter}Executable Files")},
    {141, wxTRANSLATE("{filter}Icon Files")},
    {142, wxTRANSLATE("{filter}Windows Metafiles")},
    {143, wxTRANSLATE("{filter}Enhanced Windows Metafiles")},
    {144, wxTRANSLATE("{filter}WCL Files")},
    {145, wxTRANSLATE("{filter}SVG Vector Picture Files")},
    {146, wxTRANSLATE("{filter}%s Archive Files")},
    {147, wxTRANSLATE("{filter}Disk Image Files")},
    {148, wxTRANSLATE("{filter}CDROM Image Files")},
    {149, wxTRANSLATE("{filter}Database Files")},
    {150, wxTRANSLATE("{filter}dBASE Files")},
    {151, wxTRANSLATE("{filter}Comma Delimited Text Files")},
    {152, wxTRANSLATE("{filter}Access Database Files")},
    {153, wxTRANSLATE("{filter}Archive Files")},
    {154, wxTRANSLATE("{filter}Samsung PC Studio Files")},
    {155, wxTRANSLATE("{filter}XML Resource Files")},
    {156, wxTRANSLATE("{filter}User Menu Files")},
    {157, wxTRANSLATE("Please wait")},
    {158, wxTRANSLATE("Please enter a text")},
    {159, wxTRANSLATE("Speed")},
    {160, wxTRANSLATE("Export")},
    {161, wxTRANSLATE("Clipboard image")},
    {162, wxTRANSLATE("Clipboard text")},
    {163, wxTRANSLATE("Clipboard metafile")},
    {164, wxTRANSLATE("sec")},
    {165, wxTRANSLATE("New window")},
    {166, wxTRANSLATE("New program instance")},
    {167, wxTRANSLATE("{nav}First")},
    {168, wxTRANSLATE("{nav}Last")},
    {169, wxTRANSLATE("{nav}Previous")},
    {170, wxTRANSLATE("{nav}Next")},
    {171, wxTRANSLATE("{rec}Position")},
    {172, wxTRANSLATE("Toggle fullscreen mode")},
    {173, wxTRANSLATE("&Environment...")},
    {174, wxTRANSLATE("&Database")},
    {175, wxTRANSLATE("{tape}Play")},
    {176, wxTRANSLATE("{tape}Pause")},
    {177, wxTRANSLATE("{tag}Comment")},
    {178, wxTRANSLATE("View")},
    {179, wxTRANSLATE("Image")},
    {180, wxTRANSLATE("Angle")},
    {181, wxTRANSLATE("Value")},
    {182, wxTRANSLATE("Read only")},
    {183, wxTRANSLATE("Version")},
    {184, wxTRANSLATE("zero-filled.bin")},
    {185, wxTRANSLATE("Select files")},
    {186, wxTRANSLATE("Virtual disk driver not found:\n%s\n\nDownload ?")},
    {187, wxTRANSLATE("FTP master password")},
    {188, wxTRANSLATE("FTP connection")},
    {189, wxTRANSLATE("Convert text on Clipboard to plain text?")},
    {190, wxTRANSLATE("Convert alpha to mask?")},
    {191, wxTRANSLATE("Reduce color depth to fit file format?")},
    {192, wxTRANSLATE("{editor}%s editor")},
    {193, wxTRANSLATE("{editor}%s Editor")},
    {194, wxTRANSLATE("{editor}Image")},
    {195, wxTRANSLATE("{editor}Text")},
    {196, wxTRANSLATE("{editor}&Simple text")},
    {197, wxTRANSLATE("Reloaded|Syntax error")},
    {198, wxTRANSLATE("Search Tool")},
    {199, wxTRANSLATE("{viewer}%s viewer")},
    {200, wxTRANSLATE("{viewer}%s Viewer")},
    {201, wxTRANSLATE("{viewer}Vector")},
    {202, wxTRANSLATE("{viewer}Media")},
    {203, wxTRANSLATE("{viewer}&Hex")},
    {204, wxTRANSLATE("{viewer}&Database")},
    {205, wxTRANSLATE("{viewer}&Archive")},
    {206, wxTRANSLATE("{viewer}WCL")},
    {207, wxTRANSLATE("{viewer}HTML")},
    {208, wxTRANSLATE("File compare")},
    {209, wxTRANSLATE("&Quickview")},
    {210, wxTRANSLATE("{viewer}&XRC")},
    {211, wxTRANSLATE("Hex Address:")},
    {212, wxTRANSLATE("Please enter a hex number")},
    {213, wxTRANSLATE("Internal tools")},
    {214, wxTRANSLATE("External tools")},
    {215, wxTRANSLATE("Progress")},
    {216, wxTRANSLATE("Clipboard contents")},
    {217, wxTRANSLATE("Time of day")},
    {218, wxTRANSLATE("Menu help")},
    {219, wxTRANSLATE("File")},
    {220, wxTRANSLATE("Files")},
    {221, wxTRANSLATE("Mount or unmount virtual disk")},
    {222, wxTRANSLATE("Eject a CD or a USB disk, or unmount a virtual disk")},
    {223, wxTRANSLATE("Web download folder")},
    {224, wxTRANSLATE("Translations folder")},
    {225, wxTRANSLATE("Plugin folder")},
    {226, wxTRANSLATE("&Invert Selection")},
    {227, wxTRANSLATE("Do you really want to %s %s ?")},
    {228, wxTRANSLATE("Unmount %s ?")},
    {229, wxTRANSLATE("%s is modified - save changes ?")},
    {230, wxTRANSLATE("Are you sure you want to delete this %s ?")},
    {231, wxTRANSLATE("This file is marked %s. Are you sure you want to delete it?")},
    {232, wxTRANSLATE("The file %s already exists. Overwrite ?")},
    {233, wxTRANSLATE("This file already exists%s%s. Overwrite ?| and is marked as |readonly|system|hidden")},
    {234, wxTRANSLATE("Do you really want to cancel ?")},
    {236, wxTRANSLATE("Not an archive")},
    {237, wxTRANSLATE("Minimize to tray ?")},
    {238, wxTRANSLATE("Go to tray ?")},
    {239, wxTRANSLATE("Close ?")},
    {240, wxTRANSLATE("Delete contents of this folder?\n\n%s")},
    {241, wxTRANSLATE("%s Properties")},
    {242, wxTRANSLATE("Mount")},
    {243, wxTRANSLATE("Mount using %s virtual disk driver")},
    {244, wxTRANSLATE("Unmount")},
    {245, wxTRANSLATE("{dir}Command line")},
    {246, wxTRANSLATE("Add to Favorites")},
    {247, wxTRANSLATE("Save Hex Dump")},
    {248, wxTRANSLATE("SNTP time synchronization")},
    {249, wxTRANSLATE("{caption}Select Drive")},
    {250, wxTRANSLATE("{caption}Calculate %s checksum ?")},
    {251, wxTRANSLATE("{caption}Create zero-filled file")},
    {252, wxTRANSLATE("{caption}New label")},
    {253, wxTRANSLATE("{caption}New folder in %s")},
    {254, wxTRANSLATE("Task List")},
    {255, wxTRANSLATE("Rotate")},
    {256, wxTRANSLATE("Brightness")},
    {257, wxTRANSLATE("Contrast")},
    {258, wxTRANSLATE("Goto")},
    {259, wxTRANSLATE("Format")},
    {260, wxTRANSLATE("Create .bak file ?")},
    {261, wxTRANSLATE("Create .c text file ?")},
    {262, wxTRANSLATE("Create .base64 text file ?")},
    {263, wxTRANSLATE("Binary from base64 text file ?")},
    {264, wxTRANSLATE("diff")},
    {265, wxTRANSLATE("Image setup")},
    {266, wxTRANSLATE("Image properties")},
    {267, wxTRANSLATE("Ping")},
    {269, wxTRANSLATE("Touch")},
    {270, wxTRANSLATE("Change case")},
    {271, wxTRANSLATE("New file length")},
    {272, wxTRANSLATE("Enter password")},
    {273, wxTRANSLATE("Enter line number")},
    {274, wxTRANSLATE("Enter row number")},
    {275, wxTRANSLATE("{image}Placement")},
    {276, wxTRANSLATE("{image}Color depth:")},
    {277, wxTRANSLATE("{image}The number of unique colors is %s")},
    {278, wxTRANSLATE("{image}Delay [ms]")},
    {279, wxTRANSLATE("{task}close")},
    {280, wxTRANSLATE("{task}kill")},
    {281, wxTRANSLATE("{about}||Information|Versions")},
    {282, wxTRANSLATE("{about}Translation")},
    {283, wxTRANSLATE("{about}Translator")},
    {284, wxTRANSLATE("{about}Build")},
    {285, wxTRANSLATE("{about}Built")},
    {286, wxTRANSLATE("{about}Compiler")},
    {287, wxTRANSLATE("{about}Instance")},
    {288, wxTRANSLATE("{about}Installed")},
    {289, wxTRANSLATE("{about}File size")},
    {290, wxTRANSLATE("{about}Roadmap")},
    {291, wxTRANSLATE("{about}Session time")},
    {300, wxTRANSLATE("Failure|OK")},
    {301, wxTRANSLATE("Please enter at least %d characters")},
    {302, wxTRANSLATE("Failed to mount\n%s")},
    {303, wxTRANSLATE("Failed to unmount\n%s")},
    {304, wxTRANSLATE("Failed to launch browser")},
    {305, wxTRANSLATE("Failed to email client")},
    {306, wxTRANSLATE("Cannot copy to itself")},
    {307, wxTRANSLATE("Recursion")},
    {308, wxTRANSLATE("Bad character: \"%c\"")},
    {309, wxTRANSLATE("Target is read-only")},
    {310, wxTRANSLATE("Failed to %s %s")},
    {311, wxTRANSLATE("Failed to copy to Clipboard")},
    {312, wxTRANSLATE("Failed to open folder %s")},
    {313, wxTRANSLATE("Failed to run %s")},
    {314, wxTRANSLATE("Failed to create file %s")},
    {315, wxTRANSLATE("Failed to open file %s")},
    {316, wxTRANSLATE("Failed to save file %s")},
    {317, wxTRANSLATE("No editor for this type of file")},
    {318, wxTRANSLATE("Failed to calculate checksum for %s")},
    {319, wxTRANSLATE("Failed to eject %s")},
    {320, wxTRANSLATE("Nothing to eject")},
    {321, wxTRANSLATE("Failed to change label")},
    {322, wxTRANSLATE("Archive is empty")},
    {323, wxTRANSLATE("Failed to create temp dir %s")},
    {324, wxTRANSLATE("Failed to load xrc resources")},
    {325, wxTRANSLATE("Failed to connect to %s")},
    {326, wxTRANSLATE("{error}There was a problem with printing.")},
    {327, wxTRANSLATE("{error}There was a problem with previewing.")},
    {328, wxTRANSLATE("{error}Failed to reduce colour count.")},
    {329, wxTRANSLATE("{error}Failed to rename %s")},
    {330, wxTRANSLATE("{error}Failed to delete %s")},
    {331, wxTRANSLATE("{error}Failed to touch %s")},
    {332, wxTRANSLATE("{error}Failed to change case of %s")},
    {333, wxTRANSLATE("{error}Failed to change length of %s")},
    {334, wxTRANSLATE("{error}Bad file length: %s")},
    {335, wxTRANSLATE("{error}%s not found")},
    {336, wxTRANSLATE("{error}Drive not ready")},
    {337, wxTRANSLATE("{error}Format can hold only %s")},
    {338, wxTRANSLATE("{error}Compression engine cannot handle files >%s")},
    {339, wxTRANSLATE("{error}Syntax error detected on command line.")},
    {342, wxTRANSLATE("{error}Invalid date")},
    {343, wxTRANSLATE("{error}Invalid time")},
    {344, wxTRANSLATE("{error}Requires Windows XP/2000/NT")},
    {345, wxTRANSLATE("{error}Please choose extension")},
};

// Text returned by catalogue_source for any number the table lacks, so catalogue_text always
// yields some wording rather than an empty string. The same text is also a key in the table, so it
// is translated like any entry.
constexpr const char* kFallback = "Brightness";

// Library texts addressed by position: the entry numbered N in the trailing comments is element
// N-1, read through library_source. Appending keeps existing numbers valid, but inserting or
// removing an entry shifts every later number.
constexpr const char* kLibrary[] = {
    wxTRANSLATE("&List mode"), // 1
    wxTRANSLATE("&Always show this dialog"), // 2
    wxTRANSLATE("Percent"), // 3
    wxTRANSLATE("Ready"), // 4
    wxTRANSLATE("&Zoom"), // 5
    wxTRANSLATE("&Font"), // 6
    wxTRANSLATE("&Color"), // 7
    wxTRANSLATE("Status"), // 8
    wxTRANSLATE("&Website"), // 9
    wxTRANSLATE("unnamed"), // 10
    wxTRANSLATE("{confirm}Close %s first?"), // 11
    wxTRANSLATE("n/a"), // 12
    wxTRANSLATE("Administrator"), // 13
    wxTRANSLATE("Select a file"), // 14
    wxTRANSLATE("Select a directory"), // 15
    wxTRANSLATE("Choose colour"), // 16
    wxTRANSLATE("Choose font"), // 17
    wxTRANSLATE("Input Text"), // 18
    wxTRANSLATE("No more occurances of \"%s\""), // 19
    wxTRANSLATE("Launching %s"), // 20
    wxTRANSLATE("Software Update"), // 21
    wxTRANSLATE("{softwareupdate}Platform|Version|Release|Date||Download"), // 22
    wxTRANSLATE("{softwareupdate}Stable|Beta|Preview|Beta/preview"), // 23
    wxTRANSLATE("Newer|Older|Same"), // 24
    wxTRANSLATE("Failed"), // 25
    wxTRANSLATE("Bad path:\n\n%s\n"), // 26
    wxTRANSLATE("Bad file format"), // 27
    wxTRANSLATE("File not found"), // 28
    wxTRANSLATE("{error}There was a problem with printing."), // 29
    wxTRANSLATE("{error}There was a problem with previewing."), // 30
    wxTRANSLATE("{filter}%s Files"), // 31
    wxTRANSLATE("{filter}All Files"), // 32
    wxTRANSLATE("{filter}Image Files"), // 33
};

// Labels for stock control identifiers, searched linearly by stock_label. Order does not matter
// here, but with a repeated identifier the first match wins.
constexpr std::pair<int, const char*> kStockLabels[] = {
    {wxID_OPEN, wxTRANSLATE("&Open...")},
    {wxID_REVERT, wxTRANSLATE("Re&vert...")},
    {wxID_EXIT, wxTRANSLATE("E&xit")},
    {wxID_ABOUT, wxTRANSLATE("&About...")},
    {wxID_FIND, wxTRANSLATE("&Find...")},
    {wxID_SELECTALL, wxTRANSLATE("Select &All")},
    {wxID_REPLACE, wxTRANSLATE("Rep&lace...")},
    {wxID_PROPERTIES, wxTRANSLATE("Proper&ties...")},
    {wxID_VIEW_DETAILS, wxTRANSLATE("&Details mode")},
    {wxID_VIEW_LARGEICONS, wxTRANSLATE("&Large icons mode")},
    {wxID_VIEW_SMALLICONS, wxTRANSLATE("&Small icons mode")},
    {wxID_VIEW_LIST, wxTRANSLATE("&List mode")},
    {wxID_VIEW_SORTDATE, wxTRANSLATE("&Sort by date")},
    {wxID_VIEW_SORTNAME, wxTRANSLATE("&Sort by name")},
    {wxID_VIEW_SORTSIZE, wxTRANSLATE("&Sort by size")},
    {wxID_VIEW_SORTTYPE, wxTRANSLATE("&Sort by type")},
    {wxID_SETUP, wxTRANSLATE("&Setup...")},
    {wxID_ICONIZE_FRAME, wxTRANSLATE("&Minimize")},
};

// The numbers the stock-label table is known by.
static_assert(wxID_OPEN == 5000 && wxID_REVERT == 5005 && wxID_EXIT == 5006 && wxID_ABOUT == 5014);
// Each assertion fails the build if the wxWidgets headers number one of these stock identifiers
// differently from the value checked here.
static_assert(wxID_FIND == 5035 && wxID_SELECTALL == 5037 && wxID_REPLACE == 5039);
static_assert(wxID_PROPERTIES == 5041 && wxID_VIEW_DETAILS == 5042 && wxID_VIEW_SORTTYPE == 5049);
static_assert(wxID_SETUP == 5110 && wxID_ICONIZE_FRAME == 5205);

} // namespace

// Looks up the UTF-8 source with wxGetTranslation, which returns the source itself when no
// translation is loaded. Context markers are removed only afterwards, because they are part of the
// lookup key. With keep_mnemonics false, the result also loses its '&' marks and anything from a
// tab on. Example: "{toolbar}&Drives" with no translation gives "&Drives", then "Drives".
wxString translate_text(const char* source, bool keep_mnemonics) {
    wxString text = remove_context_markers(wxGetTranslation(wxString::FromUTF8(source)));
    return keep_mnemonics ? text : strip_menu_codes(text);
}

// Returns the English source for a catalogue number, or kFallback when the number is absent. The
// pointer refers to a string literal, so it stays valid for the program's life.
const char* catalogue_source(int id) {
    // The table is sorted by identifier and has gaps: binary search.
    size_t lo = 0, hi = std::size(kProgram);
    // Lower-bound bisection: afterwards lo is the first index whose id is not below the wanted
    // one. For 87, indexes 0 to 85 hold ids 1 to 86 and index 86 holds 89, so lo stops at 86 and
    // the equality check fails. For any id above 345, lo equals the table size, which the bound
    // check catches before indexing.
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        // lo moves past mid only when that id is strictly smaller, so an equal id pulls hi down
        // and lo lands on the match itself.
        if (kProgram[mid].id < id) lo = mid + 1;
        else hi = mid;
    }
    // Ids of 0 and below end with lo at index 0, whose id 1 does not match, so they fall back as
    // well.
    return lo < std::size(kProgram) && kProgram[lo].id == id ? kProgram[lo].text : kFallback;
}

// Stripping, when asked for, applies to the whole translated text before any list_element split,
// so the first tab ends all fields that follow it.
wxString catalogue_text(int id, bool keep_mnemonics) { return translate_text(catalogue_source(id), keep_mnemonics); }

// Positions 1 through the table length map to kLibrary[id - 1]. Zero, negative and larger numbers
// give an empty C string rather than a null pointer, so callers can test *source.
const char* library_source(int id) {
    return id >= 1 && id <= static_cast<int>(std::size(kLibrary)) ? kLibrary[id - 1] : "";
}

wxString library_text(int id, bool keep_mnemonics) {
    const char* source = library_source(id);
    // An empty source is never sent through translation, so an unknown library number yields an
    // empty wxString.
    return *source ? translate_text(source, keep_mnemonics) : wxString();
}

// Linear scan over the stock table. The label is translated with its mnemonics and trailing dots
// kept, and an identifier not in the table gives an empty string, leaving the caller to choose its
// own label.
wxString stock_label(int standard_id) {
    for (const auto& [id, label] : kStockLabels) {
        if (id == standard_id) return translate_text(label, true);
    }
    return {};
}

// Returns field number index, counted from zero, of a separator-delimited list. Each loop step
// moves start past one more separator; running out of separators before reaching index gives an
// empty string. Example with "Name|Type" and '|': index 0 gives "Name", index 1 gives "Type",
// index 2 gives "". A text with no separator is a one-field list whose field 0 is the whole text.
wxString list_element(const wxString& text, size_t index, wxChar separator) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        size_t sep = text.find(separator, start);
        if (sep == wxString::npos) return {};
        start = sep + 1;
    }
    // Elements after the last non-empty one do not exist, and they are empty anyway: returning the
    // (empty) text between separators gives the same answer.
    size_t end = text.find(separator, start);
    // The length end - start leaves out the separator, and with no later separator the field runs
    // to the end. Adjacent separators give an empty field, as in "Text||Background", where field 1
    // is empty.
    return text.substr(start, end == wxString::npos ? wxString::npos : end - start);
}

// Removes every brace-delimited span, not just a leading one. Each pass erases at least the two
// braces, so the loop ends. An opening brace with no closing brace after it stops the removal and
// stays in the text. Example: "{tb dp}Help|Rename" becomes "Help|Rename".
wxString remove_context_markers(const wxString& text) {
    wxString out = text;
    for (;;) {
        // Searching from the start again after each erase handles consecutive markers: "{a}{b}x"
        // loses "{a}", then "{b}".
        size_t open = out.find('{');
        if (open == wxString::npos) break;
        // The closing brace is searched from the opening one onward, so a '}' that comes before
        // the first '{' is left in place.
        size_t close = out.find('}', open);
        if (close == wxString::npos) break;
        out.erase(open, close - open + 1);
    }
    return out;
}

// Produces the plain label. A single '&' is dropped, a doubled "&&" becomes one literal '&', and
// the first tab ends the text along with any accelerator suffix after it. Example: "Select
// &All\tCtrl+A" gives "Select All", and "Save && Quit" gives "Save & Quit". A '&' in last position
// is dropped.
wxString strip_menu_codes(const wxString& text) {
    wxString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wxUniChar c = text[i];
        if (c == '\t') break;
        if (c == '&') {
            // The index is advanced past the second '&' so that it is not read again as the start
            // of a new mnemonic.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace tp::engine
