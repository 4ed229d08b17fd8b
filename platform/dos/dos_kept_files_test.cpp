/*
 * Checks that a file read, closed and opened again through the DOS calls follows its host path as
 * it is at that moment: its contents, its kind and its permissions. The tests read a file once so
 * that the DOS layer has a descriptor to keep, change the file from outside or through DOS calls,
 * then read again or count the deleted files this process still holds. Each test, or each pass of
 * a loop over cases, has its own TestMachine, so nothing kept in one case reaches the next. The
 * last test covers positions, seeks and writes of separate handles on one file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/dos/dos.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;
using pc::testing::writeHost;
namespace fs = std::filesystem;

namespace {

// Opens `name` for reading and reads it whole; the error when it does not open.
std::string readAll(const char* name, uint16_t* error = nullptr) {
    auto r = pc::dos::openFile(name, pc::dos::OpenMode::Read);
    // Stored before the early return, so a caller gets the error of a failed open as well.
    if (error) *error = r.error;
    if (!r.ok()) return "(not opened)";
    // One read of at most 64 bytes is enough for the short contents compared here; the 1000-byte
    // A.BIN is read only for its open and close.
    char buffer[64];
    auto n = pc::dos::readFile(uint16_t(r.value), buffer, sizeof buffer);
    pc::dos::closeFile(uint16_t(r.value));
    return std::string(buffer, n.value);
}

// Host files whose descriptors this process holds although they were deleted.
int deletedFilesHeld() {
    // Each entry of /proc/self/fd is a link to what the descriptor has open, and Linux ends the
    // link's text with "(deleted)" once the file's name is gone.
    int held = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        // With an error code, an entry that is gone before it is read gives an empty target, which
        // is not counted, instead of an exception.
        std::error_code ec;
        std::string target = fs::read_symlink(e.path(), ec).string();
        if (target.find("(deleted)") != std::string::npos) ++held;
    }
    return held;
}

}  // namespace

// A file closed after reading and opened again reads what its path names now,
// whatever happened to it in between.
TEST(KeptFiles, ReopenReadsWhatThePathNamesNow) {
    struct Case {
        const char* what;
        std::function<void(TestMachine&)> change;
        std::string expected;
        uint16_t error;
    };
    const Case cases[] = {
        {"nothing", [](TestMachine&) {}, "old", pc::dos::kOk},
        {"rewritten in place", [](TestMachine& t) { writeHost(t.host("texty.def"), "new bytes"); }, "new bytes",
         pc::dos::kOk},
        {"replaced by a rename",
         [](TestMachine& t) {
             // The rename puts another file under the name; a descriptor kept from the first would
             // still read "old".
             writeHost(t.host("other"), "renamed");
             fs::rename(t.host("other"), t.host("texty.def"));
         },
         "renamed", pc::dos::kOk},
        {"deleted", [](TestMachine& t) { fs::remove(t.host("texty.def")); }, "(not opened)", pc::dos::kFileNotFound},
        {"replaced by a folder",
         [](TestMachine& t) {
             // A folder under the name counts as access denied, not as a missing file.
             fs::remove(t.host("texty.def"));
             fs::create_directory(t.host("texty.def"));
         },
         "(not opened)", pc::dos::kAccessDenied},
        {"deleted and written again",
         [](TestMachine& t) {
             fs::remove(t.host("texty.def"));
             writeHost(t.host("texty.def"), "again");
         },
         "again", pc::dos::kOk},
    };
    for (const Case& c : cases) {
        TestMachine t;
        writeHost(t.host("texty.def"), "old");
        // Two spellings of one host file: the first is found by the case-free walk, the second as
        // written. Both lead to the same host path, so the second open can already use a kept
        // descriptor.
        ASSERT_EQ(readAll("TEXTY.DEF"), "old") << c.what;
        ASSERT_EQ(readAll("texty.def"), "old") << c.what;
        c.change(t);
        uint16_t error = 0;
        EXPECT_EQ(readAll("texty.def", &error), c.expected) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(KeptFiles, AFileMadeUnreadableNoLongerOpens) {
    TestMachine t;
    fs::create_directory(t.host("mine"));
    // Open to everyone, so that the body below can create its file here without root's rights.
    fs::permissions(t.host("mine"), fs::perms::all);
    // Root may read a file whatever its mode says, so the body has to run without that privilege;
    // the last function reports whether a check in it failed.
    EXPECT_TRUE(pc::testing::asUnprivileged(
        t.folder(),
        [&] {
            auto r = pc::dos::createFile("MINE\\A.TXT");
            ASSERT_TRUE(r.ok());
            pc::dos::writeFile(uint16_t(r.value), "abc", 3);
            pc::dos::closeFile(uint16_t(r.value));
            EXPECT_EQ(readAll("MINE\\A.TXT"), "abc");
            // The host checks the mode only at open, so a descriptor opened earlier would still
            // read "abc". The refusal below shows that the new mode counts.
            ASSERT_EQ(::chmod(t.host("mine/A.TXT").c_str(), 0), 0);
            uint16_t error = 0;
            readAll("MINE\\A.TXT", &error);
            EXPECT_EQ(error, pc::dos::kAccessDenied);
        },
        [] { return ::testing::Test::HasFailure(); }));
}

// What the program deletes, renames or creates anew is not held on the host: a
// deleted file's room is free at once.
TEST(KeptFiles, DeletingRenamingOrCreatingLetsTheOldFileGo) {
    const std::function<void()> changes[] = {
        [] { EXPECT_TRUE(pc::dos::deleteFile("A.BIN").ok()); },
        [] {
            // B.BIN is renamed onto the existing A.BIN, so the old A.BIN loses its name without a
            // delete call.
            writeHost(pc::dos::hostPath("B.BIN"), "b");
            EXPECT_TRUE(pc::dos::renameFile("B.BIN", "A.BIN").ok());
        },
        [] {
            auto r = pc::dos::createFile("A.BIN");
            ASSERT_TRUE(r.ok());
            pc::dos::closeFile(uint16_t(r.value));
            EXPECT_TRUE(pc::dos::deleteFile("A.BIN").ok());
        },
    };
    for (const auto& change : changes) {
        TestMachine t;
        writeHost(t.host("A.BIN"), std::string(1000, 'a'));
        readAll("A.BIN");
        // Compared with a count taken beforehand, not with zero, since the process may hold
        // deleted files for other reasons.
        const int before = deletedFilesHeld();
        change();
        EXPECT_EQ(deletedFilesHeld(), before);
    }
}

TEST(DosFiles, EachHandleHasItsOwnPosition) {
    TestMachine t;
    writeHost(t.host("d.bin"), "0123456789");
    auto a = pc::dos::openFile("d.bin", pc::dos::OpenMode::Read);
    auto b = pc::dos::openFile("d.bin", pc::dos::OpenMode::Read);
    ASSERT_TRUE(a.ok() && b.ok());
    const auto ha = uint16_t(a.value), hb = uint16_t(b.value);
    char x[4] = {}, y[4] = {};
    // The last argument is the origin: 0 the start, 1 the current position, 2 the end.
    EXPECT_EQ(pc::dos::seekFile(ha, 6, 0).value, 6u);
    EXPECT_EQ(pc::dos::readFile(ha, x, 3).value, 3u);
    EXPECT_EQ(pc::dos::readFile(hb, y, 3).value, 3u);
    EXPECT_EQ(std::string(x, 3), "678");
    EXPECT_EQ(std::string(y, 3), "012");
    // Before the start is refused and the position stays; past the end reads nothing.
    EXPECT_EQ(pc::dos::seekFile(ha, -20, 1).error, pc::dos::kAccessDenied);
    // A move by 0 reports the position: 6 plus the 3 bytes read is 9, unchanged by the refused
    // seek.
    EXPECT_EQ(pc::dos::seekFile(ha, 0, 1).value, 9u);
    EXPECT_EQ(pc::dos::seekFile(ha, -2, 2).value, 8u);
    // The file has 10 bytes, so 5 past its end is 15; the seek is accepted and only the read finds
    // nothing.
    EXPECT_EQ(pc::dos::seekFile(hb, 5, 2).value, 15u);
    EXPECT_EQ(pc::dos::readFile(hb, y, 3).value, 0u);
    pc::dos::closeFile(ha);
    pc::dos::closeFile(hb);

    // A write past the end fills the gap with zeros; a write of nothing cuts the file.
    auto w = pc::dos::openFile("d.bin", pc::dos::OpenMode::ReadWrite);
    ASSERT_TRUE(w.ok());
    const auto hw = uint16_t(w.value);
    pc::dos::seekFile(hw, 12, 0);
    EXPECT_EQ(pc::dos::writeFile(hw, "AB", 2).value, 2u);
    // Bytes 10 and 11 are the gap, so the file is 14 bytes long. The length is given because a
    // plain literal would end at the first zero. The handle is still open, so the write must have
    // reached the host already.
    EXPECT_EQ(pc::testing::readHost(t.host("d.bin")), std::string("0123456789\0\0AB", 14));
    pc::dos::seekFile(hw, 4, 0);
    EXPECT_TRUE(pc::dos::writeFile(hw, "", 0).ok());
    pc::dos::closeFile(hw);
    EXPECT_EQ(pc::testing::readHost(t.host("d.bin")), "0123");
}
