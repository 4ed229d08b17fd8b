// Host descriptors of files the program closed after reading, kept open for a while:
// the same file opened again (a text file read one open per text, a picture drawn on
// every redraw) costs one look at its path instead of an open.
#pragma once

#include <sys/stat.h>

#include <string>

namespace pc::internal {

// Keeps `fd`, open for reading on the host file `host` that `identity` (its fstat)
// describes; the oldest kept descriptor is closed when there are too many.
void keepFile(const std::string& host, int fd, const struct stat& identity);
// The kept descriptor of `host` when `now` (a stat of the path) shows the same file
// with the same owner and mode, or -1; it is no longer kept either way.
int takeKeptFile(const std::string& host, const struct stat& now);
// The DOS layer changes what `host` names (a create, delete or rename): its kept
// descriptor is closed, so a deleted file's room is given back at once.
void forgetKeptFile(const std::string& host);
void forgetKeptFiles();

}  // namespace pc::internal
