// CMF music through the resident FM driver: the start-up probe for the card, the
// driver's start, and the operations the menus and the video player use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "sound/cmf_player.h"
#include "sound/sound_state.h"

// Probes the base ports 200h..250h for a card that answers an interrupt and a reset.
void detectMusicCard();
// Starts the resident driver when a card was found (registers musicExitStep).
void startMusic();
void installFmDriver();
void playMusicFile(std::string_view fileName);
void stopMusic();
bool musicEnded();
// At program end: the driver's vector cleared, the timer and keyboard vectors back.
void musicExitStep(pc::dos::ExitState& state);

// Four upper-case hexadecimal digits without leading zeros: 220h gives "220".
std::string portHexText(uint16_t value);
