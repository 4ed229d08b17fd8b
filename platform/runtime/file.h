// The program's file library: binary and text files over the DOS services, with
// the run time's rules: a file that does not open reports false; a read or write
// error on an open file is fatal (100 read, 101 write).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace pc {

class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file (reading and writing by default, as the run time does).
    bool reset(std::string_view name, dos::OpenMode mode = dos::OpenMode::ReadWrite);
    // Creates the file, truncating an existing one.
    bool rewrite(std::string_view name);
    // Creates a file that does not exist yet; false when the name is taken or the file
    // cannot be made.
    bool createNew(std::string_view name);
    bool isOpen() const { return handle_ >= 0; }
    const std::string& name() const { return name_; }

    // Reads exactly `count` bytes; fewer is the fatal read error.
    void read(void* buffer, uint32_t count);
    // Reads up to `count` bytes and returns how many were read.
    uint32_t readSome(void* buffer, uint32_t count);
    // Writes exactly `count` bytes; fewer is the fatal write error.
    void write(const void* buffer, uint32_t count);
    // Writes up to `count` bytes and returns how many were written (none on an error).
    uint32_t writeSome(const void* buffer, uint32_t count);
    // The same for a record that must be whole: when not all of it can be written
    // (a full disk), the file is cut back to where the record began first.
    void writeWhole(const void* buffer, uint32_t count);
    // Appends a record whole at the end of the file, as one piece even when another
    // program appends at the same time; returns where it went. When it does not fit,
    // the file keeps its old end and this is the fatal write error.
    uint32_t appendWhole(const void* buffer, uint32_t count);
    // Cuts the file at the current position; false when that failed.
    bool truncate();
    void seek(uint32_t position);
    uint32_t position();
    uint32_t size();
    void close();

private:
    friend class FileSave;
    // The handle of a file just opened or made, as this file's.
    bool take(const dos::Result& opened, std::string_view name);
    int handle_ = -1;
    std::string name_;
};

// Saves a whole file. Where its folder takes new files the bytes go to a new file of
// a unique name beside it, which replaces the old one at once when complete; where
// only the file itself is writable it is rewritten in place, its old bytes put back if
// the new ones do not fit or the save is given up. A failed write leaves the old file
// whole, removes the new one and ends with the fatal write error naming the file.
class FileSave {
public:
    FileSave() = default;
    ~FileSave();  // a save not committed is given up
    FileSave(const FileSave&) = delete;
    FileSave& operator=(const FileSave&) = delete;

    // False when the file cannot be written either way (an existing read-only file,
    // a folder that takes no new file and holds no writable one, a link in its place).
    bool begin(std::string_view name);
    // For a file that replaces none: the bytes go to a unique name in `folder` ("" the
    // current one, else ending in a backslash); false when no file can be made there.
    bool beginNew(std::string_view folder);
    void write(const void* buffer, uint32_t count);
    // As write, but a write that fails gives the save up (nothing of it is left) and
    // returns false instead of ending the program.
    bool tryWrite(const void* buffer, uint32_t count);
    // Puts the new file in place; false (the old file whole) when that fails.
    bool commit();
    // Puts the new file under the first of the names `nameOf(0)`, `nameOf(1)`, ...
    // below `count` that no file has, never replacing one; its index, or none (the
    // new file removed).
    std::optional<uint32_t> commitAsNew(const std::function<std::string(uint32_t)>& nameOf, uint32_t count);

private:
    [[noreturn]] void fail();
    void giveUp();
    File file_;
    std::string name_;
    std::string temporary_;     // empty: in place
    std::vector<uint8_t> old_;  // in place: the bytes to put back
};

// Reads a whole file; false when it does not open.
bool readWholeFile(std::string_view name, std::vector<uint8_t>& out);

// Text files: lines end with CR LF, a Ctrl-Z ends the file, a line is read up to 255
// characters (the rest of a longer line is dropped).
class TextFile {
public:
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool reset(std::string_view name);    // for reading
    bool rewrite(std::string_view name);  // for writing, truncating
    bool append(std::string_view name);   // for writing at the end (created if missing)
    // For writing a new version of `name` that replaces the old one whole at commit;
    // closed without a commit, the old file stays as it was.
    bool beginSave(std::string_view name);
    bool commit();
    bool isOpen() const { return file_.isOpen() || save_; }

    bool eof();
    // Next line without its end; false at the end of the file.
    bool readLine(std::string& line);
    void write(std::string_view text);
    void writeLine(std::string_view text);
    // Writes what was given since the last flush, whole or not at all.
    void flush();
    void close();

private:
    bool fill();
    File file_;
    std::unique_ptr<FileSave> save_;
    bool writing_ = false;
    bool ended_ = false;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t len_ = 0;
};

}  // namespace pc
