// demo_generator OUT TEXTS: writes the demo sources (PCX, PAL) and the finished files
// (WAV, CMF, texty.def, intro.ssv) into OUT.
// demo_generator --preview DEMO OUT: PNG pictures of the screens of a demo folder.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "demo/generator/generator.h"

namespace demo {

// The canvas is reduced to the entries listed in the palette's art, then handed to the overload
// for indexed pictures, which writes the file.
void Output::picture(const std::string& folder, const std::string& name, const Canvas& canvas, PaletteId palette,
                     int transparent, float dither) {
    const ScreenPalette& p = screenPalette(palette);
    picture(folder, name, reduce(canvas, p.colours, p.art, transparent, dither), palette);
}

// An empty folder name means the root itself. The indices are stored as they are, so the picture
// must have been made for this same palette, whose colours go into the PCX.
void Output::picture(const std::string& folder, const std::string& name, const Indexed& image, PaletteId palette) {
    std::string dir = folder.empty() ? root_ : root_ + "/" + folder;
    std::filesystem::create_directories(dir);
    writeFile(dir + "/" + name + ".pcx", encodePcx(image, screenPalette(palette).colours));
}

void Output::palette(const std::string& folder, const std::string& name, PaletteId palette) {
    std::string dir = folder.empty() ? root_ : root_ + "/" + folder;
    std::filesystem::create_directories(dir);
    writeFile(dir + "/" + name + ".pal", encodePal(screenPalette(palette).colours));
}

// The path may contain folders: INTRO/motor.wav first creates INTRO under the root, since writing
// alone would not be expected to make it.
void Output::file(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(root_ + "/" + relative).parent_path());
    writeFile(root_ + "/" + relative, bytes);
}

void Output::file(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(root_ + "/" + relative).parent_path());
    writeFile(root_ + "/" + relative, bytes);
}

}  // namespace demo

// The exit code is 0 on success and 1 for wrong arguments or an exception. An exception stops the
// run at once, and the files written before it stay in OUT.
int main(int argc, char** argv) {
    try {
        // The count includes the program's name, so the preview form has four arguments and the
        // normal one three.
        if (argc == 4 && std::string(argv[1]) == "--preview") {
            std::filesystem::create_directories(argv[3]);
            demo::writePreviews(argv[2], argv[3]);
            return 0;
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: demo_generator OUT TEXTS | --preview DEMO OUT\n");
            return 1;
        }
        demo::Output out(argv[1]);
        demo::makeMenuPictures(out);
        demo::makeSounds(out);
        out.file("hlmenu.cmf", demo::makeMenuMusic());
        out.file("texty.def", demo::makeTextTable(argv[2]));
        demo::makeIntro(out);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_generator: %s\n", e.what());
        return 1;
    }
}
