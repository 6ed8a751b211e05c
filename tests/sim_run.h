// kolbrin-sim run in-process on a command line, its report and errors read back.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/sim/sim.h"

struct SimRun {
  int status;
  std::string out, err;
};

inline std::string ReadBack(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// The program's name and `args`, as main hands them on; `args` must outlive the result.
inline std::vector<const char*> Argv(std::vector<std::string>& args) {
  args.insert(args.begin(), "kolbrin-sim");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return argv;
}

// The report goes to `out` when given (closed here), else to a file read back.
inline SimRun Sim(std::vector<std::string> args, FILE* out = nullptr) {
  const std::vector<const char*> argv = Argv(args);
  FILE* report = out ? out : std::tmpfile();
  FILE* err = std::tmpfile();
  const int status = RunSim(static_cast<int>(argv.size()), argv.data(), report, err);
  std::string text;
  if (out)
    std::fclose(out);
  else
    text = ReadBack(report);
  return {status, text, ReadBack(err)};
}
