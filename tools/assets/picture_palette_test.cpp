// The palette a picture is shown with, by its place in a content folder.
#include "tools/assets/picture_palette.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace assets {
namespace {

namespace fs = std::filesystem;

TEST(PicturePalette, FoundAsTheFrontEndShowsThePicture) {
    const fs::path root = fs::temp_directory_path() /
                          ("korvanda-palette-rule-" + std::to_string(std::random_device{}()));
    fs::remove_all(root);
    const fs::path content = root / "hra";
    for (const char* folder : {"grafika", "Intro", "Jinde"}) fs::create_directories(content / folder);
    const auto put = [&](const std::string& name, const std::string& bytes = "abc") {
        std::ofstream(content / name, std::ios::binary) << bytes;
    };
    for (const char* name : {"standard.ssp", "HLMENU.SSP", "setup.ssp", "grafika/vlastni.obr", "grafika/vlastni.ssp",
                             "grafika/logo.obr", "grafika/volnomot.obr", "grafika/jiny.obr", "Intro/auto.obr",
                             "Intro/silnice.ssp", "Intro/pozde.obr", "Jinde/logo.obr"})
        put(name);
    put("intro.ssv",
        "INTRO\r\nLOAD PICTURE\r\npozde.obr\r\n0\r\n0\r\nLOAD PALETTE\r\nSILNICE.SSP\r\n"
        "LOAD PICTURE\r\nAUTO.OBR\r\n0\r\n0\r\nSHOW PICTURES\r\n");
    const struct {
        const char* picture;
        const char* palette;  // "" none
    } cases[] = {
        {"grafika/vlastni.obr", "grafika/vlastni.ssp"},  // its own name first
        {"grafika/logo.obr", "HLMENU.SSP"},              // the main menu's screen
        {"grafika/volnomot.obr", "setup.ssp"},           // the idle-speed screen
        {"grafika/jiny.obr", "standard.ssp"},            // no screen of the front end
        {"Intro/auto.obr", "Intro/silnice.ssp"},         // what the script loaded before it
        {"Intro/pozde.obr", "standard.ssp"},             // loaded before any palette
        {"Jinde/logo.obr", "standard.ssp"},              // a menu name outside GRAFIKA
    };
    for (const auto& c : cases) {
        std::optional<PaletteChoice> choice = frontEndPalette(content / c.picture);
        ASSERT_TRUE(choice) << c.picture;
        EXPECT_EQ(fs::weakly_canonical(choice->file), fs::weakly_canonical(content / c.palette)) << c.picture;
    }
    fs::remove(content / "standard.ssp");
    EXPECT_FALSE(frontEndPalette(content / "grafika/jiny.obr"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace assets
