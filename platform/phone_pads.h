// Phones as joypads, for the program: once the pad server runs, each phone whose page
// is open takes a pad slot as a plugged pad would (platform/pads.cpp).
#pragma once

#include "platform/phone_server.h"

// The server whose phones are pads from now on; null: none. Not owned.
void KitUsePhones(phones::PhoneServer* server);
// Buzzes the phone that is pad `pad` (1 to 4), if a phone is; a plugged pad does not.
void KitBuzzPad(int pad, phones::Buzz what);
