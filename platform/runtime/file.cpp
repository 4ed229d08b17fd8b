/*
 * Wraps DOS file handles in three layers. File owns one handle and turns failed transfers into the
 * fatal error, except in the calls that return a count or a flag. FileSave writes through a File
 * either to a temporary file, renamed at commit, or over the old file with its bytes kept in
 * memory; an empty temporary_ marks the second way. TextFile buffers text over a File or a
 * FileSave, so written text reaches the disk at a flush, and a save must be committed before it is
 * closed.
 */
#include "platform/runtime/file.h"

#include <unistd.h>

#include <cstring>

#include "platform/machine/machine.h"

namespace pc {

File::~File() { close(); }

bool File::reset(std::string_view name, dos::OpenMode mode) {
    close();
    return take(dos::openFile(name, mode), name);
}

bool File::rewrite(std::string_view name) {
    close();
    return take(dos::createFile(name), name);
}

bool File::createNew(std::string_view name) {
    close();
    return take(dos::createNewFile(name), name);
}

// Callers close the old handle first, since handle_ is overwritten here. A failed open leaves
// handle_ at -1.
bool File::take(const dos::Result& opened, std::string_view name) {
    if (!opened.ok()) return false;
    handle_ = int(opened.value);
    name_ = std::string(name);
    return true;
}

void File::read(void* buffer, uint32_t count) {
    auto r = dos::readFile(uint16_t(handle_), buffer, count);
    if (!r.ok() || r.value != count) dos::fatalIoError(100, name_);
}

uint32_t File::readSome(void* buffer, uint32_t count) {
    auto r = dos::readFile(uint16_t(handle_), buffer, count);
    if (!r.ok()) dos::fatalIoError(100, name_);
    return r.value;
}

void File::write(const void* buffer, uint32_t count) {
    auto r = dos::writeFile(uint16_t(handle_), buffer, count);
    if (!r.ok() || r.value != count) dos::fatalIoError(101, name_);
}

uint32_t File::writeSome(const void* buffer, uint32_t count) {
    auto r = dos::writeFile(uint16_t(handle_), buffer, count);
    return r.ok() ? r.value : 0;
}

void File::writeWhole(const void* buffer, uint32_t count) {
    // The start is noted before writing, because a short write moves the position. If 80 of 120
    // bytes fit at 240, the file is cut back to 240. The fatal error comes last, as it does not
    // return.
    uint32_t start = position();
    auto r = dos::writeFile(uint16_t(handle_), buffer, count);
    if (r.ok() && r.value == count) return;
    dos::seekFile(uint16_t(handle_), start, 0);
    truncate();
    dos::fatalIoError(101, name_);
}

uint32_t File::appendWhole(const void* buffer, uint32_t count) {
    auto r = dos::appendToFile(uint16_t(handle_), buffer, count);
    if (!r.ok()) dos::fatalIoError(101, name_);
    // The value is the place of the record, not a byte count, so it is not compared with `count`.
    return r.value;
}

// A DOS write of zero bytes sets the file's end at the current position.
bool File::truncate() { return dos::writeFile(uint16_t(handle_), nullptr, 0).ok(); }

void File::seek(uint32_t position) {
    auto r = dos::seekFile(uint16_t(handle_), position, 0);
    if (!r.ok()) dos::fatalIoError(100, name_);
}

uint32_t File::position() {
    // Moving by 0 from the current position (origin 1) changes nothing and reports where the file
    // stands.
    auto r = dos::seekFile(uint16_t(handle_), 0, 1);
    if (!r.ok()) dos::fatalIoError(100, name_);
    return r.value;
}

uint32_t File::size() {
    auto r = dos::fileSize(uint16_t(handle_));
    if (!r.ok()) dos::fatalIoError(100, name_);
    return r.value;
}

void File::close() {
    if (handle_ >= 0) dos::closeFile(uint16_t(handle_));
    // Makes a second close, such as the destructor's, do nothing.
    handle_ = -1;
}

namespace {

// The folder part of a DOS path, with its separator ("" for a bare name).
std::string_view folderOf(std::string_view name) {
    // The colon counts as a separator, so "C:A.DAT" gives "C:" and "C:obrazky/third.obr" gives
    // "C:obrazky/".
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut + 1);
}

// Whether the folder that holds a DOS path takes new files: the folder alone is
// looked up, not the name in it.
bool folderTakesNewFiles(std::string_view name) {
    std::string folder = dos::hostPath(folderOf(name));
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

FileSave::~FileSave() { giveUp(); }

void FileSave::giveUp() {
    // After a commit or an earlier failure the file is closed, so the destructor's call ends here.
    if (!file_.isOpen()) return;
    if (temporary_.empty()) {
        // In place: the old bytes back over what was written, and the old length.
        file_.seek(0);
        // writeSome returns a count instead of raising the fatal error, so the cut and the close
        // still follow. With 100 old bytes and 150 written, the position ends at 100 and truncate
        // drops the other 50.
        file_.writeSome(old_.data(), uint32_t(old_.size()));
        file_.truncate();
        file_.close();
        return;
    }
    file_.close();
    dos::deleteFile(temporary_);
}

bool FileSave::begin(std::string_view name) {
    name_ = std::string(name);
    old_.clear();
    // What stands in the file's place and cannot be written (a read-only file, a
    // folder, a link) stays as it is.
    auto probe = dos::openFile(name, dos::OpenMode::Write);
    // The probe changes nothing; a missing file is no obstacle, while another error refuses the
    // save before anything is made.
    if (probe.ok()) dos::closeFile(uint16_t(probe.value));
    else if (probe.error != dos::kFileNotFound) return false;
    const bool exists = probe.ok();
    if (folderTakesNewFiles(name)) return beginNew(folderOf(name));
    temporary_.clear();
    if (!exists || !file_.reset(name, dos::OpenMode::ReadWrite)) return false;
    // The old bytes must be in memory before the first write goes over them. Reading leaves the
    // position at the end, hence the seek back to 0.
    old_.resize(file_.size());
    if (!old_.empty()) file_.read(old_.data(), uint32_t(old_.size()));
    file_.seek(0);
    return true;
}

bool FileSave::beginNew(std::string_view folder) {
    std::string temporary;
    auto r = dos::createTemporaryFile(folder, temporary);
    if (!r.ok()) return false;
    temporary_ = std::move(temporary);
    file_.close();
    return file_.take(r, temporary_);  // made for reading and writing: kept open
}

void FileSave::fail() {
    // Undoing comes first, because fatalIoError does not return. The name is empty when beginNew
    // was called without begin, so the temporary name is reported then.
    giveUp();
    dos::fatalIoError(101, name_.empty() ? temporary_ : name_);
}

void FileSave::write(const void* buffer, uint32_t count) {
    if (!tryWrite(buffer, count)) fail();
}

bool FileSave::tryWrite(const void* buffer, uint32_t count) {
    // Must not reach DOS: a write of zero bytes would cut the file.
    if (count == 0) return true;
    // A short count is a failure too. Afterwards the file is closed, and a later commit returns
    // false.
    if (file_.writeSome(buffer, count) == count) return true;
    giveUp();
    return false;
}

bool FileSave::commit() {
    if (!file_.isOpen()) return false;
    if (temporary_.empty()) {
        // With 80 new bytes over 100 old ones the position is 80, and the cut there removes the
        // last 20.
        if (!file_.truncate()) fail();  // what is left of a longer old file goes
        file_.close();
        return true;
    }
    file_.close();
    if (!dos::renameFile(temporary_, name_).ok()) {
        // The file is closed already, so giveUp would skip the temporary file; it is deleted here.
        dos::deleteFile(temporary_);
        return false;
    }
    return true;
}

std::optional<uint32_t> FileSave::commitAsNew(const std::function<std::string(uint32_t)>& nameOf, uint32_t count) {
    if (!file_.isOpen() || temporary_.empty()) return std::nullopt;
    file_.close();
    for (uint32_t i = 0; i < count; ++i) {
        auto r = dos::renameToNewName(temporary_, nameOf(i));
        if (r.ok()) return i;
        // A taken name moves on to the next index; another error would not be cured by a new name.
        // If nameOf(0) exists and nameOf(1) is free, the result is 1.
        if (r.error != dos::kFileExists) break;
    }
    dos::deleteFile(temporary_);
    return std::nullopt;
}

bool readWholeFile(std::string_view name, std::vector<uint8_t>& out) {
    File f;
    if (!f.reset(name, dos::OpenMode::Read)) return false;
    out.resize(f.size());
    if (!out.empty()) f.read(out.data(), uint32_t(out.size()));
    f.close();
    return true;
}

namespace {
constexpr size_t kTextBuffer = 4096;
}

TextFile::~TextFile() {
    // A destructor must not throw: when the program ends while the last write fails,
    // the report is out already and the end under way goes on.
    try {
        close();
    } catch (const ProgramExit&) {
    }
}

bool TextFile::reset(std::string_view name) {
    close();
    if (!file_.reset(name, dos::OpenMode::Read)) return false;
    writing_ = false;
    ended_ = false;
    buffer_.assign(kTextBuffer, 0);
    // An empty buffer makes the first eof or readLine call fill.
    pos_ = len_ = 0;
    return true;
}

bool TextFile::rewrite(std::string_view name) {
    close();
    if (!file_.rewrite(name)) return false;
    writing_ = true;
    buffer_.clear();
    return true;
}

bool TextFile::beginSave(std::string_view name) {
    close();
    auto save = std::make_unique<FileSave>();
    if (!save->begin(name)) return false;
    // Kept once begin has succeeded, so after a failure isOpen stays false.
    save_ = std::move(save);
    writing_ = true;
    buffer_.clear();
    return true;
}

bool TextFile::commit() {
    if (!save_) return false;
    // Buffered text must reach the save before it is put in place.
    flush();
    bool done = save_->commit();
    save_.reset();
    writing_ = false;
    return done;
}

bool TextFile::append(std::string_view name) {
    close();
    if (file_.reset(name, dos::OpenMode::ReadWrite)) {
        // A Ctrl-Z at the end is overwritten, as the run time does.
        uint32_t size = file_.size();
        if (size > 0) {
            uint8_t last = 0;
            file_.seek(size - 1);
            file_.read(&last, 1);
            // In a 10-byte file ending in Ctrl-Z writing starts at 9, otherwise at 10.
            file_.seek(last == 0x1A ? size - 1 : size);
        }
    } else if (!file_.rewrite(name)) {
        return false;
    }
    writing_ = true;
    buffer_.clear();
    return true;
}

// Overwrites the buffer, so it is called when pos_ has reached len_. ended_ stays set until the
// next reset, and no further reads are tried.
bool TextFile::fill() {
    if (ended_) return false;
    pos_ = 0;
    len_ = file_.readSome(buffer_.data(), uint32_t(buffer_.size()));
    if (len_ == 0) ended_ = true;
    return len_ > 0;
}

bool TextFile::eof() {
    if (writing_ || !file_.isOpen()) return true;
    if (pos_ >= len_ && !fill()) return true;
    // The Ctrl-Z is not consumed, so later calls stop at it again.
    return buffer_[pos_] == 0x1A;
}

bool TextFile::readLine(std::string& line) {
    line.clear();
    if (eof()) return false;
    for (;;) {
        // A last line without a line end still counts: eof has already shown that there was
        // something to read.
        if (pos_ >= len_ && !fill()) return true;
        uint8_t c = buffer_[pos_];
        if (c == 0x1A) return true;
        ++pos_;
        if (c == '\n') return true;
        if (c == '\r') {
            // The CR may be the last byte of the buffer, with its LF in the next block; without
            // this fill that LF would read as an extra empty line.
            if (pos_ >= len_) fill();
            if (pos_ < len_ && buffer_[pos_] == '\n') ++pos_;
            return true;
        }
        if (line.size() < 255) line += char(c);
    }
}

void TextFile::write(std::string_view text) {
    buffer_.insert(buffer_.end(), text.begin(), text.end());
    if (buffer_.size() >= kTextBuffer) flush();
}

void TextFile::writeLine(std::string_view text) {
    write(text);
    write("\r\n");
}

void TextFile::flush() {
    if (!writing_ || buffer_.empty()) return;
    std::vector<uint8_t> pending;
    // Emptied before writing: if the write ends the program, the destructor's close flushes again
    // and must not retry these bytes.
    pending.swap(buffer_);
    if (save_) save_->write(pending.data(), uint32_t(pending.size()));
    else file_.writeWhole(pending.data(), uint32_t(pending.size()));
}

void TextFile::close() {
    if (save_) {
        // Given up: the old file stays.
        save_.reset();
        buffer_.clear();
        writing_ = false;
        return;
    }
    if (!file_.isOpen()) return;
    // Flushing needs the handle still open and writing_ still set.
    if (writing_) flush();
    file_.close();
    writing_ = false;
}

}  // namespace pc
