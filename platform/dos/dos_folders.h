// Host folders as the DOS layer sees them: case-free name lookup over listings that
// are kept until the DOS layer changes the folder or its modification time moves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc::internal {

// The entry of the host folder whose name matches `dosName` (code page 852) without
// regard to case: the exact name when it is there, else the first match of the
// listing; nothing when none matches or the folder cannot be read.
std::optional<std::string> findInFolder(const std::string& hostFolder, std::string_view dosName);
// The DOS layer created, deleted or renamed `hostPath`: its folder is read again.
void folderChanged(const std::string& hostPath);
void forgetFolders();

}  // namespace pc::internal
