#include "platform/dos/dos_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;
using pc::testing::writeHost;
namespace fs = std::filesystem;

namespace {

// What the DOS file named `dos` holds, or "-" when it does not open.
std::string contentOf(const std::string& dos) {
    auto r = pc::dos::openFile(dos, pc::dos::OpenMode::Read);
    if (!r.ok()) return "-";
    char buffer[16] = {};
    auto n = pc::dos::readFile(uint16_t(r.value), buffer, sizeof buffer);
    pc::dos::closeFile(uint16_t(r.value));
    return std::string(buffer, n.value);
}

// Dates the folder's last change back, so its listing is kept; setting the same time
// again after a change stands for a change within one tick of the file system's clock.
const fs::file_time_type kLongAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);

void settle(const std::string& folder, int hoursLater = 0) {
    fs::last_write_time(folder, kLongAgo + std::chrono::hours(hoursLater));
}

}  // namespace

TEST(DosFolders, TheExactNameFirstThenTheFirstCaseFreeMatch) {
    TestMachine t;
    writeHost(t.host("D/Data.txt"), "mixed");
    writeHost(t.host("D/DATA.TXT"), "upper");
    settle(t.host("D"));
    struct Case {
        const char* dos;
        const char* holds;
    };
    for (Case c : {Case{"D\\DATA.TXT", "upper"}, Case{"d\\Data.txt", "mixed"}, Case{"D\\data.TXT", "?"},
                   Case{"D\\none.txt", "-"}}) {
        std::string got = contentOf(c.dos);
        if (std::string(c.holds) == "?") EXPECT_TRUE(got == "mixed" || got == "upper") << c.dos;
        else EXPECT_EQ(got, c.holds) << c.dos;
    }
}

TEST(DosFolders, AKeptListingIsReadAgainWhenTheFolderChanges) {
    TestMachine t;
    const std::string folder = t.host("D");
    writeHost(folder + "/Old.txt", "old");
    settle(folder);
    EXPECT_EQ(contentOf("D\\OLD.TXT"), "old");  // through the listing, now kept

    // Another program renames the file: the folder's time moves on.
    fs::rename(folder + "/Old.txt", folder + "/Other.txt");
    settle(folder, 1);
    EXPECT_EQ(contentOf("D\\OTHER.TXT"), "old");
    EXPECT_EQ(contentOf("D\\OLD.TXT"), "-");

    // The DOS layer's own changes are seen even when the folder's time stays the same.
    ASSERT_TRUE(pc::dos::renameFile("D\\OTHER.TXT", "D\\Renamed.Txt").ok());
    settle(folder, 1);
    EXPECT_EQ(contentOf("D\\RENAMED.TXT"), "old");
    auto created = pc::dos::createFile("D\\Made.Txt");
    ASSERT_TRUE(created.ok());
    pc::dos::writeFile(uint16_t(created.value), "new", 3);
    pc::dos::closeFile(uint16_t(created.value));
    settle(folder, 1);
    EXPECT_EQ(contentOf("d\\made.txt"), "new");
    ASSERT_TRUE(pc::dos::deleteFile("D\\MADE.TXT").ok());
    settle(folder, 1);
    EXPECT_FALSE(pc::dos::fileExists("d\\made.txt"));
}

// A folder the DOS layer keeps changing (a tool writing one file after another) is
// read once, not at every look-up of a name that is not there yet, though its time
// never settles; a change by another program before or after them is still seen.
TEST(DosFolders, TheLayersOwnChangesKeepTheListing) {
    TestMachine t;
    const std::string folder = t.host("D");
    writeHost(folder + "/Old.txt", "old");
    const uint64_t before = pc::internal::folderListingsRead();
    for (int i = 0; i < 20; ++i) {
        std::string name = "D\\PIC" + std::to_string(i);
        EXPECT_FALSE(pc::dos::fileExists(name + ".OBR"));
        auto made = pc::dos::createFile(name + ".$$$");
        ASSERT_TRUE(made.ok());
        pc::dos::closeFile(uint16_t(made.value));
        ASSERT_TRUE(pc::dos::renameFile(name + ".$$$", name + ".OBR").ok());
        EXPECT_TRUE(pc::dos::fileExists(name + ".obr"));
        EXPECT_FALSE(pc::dos::fileExists(name + ".$$$"));
    }
    EXPECT_LE(pc::internal::folderListingsRead() - before, 2u);
    EXPECT_EQ(contentOf("D\\OLD.TXT"), "old");

    struct Case {
        const char* when;
        bool before;
    };
    for (Case c : {Case{"before the layer's change", true}, Case{"after it", false}}) {
        const std::string other = std::string("Other") + (c.before ? "1" : "2") + ".txt";
        auto otherChange = [&] {
            writeHost(folder + "/" + other, "other");
            settle(folder, c.before ? 3 : 4);  // the folder's time moves
        };
        if (c.before) otherChange();
        auto made = pc::dos::createFile(c.before ? "D\\MINE1.TXT" : "D\\MINE2.TXT");
        ASSERT_TRUE(made.ok());
        pc::dos::closeFile(uint16_t(made.value));
        if (!c.before) otherChange();
        EXPECT_EQ(contentOf(c.before ? "D\\OTHER1.TXT" : "D\\OTHER2.TXT"), "other") << c.when;
    }
}
