// Host folders as the DOS layer sees them: case-free name lookup over listings that
// are kept, and follow the DOS layer's own changes, until the folder's modification time
// moves otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc::internal {

// The entry of the host folder whose name matches `dosName` (code page 852) without
// regard to case: the exact name when it is there, else the first match of the
// listing; nothing when none matches or the folder cannot be read.
std::optional<std::string> findInFolder(const std::string& hostFolder, std::string_view dosName);
// The DOS layer is about to create, delete or rename `hostPath`, and has done so (or
// tried): a listing that still holds takes the change, any other is read again.
void folderChanged(const std::string& hostPath);
void folderChangeDone(const std::string& hostPath);
// How many times a folder has been read since the program started.
uint64_t folderListingsRead();
void forgetFolders();

}  // namespace pc::internal
