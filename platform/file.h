// The program's file library: binary and text files over the DOS services, with
// the run time's rules: a file that does not open reports false; a read or write
// error on an open file is fatal (100 read, 101 write).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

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
    bool isOpen() const { return handle_ >= 0; }
    const std::string& name() const { return name_; }

    // Reads exactly `count` bytes; fewer is the fatal read error.
    void read(void* buffer, uint32_t count);
    // Reads up to `count` bytes and returns how many were read.
    uint32_t readSome(void* buffer, uint32_t count);
    // Writes exactly `count` bytes; fewer is the fatal write error.
    void write(const void* buffer, uint32_t count);
    void seek(uint32_t position);
    uint32_t position();
    uint32_t size();
    void close();

private:
    int handle_ = -1;
    std::string name_;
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
    bool isOpen() const { return file_.isOpen(); }

    bool eof();
    // Next line without its end; false at the end of the file.
    bool readLine(std::string& line);
    void write(std::string_view text);
    void writeLine(std::string_view text);
    void close();

private:
    bool fill();
    void flush();
    File file_;
    bool writing_ = false;
    bool ended_ = false;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t len_ = 0;
};

}  // namespace pc
