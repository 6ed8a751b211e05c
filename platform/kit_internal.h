// What the halves of the kit tell each other: the window side shuts the drawing side
// down from EndKit.
#pragma once

// Frees every image, capture and font; later draws of old handles do nothing.
void KitReleaseDrawing();
