/*
 * Plays a slide-show script by pulling commands from a reader one at a time and carrying each out
 * at once. Clearing and drawing show up on screen when a later ShowPictures command calls
 * showFrame and waits. Keys and buttons are polled after each command, and a press ends the show
 * early. A normal end stops the music, empties sound slots and blanks the screen, while an abort
 * leaves all that to the caller.
 */
#include "video/video_player.h"

#include <string>

#include "base/clock.h"
#include "base/settings.h"
#include "formats/ssv.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/screenshot.h"
#include "platform/dos/dos.h"
#include "platform/runtime/file.h"
#include "setup/input.h"
#include "sound/digital_sound.h"
#include "sound/music.h"

namespace {

// The base name of a script: the last component without its extension.
std::string baseName(std::string_view name) {
    // The directory is cut off first, so a dot in a directory name is not taken for the extension:
    // C:\SHOW.1\INTRO gives INTRO.
    size_t cut = name.find_last_of("\\/:");
    std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
    size_t dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Keys, then the stick's buttons, then the mouse's; F10 saves the screen and goes on.
// A button counts when it goes down while the script plays.
bool abortRequested(ButtonPresses& stick, ButtonPresses& mouse) {
    if (keyPressed()) {
        if (readKey() == kKeyF10) takeScreenshot();
        else return true;
    }
    if (settings.useJoystick && stick.read(joystickButtons()) != 0) return true;
    if (settings.useMouse && mouse.read(mouseButtons()) != 0) return true;
    return false;
}

void finish() {
    clearFrame();
    showFrame();
}

}  // namespace

uint8_t playVideoScript(std::string_view name, const uint8_t transparentColour) {
    pc::TextFile script;
    if (!script.reset(name)) {
        finish();
        return transparentColour;
    }
    clearFrame();
    showFrame();
    // The reader pulls its lines through this lambda, which holds script by reference, so the file
    // has to stay open until the loop is done.
    formats::ScriptReader reader([&](std::string& line) { return script.readLine(line); });
    std::string directory;
    reader.readDirectory(directory);

    // The directory must exist; the current directory is never left changed.
    std::string here = pc::dos::currentDirectory();
    // Changing into the directory serves only as the existence test; later file names are built
    // with the directory in front.
    if (!pc::dos::changeDirectory(directory)) {
        script.close();
        finish();
        return transparentColour;
    }
    pc::dos::changeDirectory(here);

    uint8_t lowestLoadedSlot = 255;
    uint16_t frameDelay = 1;
    if (settings.musicEnabled) playMusicFile(directory + "\\" + baseName(name) + ".cmf");

    using Kind = formats::ScriptCommandKind;
    ButtonPresses stickButtons, mouseButtonPresses;
    // A working copy, so that a normal end can still return the caller's colour.
    uint8_t transparent = transparentColour;
    while (auto command = reader.next()) {
        const formats::ScriptCommand& c = *command;
        switch (c.kind) {
        case Kind::ClearPicture: clearFrame(); break;
        case Kind::ShowPictures:
            showFrame();
            // A key is looked at only after this wait returns.
            waitTicks(frameDelay);
            break;
        case Kind::SetDelay: frameDelay = c.delayTicks; break;
        case Kind::ChangeColor: transparent = c.colour; break;
        case Kind::PlaySound:
            // A command without a slot, or one naming an empty slot, is passed over and the show
            // goes on.
            if (c.slot && soundState().soundSlots[*c.slot].length != 0) mixSound(soundState().soundSlots[*c.slot]);
            break;
        case Kind::LoadSound:
            if (c.slot) {
                loadSoundFile(*c.slot, directory + "\\" + c.fileName);
                if (*c.slot < lowestLoadedSlot) lowestLoadedSlot = *c.slot;
            }
            break;
        case Kind::LoadPalette: loadPalette(directory + "\\" + c.fileName); break;
        case Kind::LoadPicture:
            drawPicture(directory + "\\" + c.fileName, c.x, c.y, 100, 100, kAnchorTopLeft, {transparent});
            break;
        case Kind::ColorPalette: scalePalette(c.red, c.green, c.blue); break;
        case Kind::Skipped: break;
        }
        if (abortRequested(stickButtons, mouseButtonPresses)) {
            // The music, the sounds, the transparent colour and the last frame stay.
            script.close();
            return transparent;
        }
    }
    if (settings.musicEnabled && !musicEnded()) stopMusic();
    script.close();
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int slot = lowestLoadedSlot; slot <= 255; ++slot) {
        if (soundState().soundSlots[slot].length != 0) emptySoundSlot(soundState().soundSlots[slot]);
    }
    finish();
    return transparentColour;
}
