// The file dialog, in which the user picks a file to open or names one to save: a
// name field, the list of the shown directory's subdirectories and of its files that
// match a mask, the mask field, an Open (or Save) button and a Disks button that
// offers the drives A-K in a pop-up menu. The user walks the directory tree inside
// the dialog; GetFileName gives the chosen file back as a full path.
//
// Layout, relative to the dialog's corner (289 x 197):
//
//   (20,30)-(144,46)   name field      (165,30)-(275,62)   <Open> / <Save>
//   (20,50)-(144,162)  list, 7 rows    (165,69)-(270,85)   "Files like:"
//                                      (165,86)-(275,102)  mask field
//                                      (165,118)-(275,134) <Disks...>
//   (20,178)           the shown directory, 31 characters
//
// Enter, or a double click on an entry, is the Open button. Typed names: "*" or "?"
// make the text a mask; a final "/" a directory to enter; a leading "/" an absolute
// path; a name of a directory enters it; any other name that is not empty, "." or
// ".." and holds no NUL is the chosen file. Nothing typed goes further than
// selecting or entering a path: the dialog matches masks itself and never hands a
// text to a shell.
//
// The dialog never changes the program's current directory: it keeps the shown
// directory itself (CurDir), so the directory of before the run is the one after it.
//
// Texts: the fields and the list hold the program's code page (Kamenický); the
// directory and the path GetFileName gives are the file system's bytes (UTF-8).
#pragma once

#include "kit/Dialog.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Button;
class FileList;
class InputLine;
class Label;
struct FileEntry;

// Commands of the dialog's buttons.
inline constexpr uint16_t CmFileOpen = 31;
inline constexpr uint16_t CmFileSave = 33;
inline constexpr uint16_t CmChangeDrive = 35;

// String numbers of the dialog's texts.
inline constexpr uint32_t StrFilesTitle = 2000;    // "Files"
inline constexpr uint32_t StrOpenButton = 2002;    // "~O~pen"
inline constexpr uint32_t StrFilesLike = 2004;     // "~F~iles like:"
inline constexpr uint32_t StrDisksButton = 2006;   // "~D~isks..."
inline constexpr uint32_t StrSaveButton = 2010;    // "<Save>"
inline constexpr uint32_t StrInvalidName = 2018;   // "Invalid file name."
inline constexpr uint32_t StrCannotEnter = 2020;   // "Cannot enter this directory."
inline constexpr uint32_t StrDriveNotReady = 2022; // "Drive is not ready."

class FileDialog : public Dialog {
public:
    static constexpr int MaxName = 79;   // the initial name and mask are cut to it
    static constexpr int MaxField = 255; // the fields scroll through long names
    static constexpr int DirectoryColumns = 31;
    static constexpr int MaxDrives = 11; // A-K
    static constexpr int ListRows = 7;

    enum class StartFocus : uint8_t { NameField, FileList };

    // The name goes into the name field as it is; the mask is shown in small letters.
    FileDialog(const std::string& name, const std::string& mask, StartFocus focus);
    // Gives the list an empty collection first (which disposes of the entries).
    ~FileDialog() override;

    // The dialog's run: CmOK when a file was accepted, CmCancel on Esc or the close
    // icon. The current directory is the same afterwards.
    uint16_t Execute() override;
    void HandleEvent(Event& event) override;
    // The dialog, then the directory line (unless DrawMask is 0).
    void Draw() override;

    // After an accepted run: the chosen file as a full path in the file system's
    // bytes. A name without a dot in its last part gets the mask's extension when the
    // mask is "*.ext" (no wildcard in ext); a final "." is dropped instead.
    std::string GetFileName() const;
    // The mask field's text (the caller keeps it in the configuration).
    std::string MaskText() const;

    // The directory line as painted: CurDir with a final "/", shortened to its first
    // 3 characters, six dots and its last 21 when longer than 31, padded to 31.
    static std::string DirectoryLine(const std::string& directory);
    // Whether a typed name may be chosen (the dialog's rule for a name that is
    // neither a mask nor a directory).
    static bool IsValidFileName(const std::string& name);

    // Shows the directory `path` (relative to CurDir unless absolute) and lists it;
    // false, with nothing changed, when it cannot be entered.
    bool ChangeDirectory(const std::string& path);
    // Lists CurDir again: its subdirectories, then the files matching Mask.
    void FillList();
    // The entries listed now, in list order: "../" first, then the subdirectories,
    // each named with a final "/" (that is how the list shows them apart from the
    // files), then the files that match Mask, each group in byte order. Hidden
    // subdirectories are left out (they can be typed); hidden files are listed.
    const std::vector<FileEntry>& Entries() const;

    // --- fields -------------------------------------------------------------------------
    std::string LastName; // the initial name, later the entry name last copied to the name field
    std::string CurDir;   // the directory shown (file system bytes)
    std::string ShownDir; // the directory text last painted; empty forces a repaint
    std::string StartDir; // the current directory when the dialog was built
    std::string Mask;     // the mask last applied to the list
    InputLine* NameLine = nullptr;
    InputLine* MaskLine = nullptr;
    class FileList* FileList = nullptr;
    Button* OpenButton = nullptr;
    Button* DisksButton = nullptr;
    Label* MaskLabel = nullptr;
    // Where the drives come from (tests give a table of their own).
    std::string MountsFile;

protected:
    // The command of the Open button (CmFileOpen, or CmFileSave in the save dialog).
    uint16_t AcceptCommand() const;

private:
    void HandleCommand(Event& event);
    void PostAccept(Event& event);
    void FollowControls(bool doubleClickedEntry);
    void AcceptTypedName();
    bool EnterTypedDirectory(const std::string& path);
    void TakeMask(const std::string& mask);
    void ShowDirectory(); // paints the directory line when CurDir changed
    void PaintDirectoryLine();
    void FollowList();
    bool IsOnFocusedEntry(Point where) const;
    void ApplyMask();
    void ChooseDrive();
    void ShowFirstEntry();
    // Display text and file system bytes of names.
    static std::string ToDisplay(const std::string& fsName);
    std::string ListedName(const std::string& fsName);
    std::string ToFileSystem(const std::string& displayName) const;

    // List names whose file system bytes the code page cannot give back.
    std::map<std::string, std::string> rawNames_;
};

// The same dialog for saving: the Open button reads "<Save>" (the S is the hot
// letter) and sends CmFileSave.
class SaveDialog : public FileDialog {
public:
    SaveDialog(const std::string& name, const std::string& mask, StartFocus focus);
};
