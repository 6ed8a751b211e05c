// The one font of all text, for the kit's shutdown.
#pragma once

// Closes the font and forgets the rendered strings and the face, size and weight set.
void ReleaseFonts();
