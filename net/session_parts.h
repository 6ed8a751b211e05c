// What the session's own files share: the host's part and a guest's part of the
// session each live in a file of their own (host.cpp, guest.cpp), the rest in
// session.cpp. Nothing outside net/ includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/session.h"

namespace net {

constexpr uint32_t ResendMs = 250;
constexpr uint32_t KeepAliveMs = 100;
constexpr uint32_t PingMs = 500;

void Send(Session& s, int peer, const Message& m, bool reliable = false, bool closes = false);

// How many of the frames from the start (of column `c`) hold `base`, what the receiver
// has for the frame before them.
uint8_t SameAsBase(const Inputs& m, const MachineInput& base);
uint8_t SameAsBase(const Frames& m, int c, const MachineInput& base);

// Puts the receiver's own copy of the frame before a message's first into the frames
// said to hold it; false when that frame is not (or no longer) here.
bool FillFromBase(Inputs& m, const MachineInput* base);
bool FillFromBase(Frames& m, const MachineInput* base, int baseColumns);

std::string RouteOf(const Session& s, int peer);

Message Make(MsgType type, uint32_t epoch = 0);

// A piece of another machine's saved game: kept only for the frame it began with.
void TakePiece(StateTransfer& t, const Piece& p);

void EndSession(Session& s, Ended why, std::string line);

// The slot of a hash frame; a slot moves on to newer frames only.
HashSlot* SlotFor(Session& s, uint32_t frame);

void SendPing(Session& s, int peer, PingLog& log);

// A ping is answered at once.
void Answer(Session& s, int peer, const Ping& ping);

// A pong's round trip joins the running estimate, but only as the answer to one of our
// own pings, once (a link may duplicate it), and never longer than MaxRttMs.
void Timing(Session& s, const Pong& pong, PingLog& log, int& rttMs);

void SendPieces(Session& s, MsgType type, int peer, uint32_t frame, const std::vector<uint8_t>& bytes);

// The host's part.
int MemberOf(const Session& s, int peer);

int Watchers(const Session& s);

int WatcherOf(const Session& s, int peer);

void WatcherLeft(Session& s, Watching& w, const char* why);

void MemberLeft(Session& s, int k, const std::string& why);

// Gone silent: left as far as the game goes, its place kept for its secret a while.
void MemberAway(Session& s, int k);

// The host's hash is the reference: a guest whose game parted from it is told so and
// leaves; the others play on.
void CheckHashes(Session& s, HashSlot& h);

// The host confirms every frame for which it has every machine's input; a joining
// machine's missing input is no input, until its own catches up.
void Confirm(Session& s);

// `m` is the receiver's to fill in: frames said to hold the base are filled here.
void HostReceive(Session& s, int peer, Message& m);

// Timeouts and what is due to be sent.
void TickHost(Session& s, uint32_t now);

// A guest's part.
void GuestReceive(Session& s, Message& m);

// Timeouts and what is due to be sent.
void TickGuest(Session& s, uint32_t now);

// The host went silent or its connection was lost: knock again, with the seat's secret.
void StartReconnecting(Session& s, uint32_t now);

}  // namespace net
