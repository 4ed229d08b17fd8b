// A picture's pixels mixed with the frame's: each colour component
// ((100 - opacity) * frame + opacity * picture) / 100, drawn as the first entry of the
// working palette within the tolerance in every component (0 when none is). The pairs
// of indices found are kept from draw to draw while the palette and the blend stay the
// same.
#pragma once

#include <cstdint>

// Makes the kept pairs serve a blend of `percentage` (below 100) with `transparent` left
// out; they start afresh when the working palette or the blend differs from the last.
void prepareBlend(uint8_t percentage, uint8_t transparent, uint8_t colourTolerance);

// In one pass, target[k] becomes the blend of the picture's row[k * step] over it, for k
// in first..last; a transparent picture pixel, or a blend that gives the transparent
// index, keeps the frame's byte.
void blendOver(uint8_t* target, const uint8_t* row, int step, int first, int last);

// The row itself blended: row[k * step] becomes its blend over target[k] (a transparent
// pixel stays), for a row whose bytes outlive the draw.
void blendRowInPlace(uint8_t* row, int step, const uint8_t* target, int first, int last);
