// What the command line asks of the program.
#pragma once

#include <string>

#include "shell/texts.h"

namespace game {

struct RunOptions {
  std::string record;  // --record FILE
  std::string replay;  // --replay FILE
  bool headless = false;
  bool trace = false;
  bool recordings = false;  // --recordings: the recordings screen
  bool host = false;     // --host [--port N] [--no-map]
  int port = 0;          // 0: the default
  bool mapPort = true;   // the host asks the home router to map its port
  bool listNearby = false;  // --nearby: lists the games on this machine's networks
  std::string join;      // --join or --watch HOST[:PORT] CODE: the host
  bool nearby = false;   // --join or --watch HOST[:PORT] without a code: a host nearby
  bool watch = false;    // --watch: this machine only watches
  int joinPort = 0;      // its port; 0: the default
  std::string code;     // upper case
  std::string invite;       // --join INVITE: the invite code's 16 characters, upper case
  std::string coordinator;  // --coordinator HOST[:PORT], or KOLBRIN_COORDINATOR, or the one remembered
  bool rememberCoordinator = false;  // --coordinator, used: kept once the session has started
  // How this machine shows the game; it never changes what is played.
  shell::Language language = shell::Language::Japanese;  // --lang ja|en
  bool patterns = false;                                  // --patterns
  bool phones = false;     // --phones [ADDRESS][:PORT]: phones on this network are pads
  std::string phonesAt;    // its ADDRESS[:PORT], or empty
};

}  // namespace game
