// Instruments for the tests that play music.
#pragma once

#include "formats/cmf.h"

namespace formats::testing {

// A pure tone: the carrier alone (additive, silent modulator), held while the key is down.
inline CmfInstrument pureToneInstrument() {
    CmfInstrument i;
    i.modulatorCharacteristic = 0x21;
    i.carrierCharacteristic = 0x21;
    i.modulatorLevel = 0x3F;
    i.carrierLevel = 0x00;
    i.modulatorAttackDecay = 0xF0;
    i.carrierAttackDecay = 0xF0;
    i.modulatorSustainRelease = 0x0F;
    i.carrierSustainRelease = 0x0F;
    i.feedbackConnection = 0x01;
    return i;
}

}  // namespace formats::testing
