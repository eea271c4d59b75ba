/*
 * Path helpers: FolderOf cuts the text at the last slash, and MakeFolders creates each prefix of a
 * path in turn.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <sys/stat.h>

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : file.substr(0, slash);
}

int MakeFolders(const std::string& folder)
{
    // The search starts at 1 so that a leading slash is not a prefix: "/a/b" tries "/a" and then
    // "/a/b". A prefix that already exists (EEXIST) is passed over.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    struct stat status {};
    // EEXIST is also returned for a file of that name, so this stat confirms the end of the path
    // is a folder.
    if (stat(folder.c_str(), &status) != 0) {
        return errno;
    }
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}
