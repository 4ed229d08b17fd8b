/*
 * Runs the DOS calls for paths, searches, renames and reads, and the text and binary file classes,
 * against real files in the host folder that serves as drive C:. The tests write host files
 * directly, often in mixed case, reach them through DOS spellings, and compare what the program
 * gets with what lies on the host. Each test makes its own machine first, and the current
 * directory starts at the root. The last test runs the exit steps directly, so their order and
 * shared state can be checked without ending the process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/runtime/file.h"
#include "platform/test_machine.h"

using pc::testing::readHost;
using pc::testing::TestMachine;
using pc::testing::writeHost;
namespace fs = std::filesystem;

TEST(DosPaths, ResolveWithoutRegardToCase) {
    TestMachine t;
    writeHost(t.host("GRAFIKA/Pozadi.OBR"), "abc");
    struct Case {
        const char* dos;
        bool opens;
    };
    // The form c:grafika has no backslash after the colon, so it starts from the current
    // directory, here the root. A drive other than C: does not resolve. Leading ..\.. steps stop
    // at the root, which leaves GRAFIKA\POZADI.OBR. A name one letter short must not match.
    for (Case c :
         {Case{"GRAFIKA\\POZADI.OBR", true}, Case{"grafika/pozadi.obr", true}, Case{"C:\\Grafika\\Pozadi.obr", true},
          Case{"c:grafika\\pozadi.obr", true}, Case{"D:\\GRAFIKA\\POZADI.OBR", false},
          Case{"GRAFIKA\\POZADI.OB", false}, Case{"..\\..\\GRAFIKA\\POZADI.OBR", true}}) {
        auto r = pc::dos::openFile(c.dos, pc::dos::OpenMode::Read);
        EXPECT_EQ(r.ok(), c.opens) << c.dos;
        if (r.ok()) pc::dos::closeFile(uint16_t(r.value));
    }
}

// A path that exists as written is taken whole; otherwise each component is matched
// without regard to case, and what does not exist keeps the name as written.
TEST(DosPaths, HostNamesOfEachForm) {
    TestMachine t;
    writeHost(t.host("GRAFIKA/logo.obr"), "a");
    writeHost(t.host("GRAFIKA/Menu.obr"), "b");
    writeHost(t.host("Zvuky/vyber.wav"), "c");
    writeHost(t.host("texty.def"), "d");
    struct Case {
        const char* dos;
        const char* host;
    };
    // With grafika\logo.obr the look at the whole path fails on a host that tells case apart, and
    // the walk corrects the folder to GRAFIKA. In zvuky\NOVY.wav only the folder exists, so it
    // alone is corrected. After the first missing component the rest is not looked up:
    // NOVA\logo.obr stays as written.
    for (Case c : {Case{"GRAFIKA\\logo.obr", "GRAFIKA/logo.obr"}, Case{"grafika\\logo.obr", "GRAFIKA/logo.obr"},
                   Case{"GRAFIKA\\MENU.OBR", "GRAFIKA/Menu.obr"}, Case{"ZVUKY\\vyber.wav", "Zvuky/vyber.wav"},
                   Case{"zvuky\\NOVY.wav", "Zvuky/NOVY.wav"}, Case{"texty.def", "texty.def"},
                   Case{"texty.def\\x", "texty.def/x"}, Case{"NOVA\\logo.obr", "NOVA/logo.obr"}}) {
        EXPECT_EQ(pc::dos::hostPath(c.dos), t.host(c.host)) << c.dos;
    }
}

TEST(DosPaths, NewFileKeepsTheNameAsWrittenAndCurrentDirectoryApplies) {
    TestMachine t;
    fs::create_directories(t.host("Data"));
    EXPECT_TRUE(pc::dos::changeDirectory("DATA"));
    // The directory is reported in the host's spelling, Data, not as the DATA that was asked for.
    EXPECT_EQ(pc::dos::currentDirectory(), "C:\\Data");
    auto r = pc::dos::createFile("New.TXT");
    ASSERT_TRUE(r.ok());
    pc::dos::closeFile(uint16_t(r.value));
    EXPECT_TRUE(fs::exists(t.host("Data/New.TXT")));
    // A failed change must leave the current directory where it was.
    EXPECT_FALSE(pc::dos::changeDirectory("MISSING"));
    EXPECT_EQ(pc::dos::currentDirectory(), "C:\\Data");
    EXPECT_TRUE(pc::dos::changeDirectory(".."));
    EXPECT_EQ(pc::dos::currentDirectory(), "C:\\");
    EXPECT_TRUE(pc::dos::changeDirectory("..\\.."));  // the root is as far as it goes
    EXPECT_EQ(pc::dos::currentDirectory(), "C:\\");
}

TEST(DosFind, PatternAttributesAndNameOrder) {
    TestMachine t;
    writeHost(t.host("b.pcx"), "1");
    writeHost(t.host("A.PCX"), "22");
    writeHost(t.host("c.Pcx"), "333");
    writeHost(t.host("d.pal"), "4");
    // A folder whose name fits the pattern, so that only the attributes decide whether it is
    // found.
    fs::create_directories(t.host("dir.pcx"));
    auto files = pc::dos::findFiles("*.PCX", 0);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "A.PCX");
    EXPECT_EQ(files[1].name, "b.pcx");
    EXPECT_EQ(files[2].name, "c.Pcx");
    EXPECT_EQ(files[2].size, 3u);
    // The directory attribute adds folders to the plain files instead of selecting folders alone:
    // three files and dir.pcx.
    EXPECT_EQ(pc::dos::findFiles("*.PCX", pc::dos::kAttrDirectory).size(), 4u);
    // The ? stands for exactly one character before the dot, so A, b, c and d match; dir.pcx would
    // be left out by its name as well.
    EXPECT_EQ(pc::dos::findFiles("?.*", 0).size(), 4u);
    EXPECT_TRUE(pc::dos::findFiles("*.BMP", 0).empty());
}

// Renames in one folder, between folders whose names share a beginning, and out of
// and into the root: each lands where its new name says.
TEST(DosFiles, RenamesWithinAndBetweenFolders) {
    TestMachine t;
    writeHost(t.host("AB/ONE.TXT"), "1");
    writeHost(t.host("AB/TWO.TXT"), "2");
    writeHost(t.host("THREE.TXT"), "3");
    fs::create_directories(t.host("A"));
    struct Case {
        const char* from;
        const char* to;
        const char* host;
        const char* holds;
    } cases[] = {
        {"AB\\ONE.TXT", "AB\\UNO.TXT", "AB/UNO.TXT", "1"},
        {"AB\\TWO.TXT", "A\\B", "A/B", "2"},
        {"AB\\UNO.TXT", "ONE.TXT", "ONE.TXT", "1"},
        {"THREE.TXT", "AB\\THREE.TXT", "AB/THREE.TXT", "3"},
    };
    // The cases build on each other: the third moves the UNO.TXT that the first one made. A failed
    // rename therefore ends the test at once.
    for (const Case& c : cases) {
        ASSERT_TRUE(pc::dos::renameFile(c.from, c.to).ok()) << c.from << " to " << c.to;
        EXPECT_EQ(readHost(t.host(c.host)), c.holds) << c.to;
        EXPECT_FALSE(pc::dos::fileExists(c.from)) << c.from;
    }
}

TEST(DosFiles, ReadOnlyFileCannotBeOpenedForWriting) {
    TestMachine t;
    writeHost(t.host("ro.cfg"), "x");
    fs::permissions(t.host("ro.cfg"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root could open the file for writing in spite of its mode, so the checks run without that
    // privilege.
    EXPECT_TRUE(pc::testing::asUnprivileged(
        t.folder(),
        [] {
            EXPECT_FALSE(pc::dos::openFile("ro.cfg", pc::dos::OpenMode::ReadWrite).ok());
            EXPECT_TRUE(pc::dos::openFile("ro.cfg", pc::dos::OpenMode::Read).ok());
        },
        [] { return ::testing::Test::HasFailure(); }));
}

// A read stops at the file's end without asking again, yet what the file gained
// after its open, through another handle or from outside, is read too.
TEST(DosFiles, ReadsReachTheEndTheFileHasNow) {
    TestMachine t;
    writeHost(t.host("f.bin"), "0123456789");
    auto r = pc::dos::openFile("f.bin", pc::dos::OpenMode::Read);
    ASSERT_TRUE(r.ok());
    const auto h = uint16_t(r.value);
    char buf[64] = {};
    EXPECT_EQ(pc::dos::readFile(h, buf, 4).value, 4u);
    auto w = pc::dos::openFile("f.bin", pc::dos::OpenMode::ReadWrite);
    ASSERT_TRUE(w.ok());
    // Without the move to the end, the new handle would write over the first bytes.
    ASSERT_TRUE(pc::dos::seekFile(uint16_t(w.value), 0, 2).ok());
    EXPECT_EQ(pc::dos::writeFile(uint16_t(w.value), "abc", 3).value, 3u);
    pc::dos::closeFile(uint16_t(w.value));
    // The first handle stands at 4: six old bytes and the three new ones make 9, although the file
    // had only 10 bytes when it was opened.
    EXPECT_EQ(pc::dos::readFile(h, buf, sizeof buf).value, 9u);
    EXPECT_EQ(std::string(buf, 9), "456789abc");
    // The temporary stream is closed at the end of this statement, so its bytes are in the file
    // before the next read.
    std::ofstream(t.host("f.bin"), std::ios::app) << "de";
    EXPECT_EQ(pc::dos::readFile(h, buf, sizeof buf).value, 2u);
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(pc::dos::readFile(h, buf, sizeof buf).value, 0u);
    pc::dos::closeFile(h);
}

TEST(TextFiles, CrLfCtrlZAndLongLines) {
    TestMachine t;
    std::string longLine(300, 'x');
    // Covers a line ended by LF alone, a line longer than 255 characters, and a Ctrl-Z (1Ah) with
    // text after it.
    writeHost(t.host("t.txt"), "one\r\ntwo\nthree\r\n" + longLine + "\r\nlast\x1Ahidden\r\n");
    pc::TextFile f;
    ASSERT_TRUE(f.reset("T.TXT"));
    std::string line;
    std::vector<std::string> lines;
    while (f.readLine(line)) lines.push_back(line);
    // Five lines, so the rest of the long line does not come back as a line of its own, and
    // nothing after the Ctrl-Z is read.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "three");
    // The line is cut to 255 characters; the other 45 are dropped.
    EXPECT_EQ(lines[3], std::string(255, 'x'));
    EXPECT_EQ(lines[4], "last");

    pc::TextFile w;
    ASSERT_TRUE(w.rewrite("out.txt"));
    w.writeLine("a");
    w.writeLine("b");
    w.close();
    EXPECT_EQ(readHost(t.host("out.txt")), "a\r\nb\r\n");
    // Append keeps the two lines already there, where rewrite would start the file anew.
    ASSERT_TRUE(w.append("out.txt"));
    w.writeLine("c");
    w.close();
    EXPECT_EQ(readHost(t.host("out.txt")), "a\r\nb\r\nc\r\n");
}

TEST(Files, ShortReadIsTheFatalReadError) {
    TestMachine t;
    writeHost(t.host("short.bin"), "12345");
    pc::File f;
    ASSERT_TRUE(f.reset("short.bin"));
    char buf[10];
    try {
        // Ten bytes are asked of a five-byte file. The short read ends in a ProgramExit instead of
        // a count for the caller to check.
        f.read(buf, 10);
        FAIL() << "no fatal error";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 100);
        EXPECT_TRUE(e.runtimeError);
    }
    // A missing file is no fatal error: reset returns false and the caller decides.
    EXPECT_FALSE(f.reset("missing.bin"));
}

TEST(ExitSteps, RunInReverseOrderAndSeeTheCode) {
    TestMachine t;
    std::vector<int> order;
    pc::dos::addExitStep([&](pc::dos::ExitState& s) {
        order.push_back(1);
        EXPECT_EQ(s.code, 5);
    });
    // Added last, so it runs first and turns the starting code 2 into 5, which the step added
    // before it then sees. Both steps work on the same state, and the caller finds the changed
    // code there afterwards.
    pc::dos::addExitStep([&](pc::dos::ExitState& s) {
        order.push_back(2);
        s.code = 5;
    });
    pc::dos::ExitState state{2, false};
    pc::internal::runExitSteps(state);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(state.code, 5);
}
