// DOS services: files by handle, paths, directory search, the current directory,
// the command line, console output and program end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// Names and paths are code page 852 bytes, '\' or '/' separated, matched without
// regard to case; "C:" is the mounted drive.

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// DOS error codes as int 21h returns them.
enum : uint16_t {
    kOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kNoMoreFiles = 18,
    kInvalidDrive = 15,
    kFileExists = 80,
};

struct Result {
    uint16_t error = kOk;  // 0 on success
    uint32_t value = 0;    // handle, byte count or position
    bool ok() const { return error == kOk; }
};

Result openFile(std::string_view path, OpenMode mode);  // 3Dh
Result createFile(std::string_view path);               // 3Ch: truncates an existing file
Result createNewFile(std::string_view path);            // 5Bh: kFileExists when the name is taken
// 5Ah: a new file of a unique hidden name in `folder` ("" the current one, else ending
// in a backslash); `name` gets its DOS path. Names of this kind left by a program that no
// longer runs are removed from the drive's root when a program starts.
Result createTemporaryFile(std::string_view folder, std::string& name);
Result readFile(uint16_t handle, void* buffer, uint32_t count);  // 3Fh
// 40h: fewer bytes written than asked is a full disk; no bytes cuts the file at the
// current position.
Result writeFile(uint16_t handle, const void* buffer, uint32_t count);
// A write at the file's end as one piece, whatever another program appends at the
// same time; when not all of it fits, the file is cut back to its old end and the
// error is kAccessDenied. `value` is where the bytes went.
Result appendToFile(uint16_t handle, const void* buffer, uint32_t count);
Result seekFile(uint16_t handle, int64_t offset, int whence);  // 42h: 0 start, 1 current, 2 end
Result fileSize(uint16_t handle);
Result closeFile(uint16_t handle);                              // 3Eh
Result deleteFile(std::string_view path);                       // 41h
Result renameFile(std::string_view from, std::string_view to);  // 56h, replaces `to`
// 56h as DOS has it: kFileExists when `to` is taken, which is left as it is.
Result renameToNewName(std::string_view from, std::string_view to);

// Files are written, created, replaced, renamed and deleted only in folders of the
// drive, never through a symbolic link in the last component: such a link is refused
// (kAccessDenied, one line on standard error naming it). Reads follow links only to
// files and folders of the drive; one that leads out is "file not found".

enum : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct DirEntry {
    std::string name;  // code page 852
    uint8_t attributes = 0;
    uint32_t size = 0;
};

// Find first / find next (4Eh/4Fh) as one call: the matches of a pattern such as
// "*.PCX" (wildcards * and ?, without regard to case), in name order. Ordinary files
// always match; directories, hidden and system files only when `attributes` asks.
std::vector<DirEntry> findFiles(std::string_view pattern, uint8_t attributes);

// The current directory as "C:\FOLDER" (47h) and its change (3Bh).
std::string currentDirectory();
bool changeDirectory(std::string_view path);
bool directoryExists(std::string_view path);
bool fileExists(std::string_view path);

// A name as DOS compares names: each letter, Czech ones too, as its small letter.
std::string foldedName(std::string_view cp852);

// Host path of a DOS path, for the machine's own use; empty when the drive is not
// mounted.
std::string hostPath(std::string_view path);

// The command line: parameter 0 is the program's name.
int paramCount();
std::string paramStr(int index);

// Console output (standard output, code page 852 shown as UTF-8).
void writeConsole(std::string_view cp852);
void writeConsoleLine(std::string_view cp852);
// A line on standard error (handle 2), code page 852 shown as UTF-8.
void writeErrorLine(std::string_view cp852);

// Program end (4Ch). Exit steps run in reverse order of registration; a step may read
// and change the exit code. A run-time error is flagged so a step can tell it apart.
struct ExitState {
    int code = 0;
    bool runtimeError = false;
    bool inputEnded = false;   // the keyboard's input ended while the program waited for it
    bool interrupted = false;  // Ctrl-Break (the power button) ended it
    bool endedEarly() const { return inputEnded || interrupted; }
};
using ExitStep = std::function<void(ExitState&)>;
void addExitStep(ExitStep step);
[[noreturn]] void terminate(int code);

// A file the program has just made and removes again when it ends before its work is
// done (the input's end, Ctrl-Break), even when the process is ended at once by a
// second signal; one written into since stays. Up to four files; `keepFile` ends the
// promise once the work is done.
void takeBackFileAtEarlyEnd(std::string_view path);
void keepFile(std::string_view path);

// The file library's fatal input/output error: restores text mode, reports
// "Runtime error 100: disk read error (NAME)" on standard error and ends the program
// with the code (100 read, 101 write) through the exit steps.
[[noreturn]] void fatalIoError(int code, std::string_view dosName);

}  // namespace pc::dos
