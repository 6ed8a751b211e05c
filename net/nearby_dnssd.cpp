/*
 * Runs one Avahi client, either to publish a host or to browse for hosts. Avahi's callbacks change
 * the DnsSd on the caller's thread, while Open or StepDnsSd runs the client. For a host,
 * ClientSays makes the entry group, AddService fills it and GroupSays renames it after a
 * collision. For a scan, BrowserSays opens resolvers, Resolved reads what they find and Gather
 * rebuilds the list that ServicesSeen returns.
 */
#include "net/nearby_dnssd.h"

#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>

#include "net/nearby_protocol.h"
#include "net/protocol.h"

namespace net {

// One resolver a service, kept open: it calls again whenever the service's TXT changes.
struct Resolving {
  // Owned by the client: BrowserSays frees it when the service goes, otherwise it is freed with
  // the client. Copies of this struct share the pointer.
  AvahiServiceResolver* resolver = nullptr;
  AvahiIfIndex interface = AVAHI_IF_UNSPEC;
  std::string name;
  bool resolved = false;
  ServiceSeen seen;
};

// The callbacks hold a raw pointer to this object, so it lives on the heap and stays put while its
// DnsSdLink is moved.
struct DnsSd {
  AvahiSimplePoll* poll = nullptr;
  AvahiClient* client = nullptr;
  // Never cleared once set: a link whose daemon has gone stays dead, and a new one must be opened.
  bool failed = false;
  // The host's
  AvahiEntryGroup* group = nullptr;
  std::string name;  // as published: another name after a collision
  // Nonzero only for a host; ClientSays goes by this to tell publishing from browsing.
  uint16_t port = 0;
  int seats = 0;
  bool underway = false;
  // The scan's
  AvahiServiceBrowser* browser = nullptr;
  std::vector<Resolving> resolving;
  std::vector<ServiceSeen> seen;
};

namespace {

constexpr int IterationsPerStep = 8;
constexpr size_t ServicesKept = 64;

// The caller frees the list. Each call adds at the front, so the name comes first, but ReadTxt
// takes the pairs in any order.
AvahiStringList* Txt(const DnsSd& d) {
  return avahi_string_list_add_printf(
      avahi_string_list_add_printf(avahi_string_list_add_printf(nullptr, "underway=%d", d.underway ? 1 : 0),
                                   "seats=%d", d.seats),
      "name=%s", NearbyName(d.name).c_str());
}

void AddService(DnsSd& d, AvahiEntryGroup* g);

void GroupSays(AvahiEntryGroup* g, AvahiEntryGroupState state, void* data) {
  DnsSd& d = *static_cast<DnsSd*>(data);
  if (state != AVAHI_ENTRY_GROUP_COLLISION) return;
  // Another machine publishes that name: the daemon's next one ("name #2").
  char* other = avahi_alternative_service_name(d.name.c_str());
  d.name = other;
  avahi_free(other);
  // The group must be emptied before the service is added under its new name.
  avahi_entry_group_reset(g);
  AddService(d, g);
}

void AddService(DnsSd& d, AvahiEntryGroup* g) {
  AvahiStringList* txt = Txt(d);
  if (avahi_entry_group_add_service_strlst(g, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0), d.name.c_str(),
                                           DnsSdType, nullptr, nullptr, d.port, txt) == 0)
    avahi_entry_group_commit(g);
  // Avahi has taken its own copy by now, so the list is freed whether or not the add succeeded.
  avahi_string_list_free(txt);
}

// Built from pointer and size, because a TXT string may contain zero bytes. Strings beyond the
// sixteenth are ignored.
std::vector<std::string> Strings(AvahiStringList* txt) {
  std::vector<std::string> out;
  for (AvahiStringList* t = txt; t && out.size() < 16; t = avahi_string_list_get_next(t))
    out.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(t)), avahi_string_list_get_size(t));
  return out;
}

// A service resolved alike through two interfaces is listed once; the same name at two addresses
// is listed twice.
void Gather(DnsSd& d) {
  d.seen.clear();
  for (const Resolving& r : d.resolving)
    if (r.resolved && std::find(d.seen.begin(), d.seen.end(), r.seen) == d.seen.end()) d.seen.push_back(r.seen);
}

void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
              const char*, const char*, const char*, const AvahiAddress* a, uint16_t port, AvahiStringList* txt,
              AvahiLookupResultFlags, void* data) {
  DnsSd& d = *static_cast<DnsSd*>(data);
  auto it = std::find_if(d.resolving.begin(), d.resolving.end(), [&](const Resolving& r) { return r.resolver == resolver; });
  if (it == d.resolving.end()) return;
  ServiceSeen seen;
  // A failed lookup or an unreadable TXT record clears the flag, so a service listed earlier drops
  // out until a good result comes.
  it->resolved = event == AVAHI_RESOLVER_FOUND && a && a->proto == AVAHI_PROTO_INET && port != 0 &&
                 ReadTxt(Strings(txt), seen);
  if (it->resolved) {
    // Set after ReadTxt, which overwrites the whole struct. Avahi gives the address in network
    // order and the port in host order.
    seen.address = ntohl(a->data.ipv4.address);
    seen.port = port;
    it->seen = seen;
  }
  Gather(d);
}

void BrowserSays(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                 const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* data) {
  DnsSd& d = *static_cast<DnsSd*>(data);
  // The same name on two interfaces is two entries, each with its own resolver, because the daemon
  // reports arrival and removal for each interface.
  auto same = [&](const Resolving& r) { return r.interface == interface && r.name == name; };
  if (event == AVAHI_BROWSER_NEW && d.resolving.size() < ServicesKept &&
      std::none_of(d.resolving.begin(), d.resolving.end(), same)) {
    AvahiServiceResolver* r = avahi_service_resolver_new(d.client, interface, protocol, name, type, domain,
                                                         AVAHI_PROTO_INET, AvahiLookupFlags(0), Resolved, &d);
    if (r) {
      Resolving fresh;
      fresh.resolver = r;
      fresh.interface = interface;
      fresh.name = name;
      d.resolving.push_back(fresh);
    }
  } else if (event == AVAHI_BROWSER_REMOVE) {
    // Freed before the erase, which would lose the only pointers to them.
    for (const Resolving& r : d.resolving)
      if (same(r)) avahi_service_resolver_free(r.resolver);
    std::erase_if(d.resolving, same);
    Gather(d);
  }
}

void ClientSays(AvahiClient* c, AvahiClientState state, void* data) {
  DnsSd& d = *static_cast<DnsSd*>(data);
  if (state == AVAHI_CLIENT_FAILURE) d.failed = true;
  // The daemon calls before avahi_client_new returns: the client is the one it names.
  if (state == AVAHI_CLIENT_S_RUNNING && d.port != 0 && !d.group) {
    d.client = c;
    d.group = avahi_entry_group_new(c, GroupSays, &d);
    if (d.group) AddService(d, d.group);
  }
}

DnsSdLink Open(DnsSdLink d) {
  d->poll = avahi_simple_poll_new();
  if (!d->poll) return nullptr;
  int error = 0;
  d->client = avahi_client_new(avahi_simple_poll_get(d->poll), AvahiClientFlags(0), ClientSays, d.get(), &error);
  // On failure the link goes out of scope here, and DnsSdEnd frees whatever had been made.
  if (!d->client || d->failed) return nullptr;
  return d;
}

}  // namespace

void DnsSdEnd::operator()(DnsSd* d) const {
  // The client goes before the poll, since its watches and timeouts are registered there.
  if (d->client) avahi_client_free(d->client);  // with its group, browser and resolvers
  if (d->poll) avahi_simple_poll_free(d->poll);
  delete d;
}

DnsSdLink BrowseDnsSd() {
  DnsSdLink d = Open(DnsSdLink(new DnsSd));
  if (!d) return nullptr;
  d->browser = avahi_service_browser_new(d->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, DnsSdType, nullptr,
                                         AvahiLookupFlags(0), BrowserSays, d.get());
  return d->browser ? std::move(d) : nullptr;
}

DnsSdLink PublishDnsSd(const std::string& name, uint16_t port, int seats, bool underway) {
  DnsSdLink d(new DnsSd);
  // All fields are filled before Open, because ClientSays may publish from them while
  // avahi_client_new is still running.
  d->name = NearbyName(name);
  d->port = port;
  d->seats = seats;
  d->underway = underway;
  return Open(std::move(d));
}

void StepDnsSd(DnsSd& d) {
  // The zero timeout makes an iteration return at once when nothing is waiting, and the cap bounds
  // the work of one step.
  for (int i = 0; i < IterationsPerStep && !d.failed; ++i)
    if (avahi_simple_poll_iterate(d.poll, 0) != 0) break;
  if (d.failed) {
    d.resolving.clear();  // freed with the client
    d.seen.clear();
  }
}

void UpdateDnsSd(DnsSd& d, int seats, bool underway) {
  if (d.failed || (seats == d.seats && underway == d.underway)) return;
  // Stored even when there is no group to update yet, so that a service added later carries the
  // current values.
  d.seats = seats;
  d.underway = underway;
  if (!d.group || avahi_entry_group_is_empty(d.group)) return;
  AvahiStringList* txt = Txt(d);
  avahi_entry_group_update_service_txt_strlst(d.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                              d.name.c_str(), DnsSdType, nullptr, txt);
  avahi_string_list_free(txt);
}

const std::vector<ServiceSeen>& ServicesSeen(const DnsSd& d) { return d.seen; }

bool ReadTxt(const std::vector<std::string>& txt, ServiceSeen& out) {
  ServiceSeen s;
  bool name = false, seats = false, underway = false;
  for (const std::string& pair : txt) {
    // Split at the first '=', so "name=a=b" gives the name "a=b".
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = pair.substr(0, eq), value = pair.substr(eq + 1);
    if (key == "name") {
      s.name = NearbyName(value);
      name = !s.name.empty();
    } else if (key == "seats" && value.size() == 1 && value[0] >= '0' && value[0] <= '0' + MaxMachines) {
      s.seats = value[0] - '0';
      seats = true;
    } else if (key == "underway" && (value == "0" || value == "1")) {
      s.underway = value == "1";
      underway = true;
    }
  }
  // `out` is left untouched unless all three fields were read.
  if (!name || !seats || !underway) return false;
  out = s;
  return true;
}

}  // namespace net
