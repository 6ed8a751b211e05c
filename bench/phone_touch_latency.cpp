// How long a touch on a phone's pad page takes to reach the game, on the loopback:
// the pad server as the game runs it, one page in headless Chromium driven by
// tests/browser/touch_latency.mjs, which stamps the wall clock right before each touch.
// This program reads the phone as the game reads a pad, stamping the wall clock when a
// new state shows, and answers each with a buzz, which the page stamps as it arrives.
//
//   seen:      touch -> the server has the new state (read every 0.1 ms)
//   pass:      touch -> the first pass that has it, read as the game reads its pads,
//              60 passes a second on a thread of their own (adds 0 to 16.7 ms)
//   round trip touch -> the buzz for it back in the browser
//
// Usage: phone_touch_latency [TOUCHES]   (default 200; run it as root inside a network
// namespace of its own: `ip netns add lat; ip -n lat link set lo up;
// ip netns exec lat build/bench/phone_touch_latency`)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/phone_server.h"

namespace {

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Seen {
  uint32_t sequence;
  double at;  // ms since the epoch
};

void Report(const char* what, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  std::printf("%-11s median %6.2f ms, 90th percentile %6.2f ms, min %6.2f, max %6.2f, count %zu\n", what, at(0.5),
              at(0.9), ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int touches = argc > 1 ? std::atoi(argv[1]) : 200;
  if (touches < 1 || touches > 100000) {
    std::fprintf(stderr, "usage: phone_touch_latency [TOUCHES 1-100000]\n");
    return 2;
  }
  phones::PhoneServerSettings settings;
  settings.address = "127.0.0.1";
  settings.secret = "0123456789abcdef0123456789abcdef";
  std::ifstream page(KOLBRIN_DATA_DIR "/Phone/pad.html", std::ios::binary);
  settings.page.assign(std::istreambuf_iterator<char>(page), {});
  std::string error;
  phones::PhoneServer* server = settings.page.empty() ? nullptr : phones::StartPhoneServer(settings, error);
  if (!server) {
    std::fprintf(stderr, "phone_touch_latency: no server: %s\n", settings.page.empty() ? "no pad page" : error.c_str());
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(phones::PhonePort(*server)) + "/" + settings.secret;
  const std::string command = "node " KOLBRIN_SOURCE_DIR "/tests/browser/touch_latency.mjs " + url + " " +
                              std::to_string(touches);
  FILE* browser = popen(command.c_str(), "r");
  if (!browser) {
    std::fprintf(stderr, "phone_touch_latency: cannot run %s\n", command.c_str());
    return 1;
  }

  // The game's passes, on their own clock.
  std::vector<Seen> passes;
  std::atomic<bool> done{false};
  std::thread passer([&] {
    auto next = std::chrono::steady_clock::now();
    while (!done) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      passes.push_back({phones::ReadPhone(*server, 0).sequence, WallMs()});
    }
  });

  // The phone's reader: it takes the first phone a seat, and each new state a buzz.
  std::vector<Seen> seen;
  std::thread reader([&] {
    bool seated = false;
    uint32_t last = 0;
    while (!done && static_cast<int>(seen.size()) < touches) {
      const phones::PhoneView view = phones::ReadPhone(*server, 0);
      const double at = WallMs();
      if (!view.on) {  // gone: a page that comes back says hello again
        seated = false;
        last = 0;
      }
      if (view.on && !seated) {
        phones::PhoneSeat seat{1, 1, {}};
        std::copy(std::begin(view.secret), std::end(view.secret), seat.secret);
        phones::TellPhone(*server, 0, seat);
        seated = true;
      }
      // The page's first state comes with its hello; every one after is a touch.
      if (view.on && view.sequence != last) {
        if (last != 0) {
          seen.push_back({view.sequence, at});
          phones::TellPhone(*server, 0, phones::PhoneBuzz{phones::Buzz::UnitSent});
        }
        last = view.sequence;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  std::vector<std::pair<double, double>> sent;  // wall ms before the touch, buzz heard
  char line[256];
  while (std::fgets(line, sizeof line, browser)) {
    int i = 0;
    double before = 0, heard = 0;
    if (std::sscanf(line, "touch %d %lf %lf", &i, &before, &heard) == 3) sent.push_back({before, heard});
    else std::fputs(line, stderr);
  }
  // The browser ends once the buzz for its last touch came back: all is seen by then.
  const int status = pclose(browser);
  done = true;
  reader.join();
  passer.join();
  phones::StopPhoneServer(server);
  if (status != 0 || sent.size() != seen.size()) {
    std::fprintf(stderr, "phone_touch_latency: %zu touches, %zu states seen (browser status %d)\n", sent.size(),
                 seen.size(), status);
    return 1;
  }

  std::vector<double> toSeen, toPass, roundTrip;
  for (size_t i = 0; i < sent.size(); ++i) {
    toSeen.push_back(seen[i].at - sent[i].first);
    // Sequences only grow (a page numbers its states from 1 and this run is short).
    const auto pass = std::find_if(passes.begin(), passes.end(), [&](const Seen& p) { return p.sequence >= seen[i].sequence; });
    if (pass != passes.end()) toPass.push_back(pass->at - sent[i].first);
    roundTrip.push_back(sent[i].second - sent[i].first);
  }
  std::printf("phone touch latency on the loopback, %zu touches on the decide button:\n", sent.size());
  Report("seen", toSeen);
  Report("pass", toPass);
  Report("round trip", roundTrip);
  return 0;
}
