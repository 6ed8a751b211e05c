// Where kolbrin-sim writes: the dump file, written as the usual command-line tools
// write a file (in place, through a symbolic link, into a FIFO or a device), and the
// check that nothing written to the report was lost.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct OutputFile {
  std::string path;
  int fd = -1;
  bool created = false;  // the open made it: a run that does not finish removes it again
  bool regular = false;
};

// Opens the path for writing and changes nothing in it yet; a FIFO waits for its
// reader here. Refuses a directory and a regular file that nobody may write (even for
// root, so a file kept read-only stays as it is). False with a one-line reason. While
// a file the open made is held, SIGINT, SIGTERM and SIGHUP remove it before the end.
bool OpenOutputFile(OutputFile& file, std::string& error);
// Replaces what the file holds by what `write` prints, and closes it. False with a
// one-line reason; a file the open made is then removed.
bool WriteOutputFile(OutputFile& file, const std::function<void(FILE*)>& write, std::string& error);
// Closes the file unwritten; one the open made is removed.
void AbandonOutputFile(OutputFile& file);

// Flushes the stream; false with a one-line reason when anything written to it since
// it was opened was lost (a full disk, a closed terminal).
bool StreamWritten(FILE* stream, std::string& error);
