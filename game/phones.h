// `kolbrin --phones [ADDRESS][:PORT]`: phones on this network become pads. The pad
// server listens on one of this machine's own local-network addresses only, under a
// path that is a secret of this run, and the line `phones: http://ADDRESS:PORT/SECRET`
// says where a phone finds it.
#pragma once

#include <cstdint>
#include <string>

#include "game/phone_card.h"
#include "platform/phone_server.h"

namespace game {

constexpr uint16_t DefaultPhonePort = 7779;
constexpr const char* PhonePagePath = "Phone/pad.html";  // in the data folder

struct Phones {
  phones::PhoneServer* server = nullptr;
  PhoneCard card;  // where phones find their page: shown on the title and the entry
};

// Whether `where` ("", "ADDRESS", ":PORT" or "ADDRESS:PORT") can be the server's place:
// false with one line in `error`.
bool ReadPhonesPlace(const std::string& where, std::string& address, uint16_t& port, std::string& error);
// Starts the server, makes its phones the kit's pads and prints the line; false with
// one line in `error` (the page unreadable, no local-network address, the port taken).
bool StartPhones(const std::string& where, Phones& phones, std::string& error);
void EndPhones(Phones& phones);
// Phones whose page is open now, seated or waiting.
int PhonesConnected(const Phones& phones);

}  // namespace game
