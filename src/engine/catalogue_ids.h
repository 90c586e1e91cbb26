// Names for the catalogue entries the code uses (src/engine/catalogue.cpp holds the texts).
//
// kMsg* are identifiers of the program catalogue (catalogue_text), kLibMsg* of the library
// catalogue (library_text): the two are numbered separately, so a name belongs to one of them.
// A name says what the entry says; an entry that is a '|'-separated list is named after what the
// list holds. The numbers are those of the catalogue and never change.
//
// The names live in the inline namespace `messages`: code qualifies them like catalogue_text
// (tp::engine::kMsgToolbar), or a file that calls catalogue_text unqualified brings in the names
// alone with `using namespace tp::engine::messages;`.
#pragma once

namespace tp::engine {
inline namespace messages {

// Program catalogue.
inline constexpr int kMsgStarting = 1;      // "Starting %s"
inline constexpr int kMsgExecutable = 9;    // "Executable"
inline constexpr int kMsgKeybar = 10;       // "&Keybar"
inline constexpr int kMsgToolbar = 11;      // "&Toolbar"
inline constexpr int kMsgDrivesToolbar = 12; // "{toolbar}&Drives"
inline constexpr int kMsgStatusbar = 13;    // "&Statusbar"
inline constexpr int kMsgBadPassword = 16;
inline constexpr int kMsgDifferentPasswords = 17;
// The function-key bar's labels and tool tips: plain, Alt and Ctrl layers.
inline constexpr int kMsgKeyBarLabels = 18;
inline constexpr int kMsgKeyBarTips = 19;
inline constexpr int kMsgKeyBarAltLabels = 20;
inline constexpr int kMsgKeyBarAltTips = 21;
inline constexpr int kMsgKeyBarCtrlLabels = 22;
inline constexpr int kMsgKeyBarCtrlTips = 23;
inline constexpr int kMsgUpDir = 27;  // "<UP--DIR>"
inline constexpr int kMsgSubDir = 28; // "<SUB-DIR>"
inline constexpr int kMsgDriveToFormat = 33;
inline constexpr int kMsgNetwork = 35;
inline constexpr int kMsgEmpty = 36;
inline constexpr int kMsgOperationNames = 44;  // "Compress|Decompress|Copy|Rename/Move|..."
inline constexpr int kMsgOperationTitles = 45; // "Compressing|Decompressing|Copying|..."
inline constexpr int kMsgCopyTo = 46;            // "{copy}To"
inline constexpr int kMsgCopyProgress = 47;      // "{copy}Progress"
inline constexpr int kMsgCopyFileProgress = 48;  // "{copy}File progress"
inline constexpr int kMsgCopyTotalProgress = 49; // "{copy}Total progress"
inline constexpr int kMsgDelete = 52;
inline constexpr int kMsgNewTextFile = 55;
inline constexpr int kMsgNewFolder = 56;
inline constexpr int kMsgTerminal = 58;
inline constexpr int kMsgSearchPathForFile = 65; // "Search path for file|File found"
inline constexpr int kMsgGoto = 66;              // "&Goto"
// The quick view's line about an item, by kind: "?|\"%s\" is a directory|file|<\"%s\" is empty>|..."
inline constexpr int kMsgQuickViewItems = 70;
inline constexpr int kMsgSelectionStatus = 73;   // "{fmt}%s in %d %s%cand %d %s|file|files|directory|directories"
inline constexpr int kMsgServer = 76;
inline constexpr int kMsgClockSynchronized = 77; // "{sntp}PC clock is synchronized"
inline constexpr int kMsgUserCommand = 78;       // "{user}Command"
inline constexpr int kMsgEditMenuItem = 79;      // "{user}Edit Menu Item"
inline constexpr int kMsgUserRun = 80;           // "{user}&Run"
inline constexpr int kMsgDriveInfoLabels = 81;   // "Drive type|Network path|Capacity|...|Type|Location|Name|System"
inline constexpr int kMsgSizeAndTimeLabels = 82; // "Size|Created|Modified|Accessed"
inline constexpr int kMsgExecutableLabels = 83;  // "Executable|Original name|Logical size|Size on disk"
inline constexpr int kMsgNameAndLocation = 85;   // "Name|Location"
inline constexpr int kMsgFileSystem = 108;
inline constexpr int kMsgCompressed = 109;
inline constexpr int kMsgAccessModes = 111;      // "{access}None|Read|Write|Read & Write"
inline constexpr int kMsgPathProblems = 113;     // "Bad path|Target is read-only|Drive not ready|Please select a path, ..."
inline constexpr int kMsgFileOrFolder = 114;     // "file|folder"
inline constexpr int kMsgDriveKinds = 115;       // "{drive}Removable Drive|Disk|Network Share|Optical Disc|RAM Disk"
inline constexpr int kMsgFileColumns = 117;      // "{col}Name|Size|Created|Modified|Attr|Link time|Version|Type"
inline constexpr int kMsgDriveColumns = 118;     // "{col}Name|Type"
inline constexpr int kMsgFocusTargets = 129;     // "Tree|Left tree|Left panel|Right tree|Right panel|Prompt"
inline constexpr int kMsgTextFilesFilter = 133;
inline constexpr int kMsgConfigFilesFilter = 138;      // "{filter}Config Files"
inline constexpr int kMsgTextProfileFilesFilter = 139; // "{filter}Text Profile Files"
inline constexpr int kMsgExecutableFilesFilter = 140;
inline constexpr int kMsgUserMenuFilesFilter = 156;
inline constexpr int kMsgPleaseWait = 157;
inline constexpr int kMsgPleaseEnterText = 158;
inline constexpr int kMsgSpeed = 159;
inline constexpr int kMsgVersion = 183;
inline constexpr int kMsgZeroFilledFileName = 184; // "zero-filled.bin"
inline constexpr int kMsgViewerLabel = 199;       // "{viewer}%s viewer"
inline constexpr int kMsgVectorViewer = 201;      // "{viewer}Vector"
inline constexpr int kMsgMediaViewer = 202;       // "{viewer}Media"
inline constexpr int kMsgArchiveViewer = 205;     // "{viewer}&Archive"
inline constexpr int kMsgXrcViewer = 210;         // "{viewer}&XRC"
inline constexpr int kMsgExternalTools = 214;     // "External tools"
inline constexpr int kMsgSelectFiles = 185;
inline constexpr int kMsgConvertClipboardToPlainText = 189;
inline constexpr int kMsgProgress = 215;
inline constexpr int kMsgClipboardContents = 216;
inline constexpr int kMsgMenuHelp = 218;
inline constexpr int kMsgFile = 219;
inline constexpr int kMsgFiles = 220;
inline constexpr int kMsgModifiedSaveChanges = 229;    // "%s is modified - save changes ?"
inline constexpr int kMsgConfirmDelete = 230;          // "Are you sure you want to delete this %s ?"
inline constexpr int kMsgConfirmDeleteMarked = 231;    // "This file is marked %s. Are you sure ..."
inline constexpr int kMsgFileExistsOverwrite = 232;    // "The file %s already exists. Overwrite ?"
inline constexpr int kMsgExistsMarkedOverwrite = 233;  // "This file already exists%s%s. ...|readonly|system|hidden"
inline constexpr int kMsgReallyCancel = 234;           // "Do you really want to cancel ?"
inline constexpr int kMsgNotAnArchive = 236;
inline constexpr int kMsgMinimizeToTray = 237;         // "Minimize to tray ?"
inline constexpr int kMsgGoToTray = 238;               // "Go to tray ?"
inline constexpr int kMsgDeleteFolderContents = 240;   // "Delete contents of this folder?\n\n%s"
inline constexpr int kMsgProperties = 241;             // "%s Properties"
inline constexpr int kMsgAddToFavorites = 246;
inline constexpr int kMsgSntpTimeSync = 248;           // "SNTP time synchronization"
inline constexpr int kMsgSelectDrive = 249;            // "{caption}Select Drive"
inline constexpr int kMsgCalculateChecksum = 250;      // "{caption}Calculate %s checksum ?"
inline constexpr int kMsgCreateZeroFilledFile = 251;   // "{caption}Create zero-filled file"
inline constexpr int kMsgNewLabel = 252;               // "{caption}New label"
inline constexpr int kMsgNewFolderIn = 253;            // "{caption}New folder in %s"
// The conversion questions, in the order of tp::ops::Conversion.
inline constexpr int kMsgCreateBakFile = 260;          // "Create .bak file ?"
inline constexpr int kMsgCreateCFile = 261;            // "Create .c text file ?"
inline constexpr int kMsgCreateBase64File = 262;       // "Create .base64 text file ?"
inline constexpr int kMsgBinaryFromBase64File = 263;   // "Binary from base64 text file ?"
inline constexpr int kMsgPing = 267;
inline constexpr int kMsgTouch = 269;
inline constexpr int kMsgChangeCase = 270;
inline constexpr int kMsgNewFileLength = 271;
inline constexpr int kMsgEnterPassword = 272;
inline constexpr int kMsgFailureOrOk = 300;            // "Failure|OK"
inline constexpr int kMsgFailedToLaunchBrowser = 304;
inline constexpr int kMsgFailedToEmailClient = 305;    // "Failed to email client"
inline constexpr int kMsgCannotCopyToItself = 306;
inline constexpr int kMsgRecursion = 307;
inline constexpr int kMsgBadCharacter = 308;           // "Bad character: \"%c\""
inline constexpr int kMsgTargetIsReadOnly = 309;
inline constexpr int kMsgFailedTo = 310;               // "Failed to %s %s"
inline constexpr int kMsgFailedToCopyToClipboard = 311;
inline constexpr int kMsgFailedToOpenFolder = 312;     // "Failed to open folder %s"
inline constexpr int kMsgFailedToRun = 313;            // "Failed to run %s"
inline constexpr int kMsgFailedToCreateFile = 314;     // "Failed to create file %s"
inline constexpr int kMsgFailedToOpenFile = 315;       // "Failed to open file %s"
inline constexpr int kMsgFailedToSaveFile = 316;       // "Failed to save file %s"
inline constexpr int kMsgFailedToCalculateChecksum = 318;
inline constexpr int kMsgFailedToChangeLabel = 321;
inline constexpr int kMsgFailedToCreateTempDir = 323;  // "Failed to create temp dir %s"
inline constexpr int kMsgFailedToLoadResources = 324;  // "Failed to load xrc resources"
inline constexpr int kMsgFailedToConnect = 325;        // "Failed to connect to %s"
inline constexpr int kMsgFailedToRename = 329;
inline constexpr int kMsgFailedToDelete = 330;
inline constexpr int kMsgFailedToTouch = 331;
inline constexpr int kMsgFailedToChangeCase = 332;
inline constexpr int kMsgFailedToChangeLength = 333;
inline constexpr int kMsgBadFileLength = 334;          // "{error}Bad file length: %s"
inline constexpr int kMsgNotFound = 335;               // "{error}%s not found"
inline constexpr int kMsgDriveNotReady = 336;
inline constexpr int kMsgFormatCanHoldOnly = 337;      // "{error}Format can hold only %s"
inline constexpr int kMsgCompressionSizeLimit = 338;   // "{error}Compression engine cannot handle files >%s"
inline constexpr int kMsgInvalidDate = 342;
inline constexpr int kMsgInvalidTime = 343;

// The viewers: kinds, their name forms and what the framework and the text viewer say.
inline constexpr int kMsgWhichViewer = 105;            // "Which viewer?"
inline constexpr int kMsgInternal = 106;
inline constexpr int kMsgExternal = 107;
inline constexpr int kMsgClipboardText = 162;
inline constexpr int kMsgEditorNameForm = 192;         // "{editor}%s editor"
inline constexpr int kMsgEditorNameFormCapital = 193;  // "{editor}%s Editor"
inline constexpr int kMsgImageKind = 194;              // "{editor}Image"
inline constexpr int kMsgTextKind = 195;               // "{editor}Text"
inline constexpr int kMsgViewerNameForm = 199;         // "{viewer}%s viewer"
inline constexpr int kMsgViewerNameFormCapital = 200;  // "{viewer}%s Viewer"
inline constexpr int kMsgVectorKind = 201;
inline constexpr int kMsgMediaKind = 202;
inline constexpr int kMsgHexKind = 203;                // "{viewer}&Hex"
inline constexpr int kMsgDatabaseKind = 204;
inline constexpr int kMsgArchiveKind = 205;
inline constexpr int kMsgWclKind = 206;
inline constexpr int kMsgHtmlKind = 207;
inline constexpr int kMsgXrcKind = 210;
inline constexpr int kMsgReadOnly = 182;               // "Read only"
inline constexpr int kMsgGotoTitle = 258;              // "Goto"
inline constexpr int kMsgNoEditorForFile = 317;        // "No editor for this type of file"
inline constexpr int kMsgTextKeyBarLabels = 25;        // "{tb text}Help||Repeat|Repl|Print|..."

// Library catalogue.
inline constexpr int kLibMsgAlwaysShowDialog = 2; // "&Always show this dialog"
inline constexpr int kLibMsgSelectFile = 14;      // "Select a file"
inline constexpr int kLibMsgSelectDirectory = 15; // "Select a directory"
inline constexpr int kLibMsgFailed = 25;          // "Failed"
inline constexpr int kLibMsgBadPath = 26;         // "Bad path:\n\n%s\n"
inline constexpr int kLibMsgFileNotFound = 28;
inline constexpr int kLibMsgFilesFilter = 31;     // "{filter}%s Files"
inline constexpr int kLibMsgAllFilesFilter = 32;  // "{filter}All Files"
inline constexpr int kLibMsgNoMoreOccurrences = 19; // "No more occurances of \"%s\""
inline constexpr int kLibMsgLaunching = 20;         // "Launching %s"

} // namespace messages
} // namespace tp::engine
