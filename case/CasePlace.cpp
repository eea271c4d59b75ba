// Who runs the program and where a recording's case is kept by default.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "case/CaseFile.h"
#include "export/Sha256.h"

namespace {

constexpr size_t kNameDigits = 64;

bool IsHexName(const std::string& text)
{
    if (text.empty() || text.size() > kNameDigits) {
        return false;
    }
    for (const char c : text) {
        if (isxdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string CaseUserName()
{
    char login[256] = {};
    if (getlogin_r(login, sizeof login) == 0 && login[0] != '\0') {
        return login;
    }
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    return std::to_string(static_cast<unsigned long>(geteuid()));
}

std::string DefaultCasePath(const std::string& identity)
{
    std::string folder;
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    if (data != nullptr && data[0] == '/') {
        folder = data;
    } else if (home != nullptr && home[0] != '\0') {
        folder = std::string(home) + "/.local/share";
    } else {
        return std::string();
    }
    // An identity that is no short hex text (a set's, joining several) is named by its hash: the
    // name stays short and holds no character a path would take for something else.
    std::string name = identity;
    if (!IsHexName(identity)) {
        Sha256 hash;
        hash.Update(identity.data(), identity.size());
        name = hash.FinishHex();
    }
    return folder + "/kvrplayer/cases/" + name + ".kvrcase";
}
