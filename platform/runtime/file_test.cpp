// The file library under faults: writes cut short by a full drive C:, records that
// must be whole, saves that replace a file or rewrite it in place, and host files
// that are no ordinary files.
#include "platform/runtime/file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/test_machine.h"

using pc::testing::readHost;
using pc::testing::TestMachine;
using pc::testing::writeHost;

namespace {

pc::MachineConfig withRoom(uint64_t bytes) {
    pc::MachineConfig c;
    c.diskFreeBytes = bytes;
    return c;
}

// The exit code a call ends the program with; -1 when it returns.
template <typename Call>
int exitCodeOf(Call call) {
    try {
        call();
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

bool failed() { return ::testing::Test::HasFailure(); }

// The temporary files of saves in a host folder.
int temporariesIn(const std::string& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(".korvanda-", 0) == 0) ++n;
    return n;
}

}  // namespace

// The limit counts what files grow by; what a cut or a deleted file gives back is
// room again.
TEST(DriveRoom, WritesBeyondTheLimitAreCutShort) {
    TestMachine t(withRoom(100));
    auto h = pc::dos::createFile("A.DAT");
    ASSERT_TRUE(h.ok());
    std::string bytes(150, 'x');
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), bytes.data(), 60).value, 60u);
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), bytes.data(), 60).value, 40u);  // the disk is full
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), bytes.data(), 1).value, 0u);
    pc::dos::seekFile(uint16_t(h.value), 0, 0);
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), bytes.data(), 100).value, 100u);  // over its own bytes
    pc::dos::seekFile(uint16_t(h.value), 50, 0);
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), nullptr, 0).value, 0u);  // cut at 50
    pc::dos::seekFile(uint16_t(h.value), 50, 0);
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), bytes.data(), 150).value, 50u);
    pc::dos::closeFile(uint16_t(h.value));
    EXPECT_EQ(std::filesystem::file_size(t.host("A.DAT")), 100u);
    EXPECT_TRUE(pc::dos::deleteFile("A.DAT").ok());
    h = pc::dos::createFile("B.DAT");
    EXPECT_EQ(pc::dos::writeFile(uint16_t(h.value), bytes.data(), 150).value, 100u);
    pc::dos::closeFile(uint16_t(h.value));
}

// A record that does not fit is not left in part: the file is cut back to where it
// began, then the fatal write error.
TEST(DriveRoom, ARecordIsWrittenWholeOrNotAtAll) {
    TestMachine t(withRoom(200));
    writeHost(t.host("texty.def"), std::string(240, 'T'));
    pc::File f;
    ASSERT_TRUE(f.reset("texty.def"));
    f.seek(f.size());
    std::string record(120, 'r');
    f.writeWhole(record.data(), 120);
    EXPECT_EQ(exitCodeOf([&] { f.writeWhole(record.data(), 120); }), 101);
    f.close();
    EXPECT_EQ(readHost(t.host("texty.def")), std::string(240, 'T') + record);
}

// Text files put out what was written since the last flush whole or not at all, and
// their end never throws.
TEST(DriveRoom, ATextFileFlushIsWholeOrNothing) {
    TestMachine t(withRoom(10));
    {
        pc::TextFile f;
        ASSERT_TRUE(f.rewrite("S.SSV"));
        f.writeLine("ABC");
        f.flush();
        f.writeLine("TOO LONG A LINE");
        EXPECT_EQ(exitCodeOf([&] { f.flush(); }), 101);
        f.writeLine("AGAIN TOO LONG");
    }  // the end of the file cannot write the rest either, and does not throw
    EXPECT_EQ(readHost(t.host("S.SSV")), "ABC\r\n");
}

// Where the folder takes new files a save goes to a temporary file of its own and
// replaces the file when whole; when it does not fit, the old file stays and the new
// copy goes.
TEST(FileSaves, ReplaceTheFileWhenWhole) {
    TestMachine t(withRoom(150));
    writeHost(t.host("korvanda.cfg"), std::string(100, 'o'));
    {
        pc::FileSave s;
        ASSERT_TRUE(s.begin("korvanda.cfg"));
        std::string bytes(120, 'n');
        s.write(bytes.data(), 120);
        EXPECT_EQ(temporariesIn(t.folder()), 1);
        EXPECT_TRUE(s.commit());
    }
    EXPECT_EQ(readHost(t.host("korvanda.cfg")), std::string(120, 'n'));
    EXPECT_EQ(temporariesIn(t.folder()), 0);
    {
        pc::FileSave s;
        ASSERT_TRUE(s.begin("korvanda.cfg"));
        std::string bytes(200, 'm');  // room for 150 only
        EXPECT_EQ(exitCodeOf([&] { s.write(bytes.data(), 200); }), 101);
    }
    EXPECT_EQ(readHost(t.host("korvanda.cfg")), std::string(120, 'n'));
    EXPECT_EQ(temporariesIn(t.folder()), 0);
}

// The folder is found as DOS finds it (any letter case, the drive's or the current
// folder's form): the save goes through a temporary file beside the file there.
TEST(FileSaves, InAFolderNamedInAnyCase) {
    TestMachine t;
    std::filesystem::create_directories(t.host("Obrazky"));
    writeHost(t.host("Obrazky/OLD.OBR"), "old");
    for (const char* name : {"OBRAZKY\\NEW.OBR", "c:\\obrazky\\OLD.OBR", "C:obrazky/third.obr"}) {
        pc::FileSave s;
        ASSERT_TRUE(s.begin(name)) << name;
        s.write("new", 3);
        EXPECT_EQ(temporariesIn(t.host("Obrazky")), 1) << name;
        EXPECT_TRUE(s.commit()) << name;
    }
    EXPECT_EQ(readHost(t.host("Obrazky/NEW.OBR")), "new");
    EXPECT_EQ(readHost(t.host("Obrazky/OLD.OBR")), "new");
    EXPECT_EQ(readHost(t.host("Obrazky/third.obr")), "new");
    EXPECT_EQ(temporariesIn(t.host("Obrazky")), 0);
}

// Where only the file is writable it is rewritten in place; a new version that does
// not fit leaves the old bytes and length as they were.
TEST(FileSaves, RewriteInPlaceWhereOnlyTheFileIsWritable) {
    TestMachine t(withRoom(50));
    writeHost(t.host("korvanda.cfg"), std::string(100, 'o'));
    ::chmod(t.host("korvanda.cfg").c_str(), 0666);
    EXPECT_TRUE(pc::testing::asUnprivileged(
        t.folder(),
        [&] {
            ::chmod(t.folder().c_str(), 0555);  // as the owner, where the test is not root
            {
                pc::FileSave s;
                ASSERT_TRUE(s.begin("korvanda.cfg"));
                std::string bytes(80, 'n');
                s.write(bytes.data(), 80);
                EXPECT_TRUE(s.commit());
            }
            EXPECT_EQ(readHost(t.host("korvanda.cfg")), std::string(80, 'n'));
            EXPECT_EQ(temporariesIn(t.folder()), 0);
            {
                pc::FileSave s;
                ASSERT_TRUE(s.begin("korvanda.cfg"));
                std::string bytes(200, 'm');  // more than its own 80 bytes and the room
                EXPECT_EQ(exitCodeOf([&] { s.write(bytes.data(), 200); }), 101);
            }
            EXPECT_EQ(readHost(t.host("korvanda.cfg")), std::string(80, 'n'));
            {
                pc::FileSave s;  // no file to rewrite and no room for a new one
                EXPECT_FALSE(s.begin("new.cfg"));
            }
        },
        failed));
    ::chmod(t.folder().c_str(), 0755);
}

// Only ordinary files open: a pipe (which would block), a device or a socket is "file
// not found", a folder "access denied".
TEST(DosFiles, OnlyOrdinaryFilesOpen) {
    TestMachine t;
    ASSERT_EQ(::mkfifo(t.host("texty.def").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", t.host("zero.obr"));
    std::filesystem::create_directory(t.host("GRAFIKA"));
    for (const char* name : {"texty.def", "zero.obr"}) {
        for (auto mode : {pc::dos::OpenMode::Read, pc::dos::OpenMode::Write, pc::dos::OpenMode::ReadWrite})
            EXPECT_EQ(pc::dos::openFile(name, mode).error, pc::dos::kFileNotFound) << name;
        EXPECT_EQ(pc::dos::createFile(name).error, pc::dos::kFileNotFound) << name;
        EXPECT_FALSE(pc::dos::fileExists(name)) << name;
    }
    EXPECT_EQ(pc::dos::openFile("GRAFIKA", pc::dos::OpenMode::Read).error, pc::dos::kAccessDenied);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(pc::readWholeFile("texty.def", bytes));
}
