/*
 * Answers the queries that the link sets aside in the answerer's inbox. StartNearbyAnswerer taps
 * the link, StepNearbyAnswerer empties the inbox and sends through the link's own socket, and
 * EndNearbyAnswerer removes the tap. AnswerFor decides on each datagram: its form first, then its
 * source, then the count for its address and last the count for all addresses.
 */
#include "net/nearby.h"

#include <enet/enet.h>

#include <algorithm>

#include "net/random_bytes.h"

namespace net {

namespace {

// The address's count for this second: false once it has had its answers.
bool Allowed(NearbyAnswerer& a, uint32_t address, uint32_t now) {
  auto it = std::find_if(a.askers.begin(), a.askers.end(), [&](const NearbyAsker& k) { return k.address == address; });
  if (it == a.askers.end()) {
    if (a.askers.size() >= NearbyAskersKept)
      a.askers.erase(std::min_element(a.askers.begin(), a.askers.end(),
                                      [](const NearbyAsker& x, const NearbyAsker& y) { return x.sinceMs < y.sinceMs; }));
    a.askers.push_back({address, now, 0});
    it = a.askers.end() - 1;
  }
  // The second starts at an address's first query, not on a clock tick. Refused queries raise the
  // count but do not prolong the second, so a fifth query at 900 ms is refused and one at 1000 ms
  // is answered.
  if (now - it->sinceMs >= 1000) *it = {address, now, 0};
  return ++it->answers <= NearbyAnswersPerSecond;
}

std::string Dotted(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 255) + "." +
         std::to_string(address >> 8 & 255) + "." + std::to_string(address & 255);
}

}  // namespace

void StartNearbyAnswerer(NearbyAnswerer& a, EnetLink& link, const std::string& name, uint16_t port, uint32_t now,
                         bool publish) {
  a = NearbyAnswerer{};
  a.on = true;
  a.name = NearbyName(name);
  a.port = port;
  // Without the kernel's random source two hosts may share one; the list then shows one of them.
  if (!RandomBytes(&a.instance, sizeof a.instance)) a.instance = now ^ port;
  a.subnets = AttachedSubnets();
  a.subnetsMs = now;
  // The link gets a pointer to this inbox, so the answerer must stay where it is in memory until
  // the tap is removed.
  Tap(link, TapKind::Nearby, &a.inbox);
  // Seats are 0 and underway is false here after the reset; later values from SetNearbyState reach
  // the service through UpdateDnsSd.
  if (publish) a.dnssd = PublishDnsSd(a.name, port, a.seats, a.underway);
}

void SetNearbyState(NearbyAnswerer& a, int seats, bool underway) {
  // The readers of answers and TXT records refuse seats above MaxMachines, so an unclamped value
  // would hide the host.
  a.seats = std::clamp(seats, 0, MaxMachines);
  a.underway = underway;
}

size_t AnswerFor(NearbyAnswerer& a, const Datagram& d, uint32_t now, uint8_t* out) {
  if (!IsNearbyQuery(d.bytes.data(), d.bytes.size())) return 0;
  if (!OnAttachedSubnet(a.subnets, d.from.address)) {
    ++a.refused;
    if (!a.toldForeign)
      a.lines.push_back("a query for games nearby came from " + Dotted(d.from.address) +
                        ", off this machine's networks: such queries go unanswered");
    a.toldForeign = true;
    return 0;
  }
  // Checked before the total, so queries refused for one busy address use up none of the answers
  // left for the others.
  if (!Allowed(a, d.from.address, now)) return ++a.refused, 0;
  if (now - a.everyone.sinceMs >= 1000) a.everyone = {0, now, 0};
  if (++a.everyone.answers > NearbyAnswersPerSecondInAll) return ++a.refused, 0;
  const NearbyAnswer answer{.name = a.name,
                            .seats = static_cast<uint8_t>(a.seats),
                            .underway = a.underway,
                            .port = a.port,
                            .instance = a.instance};
  const size_t size = EncodeNearbyAnswer(answer, out);
  a.answered += size != 0;
  return size;
}

void StepNearbyAnswerer(NearbyAnswerer& a, EnetLink& link, uint32_t now) {
  if (!a.on || !link.host) return;
  if (now - a.subnetsMs >= NearbySubnetsEveryMs) {
    a.subnets = AttachedSubnets();
    a.subnetsMs = now;
  }
  if (a.dnssd) {
    UpdateDnsSd(*a.dnssd, a.seats, a.underway);
    StepDnsSd(*a.dnssd);
  }
  std::vector<Datagram> in;
  in.swap(a.inbox);
  for (const Datagram& d : in) {
    uint8_t bytes[NearbyQueryBytes];
    ENetBuffer buffer;
    buffer.data = bytes;
    buffer.dataLength = AnswerFor(a, d, now, bytes);
    if (buffer.dataLength == 0) continue;
    ENetAddress to;
    // ENet holds the host in network order but the port in host order, so only the host is
    // converted.
    to.host = htonl(d.from.address);
    to.port = d.from.port;
    enet_socket_send(link.host->socket, &to, &buffer, 1);
  }
}

void EndNearbyAnswerer(NearbyAnswerer& a, EnetLink& link) {
  if (a.on && link.host) Tap(link, TapKind::Nearby, nullptr);
  a.on = false;
  a.inbox.clear();
  a.dnssd.reset();  // the service goes with it
}

}  // namespace net
