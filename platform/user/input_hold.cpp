// HoldSaverInput: the saver's hold on the display's keyboard and pointer while it runs.
#include "platform/video/screen.h"
#include "win16.h"
#include "port_additions.h"

void HoldSaverInput(BOOL mustHoldKeyboard) {
    if (dw::video::Screen* screen = dw::video::TheScreen()) screen->holdInput(mustHoldKeyboard != FALSE);
}
