// kolbrin-online-soak: whole online sessions in one process over a lossy link, with
// guests dropping out and coming back and a watcher coming and going, and what it saw.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/session.h"
#include "tools/soak/online_soak.h"
#include "tools/soak/soak.h"

namespace {

const char* const Usage =
    "usage: kolbrin-online-soak [--minutes M] [--seed S] [--delay MS] [--loss PERCENT] [--data DIR]\n"
    "  --minutes M      minutes of the session's clock (default 60)\n"
    "  --seed S         the seed of everything that happens (default 1)\n"
    "  --delay MS       one way, with a fifth of it as jitter (default 50)\n"
    "  --loss PERCENT   packets lost (default 5)\n"
    "Ctrl-C ends a run early with its report.\n";

// Only asks the run to stop; main then goes on to print the report.
void Stop(int) { soak::StopSoak(); }

}  // namespace

// The exit status is 0 when all held, 1 for a failed check or too long a stand, and 2 for bad
// arguments or a run that could not be made.
int main(int argc, char** argv) {
  soak::OnlineOptions o;
  o.dataDir = KOLBRIN_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option here takes a value, so the index moves on at once. With none left, value is
    // null and the option is refused.
    const char* value = i + 1 < argc ? argv[++i] : nullptr;
    char* end = nullptr;
    const double n = value ? std::strtod(value, &end) : -1;
    // The whole text must be a number: "5x" stops at the x and fails. A missing value never
    // reaches the look at end, which would still be null.
    const bool number = value && *value && *end == '\0' && n >= 0;
    // Minutes may be a fraction, up to a day's 1440. A delay of 50 sets a jitter of 50 / 5 = 10
    // and keeps the loss already chosen, so --delay and --loss may come in either order.
    if (arg == "--minutes" && number && n > 0 && n <= 24 * 60) o.minutes = n;
    else if (arg == "--seed" && number) o.seed = static_cast<uint64_t>(n);
    else if (arg == "--delay" && number && n <= 1000) o.link = {static_cast<int>(n), static_cast<int>(n) / 5, o.link.lossPercent, 0};
    else if (arg == "--loss" && number && n <= 50) o.link.lossPercent = static_cast<int>(n);
    else if (arg == "--data" && value) o.dataDir = value;
    else {
      std::fprintf(stderr, "kolbrin-online-soak: bad option %s\n%s", arg.c_str(), Usage);
      return 2;
    }
  }
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  soak::OnlineReport r;
  std::string error;
  if (soak::RunOnlineSoak(o, r, error) != 0) {
    std::fprintf(stderr, "kolbrin-online-soak: %s\n", error.c_str());
    return 2;
  }
  // A step is 16 ms of the session's clock, so 3750 steps make one minute.
  const double minutes = r.steps * 16 / 60000.0;
  // The delay is one way, so 50 is shown as a round trip of 100 ms.
  std::printf("online soak: seed %llu, %.1f minutes of session at %d ms round trips and %d %% loss, in %.0f s\n",
              static_cast<unsigned long long>(o.seed), minutes, 2 * o.link.delayMs, o.link.lossPercent, r.seconds);
  std::printf("%ld passes of all machines, %ld tallies; %ld guests dropped out, %ld came back; a watcher joined %ld"
              " times and left %ld\n", r.passes, r.matches, r.dropOuts, r.comebacks, r.watcherJoins, r.watcherLeaves);
  std::printf("games compared with the host's byte for byte: %ld; rollbacks %ld, the longest %d frames\n",
              r.comparedStates, r.rollbacks, r.longestRollback);
  std::printf("longest wait for a frame %ld passes, longest stand of a match %d passes (the prediction window: %d)\n",
              r.longestWait, r.longestStand, net::MaxRollback);
  // Over 60 minutes, 36864000 bytes are 36000 KB in 3600 seconds, or 10.0 KB/s. A run stopped
  // before its first step shows 0.0 instead of dividing by zero.
  std::printf("sent %.1f KB/s in all; memory: resident %ld KiB after a tenth, %ld KiB at the end, peak %ld KiB\n",
              minutes > 0 ? r.bytesSent / 1024.0 / (minutes * 60) : 0.0, r.rssAtTenthKb, r.rssAtEndKb, r.peakRssKb);
  if (!r.failure.empty()) {
    std::printf("FAILED at step %ld (seed %llu): %s\n", r.failedStep, static_cast<unsigned long long>(o.seed),
                r.failure.c_str());
    return 1;
  }
  // A stand of exactly MaxRollback passes is allowed. This is judged only when the run itself
  // found no failure.
  if (r.longestStand > net::MaxRollback) {
    std::printf("FAILED: a match stood still longer than the prediction window\n");
    return 1;
  }
  std::printf("all checks held\n");
  return 0;
}
