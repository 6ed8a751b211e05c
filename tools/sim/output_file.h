// Where kolbrin-sim writes: the dump file, written as the usual command-line tools
// write a file (through a symbolic link, into a FIFO or a device), except that an
// existing regular file keeps its old content until the new one is complete: that is
// written to a file beside it and renamed over it. And the check that nothing written
// to the report was lost.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

struct OutputFile {
  std::string path;
  int fd = -1;           // where the new content goes: the file itself, or `temp`
  bool created = false;  // the open made it: a run that does not finish removes it again
  bool regular = false;
  std::string temp;    // beside `target`, renamed over it once complete; empty: written in place
  std::string target;  // the regular file `path` names, its links followed
};

// Opens the path for writing and changes nothing in it yet; a FIFO waits for its
// reader here. Refuses a directory and a regular file that nobody may write (even for
// root, so a file kept read-only stays as it is). For an existing regular file it makes
// the file the new content is written to, beside the file (after its links), with the
// file's permissions, owner and group; where that cannot be (a folder nobody may write
// in, a file with other hard links, an owner that cannot be kept) the file is written in
// place, as a shell redirection writes. False with a one-line reason. While a file the
// open made is held, SIGINT, SIGTERM and SIGHUP remove it before the end.
bool OpenOutputFile(OutputFile& file, std::string& error);
// Replaces what the file holds by what `write` prints, and closes it. False with a
// one-line reason; a file the open made is then removed, and an existing regular file
// keeps its old content (unless written in place).
bool WriteOutputFile(OutputFile& file, const std::function<void(FILE*)>& write, std::string& error);
// Closes the file unwritten; one the open made is removed.
void AbandonOutputFile(OutputFile& file);

// Flushes the stream; false with a one-line reason when anything written to it since
// it was opened was lost (a full disk, a closed terminal).
bool StreamWritten(FILE* stream, std::string& error);
