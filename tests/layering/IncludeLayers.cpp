/*
 * Checks a source tree against the layer order in its layers.txt, and checks the README's numbered
 * layer list against the same file. CheckIncludeLayers reads the order into a map from folder to
 * layer number. It then walks every top folder except hidden and build ones, places each source in
 * the deepest ordered folder of its path or in a folder above the core, and collects every include
 * line with that placement. Angled includes are judged by whether their folder builds without Qt
 * and SDL, and quoted ones by naming, placement and LayerRule. Pairs of folders that include each
 * other are added, and the result is sorted by file, line and rule.
 */
#include "tests/layering/IncludeLayers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char kLayersFile[] = "layers.txt";
const char kReadmeFile[] = "README.md";
// The README line that opens the layer list must start with this text.
const char kReadmeListIntro[] = "Layers, bottom up";

// Above the core: they may include any layer (tools/ with the exception below).
const std::set<std::string> kAboveCore = {"tools", "bench", "fuzz", "tests", "dist"};
// The window code, which kvrtool never includes: everything under these folders may use Qt and
// SDL. Every other folder of the order builds where neither is installed.
const std::set<std::string> kWindowFolders = {"resources", "ui", "app"};
// Above the core but built without Qt and SDL.
const std::set<std::string> kWindowFreeAboveCore = {"tools", "fuzz"};

// One include line as read, before any rule is applied; fromFolder is the PlacedFolder of the file
// that holds the line.
struct Include {
    std::string file;
    std::string fromFolder;   // the folder of the order the file belongs to, "" when none
    int line = 0;
    std::string header;       // as written between the quotes or angle brackets
    bool angled = false;
};

// Each folder of the order with its layer's number, bottom up from 0.
using LayerOf = std::map<std::string, int>;

// Only these four extensions are read; other files in the tree are passed over.
bool IsSourceFile(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

bool IsSkippedFolder(const std::string& name)
{
    // A prefix test, so build, buildRelease and build-debug are all skipped, as is every name
    // starting with a dot.
    return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0;
}

// The first path component, or "" for a bare name; for example, ui/views/CCamera.h gives ui and
// Sha256.h gives "".
std::string TopFolder(const std::string& relative)
{
    const size_t slash = relative.find('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::string ParentFolder(const std::string& relative)
{
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// The deepest folder of a path that the order names, or a folder above the core; "" when none.
std::string PlacedFolder(const LayerOf& layerOf, const std::string& relative)
{
    // Walks up from the file's own folder, so the deepest match wins: ui/views/x/A.cpp places in
    // ui/views, while ui/Stray.cpp places nowhere unless ui itself is ordered.
    for (std::string folder = ParentFolder(relative); !folder.empty(); folder = ParentFolder(folder)) {
        if (layerOf.count(folder) != 0 || kAboveCore.count(folder) != 0) {
            return folder;
        }
    }
    return "";
}

bool IsWindowCode(const std::string& folder)
{
    // The added slash lets a bare name such as app count as its own top folder.
    return kWindowFolders.count(TopFolder(folder + "/")) != 0;
}

bool BuildsWithoutWindow(const LayerOf& layerOf, const std::string& folder)
{
    // An empty folder, or a folder above the core outside kWindowFreeAboveCore (tests, for
    // example), is not held to the rule.
    return (layerOf.count(folder) != 0 && !IsWindowCode(folder)) || kWindowFreeAboveCore.count(folder) != 0;
}

void ReadIncludes(const fs::path& path, const std::string& relative, const std::string& folder,
                  std::vector<Include>& out)
{
    // Captures the bracket kind and the name, allowing blanks around the #; for example, `#
    // include <SDL.h>` gives < and SDL.h. Lines inside comments or #if 0 blocks match the same
    // way.
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    // An unreadable file yields no lines, and so no includes and no violation.
    std::ifstream in(path);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::smatch match;
        if (std::regex_search(text, match, kInclude)) {
            out.push_back({relative, folder, line, match[2].str(), match[1].str() == "<"});
        }
    }
}

bool IsWindowHeader(const std::string& header)
{
    // QWidget, QtCore/QString and SDL.h all match, because a Q followed by a capital, or a name
    // starting with Qt or SDL, counts as window code.
    return (header.size() > 1 && header[0] == 'Q' && std::isupper(static_cast<unsigned char>(header[1]))) ||
           header.rfind("Qt", 0) == 0 || header.rfind("SDL", 0) == 0;
}

// The rule an include from one placed folder to another breaks, or "" when it keeps them all.
std::string LayerRule(const LayerOf& layerOf, const std::string& from, const std::string& to)
{
    // Includes within one folder are always allowed.
    if (from == to) {
        return "";
    }
    const auto fromLayer = layerOf.find(from);
    // An ordered folder may include its own layer or any layer below it, but never a folder above
    // the core; for example, layer 2 including layer 1 passes, and the reverse fails.
    if (fromLayer != layerOf.end()) {
        const auto toLayer = layerOf.find(to);
        if (toLayer == layerOf.end()) {
            return from + "/ is below " + to + "/, which stands above the core";
        }
        if (toLayer->second > fromLayer->second) {
            return from + "/ includes " + to + "/, a layer above its own";
        }
        return "";
    }
    // Folders above the core are free of layer limits; only tools is kept from the window folders.
    if (from == "tools" && IsWindowCode(to)) {
        return "tools/ never includes the window code (" + to + "/)";
    }
    return "";
}

void CheckMutualFolders(const LayerOf& layerOf, const std::vector<Include>& includes,
                        std::vector<LayerViolation>& out)
{
    // The first include of each direction between two folders.
    std::map<std::pair<std::string, std::string>, const Include*> firstEdge;
    for (const Include& include : includes) {
        const std::string to = PlacedFolder(layerOf, include.header);
        // Only quoted includes between two different placed folders count, and emplace keeps the
        // first one met in each direction, whose line is the one reported.
        if (!include.angled && !include.fromFolder.empty() && !to.empty() && to != include.fromFolder) {
            firstEdge.emplace(std::make_pair(include.fromFolder, to), &include);
        }
    }
    for (const auto& [edge, include] : firstEdge) {
        // A pair across layers is already named by the include that runs upwards.
        const bool bothAllowed = LayerRule(layerOf, edge.first, edge.second).empty() &&
                                 LayerRule(layerOf, edge.second, edge.first).empty();
        // Each direction of a mutual pair is reported at its own first include, so one pair gives
        // two violations.
        if (bothAllowed && firstEdge.count({edge.second, edge.first}) != 0) {
            out.push_back({include->file, include->line,
                           edge.first + "/ and " + edge.second + "/ include each other"});
        }
    }
}

std::string LayerOrderProblem(int result)
{
    // Maps a failed read to its message; any other code gives "".
    switch (result) {
    case kLayerOrderUnreadable:
        return "the layer order cannot be read";
    case kLayerOrderEmpty:
        return "names no layer";
    case kLayerOrderFolderTwice:
        return "names a folder twice";
    default:
        return "";
    }
}

// The folders at the start of a list item ("`resources/`, `ui/shell/` (...)"), without their
// slashes; what follows the last of them is prose.
std::vector<std::string> ListedFolders(const std::string& item)
{
    std::vector<std::string> folders;
    size_t at = 0;
    while (true) {
        // Blanks and commas separate folders; the first character that is not a backtick ends the
        // list, so "`recording/` (notes `app/`)" gives only recording.
        while (at < item.size() && (item[at] == ' ' || item[at] == ',')) {
            ++at;
        }
        if (at >= item.size() || item[at] != '`') {
            return folders;
        }
        const size_t end = item.find('`', at + 1);
        if (end == std::string::npos) {
            return folders;
        }
        std::string folder = item.substr(at + 1, end - at - 1);
        // Trailing slashes are dropped so the names compare with layers.txt, which writes folders
        // without them.
        while (!folder.empty() && folder.back() == '/') {
            folder.pop_back();
        }
        folders.push_back(folder);
        at = end + 1;
    }
}

std::string JoinFolders(std::vector<std::string> folders)
{
    // Sorting makes the order within a layer irrelevant: `platform/`, `Tav/` and `Tav/`,
    // `platform/` both join to "Tav/, platform/".
    std::sort(folders.begin(), folders.end());
    std::string text;
    for (const std::string& folder : folders) {
        text += (text.empty() ? "" : ", ") + folder + "/";
    }
    return text;
}

}  // namespace

int ReadLayerOrder(const std::string& path, LayerOrder& order)
{
    // Cleared first, so after a repeated folder the order holds only the layers read before it.
    order.layers.clear();
    std::ifstream in(path);
    if (!in) {
        return kLayerOrderUnreadable;
    }
    std::set<std::string> seen;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        std::vector<std::string> layer;
        std::string folder;
        while (words >> folder) {
            // A '#' starts a comment only as a line's first word; later words starting with '#'
            // are read as folder names.
            if (layer.empty() && folder[0] == '#') {
                break;
            }
            // A folder repeated anywhere, in its own layer or in another, ends the read at once.
            if (!seen.insert(folder).second) {
                return kLayerOrderFolderTwice;
            }
            layer.push_back(folder);
        }
        // Blank and comment lines add no layer, so layer numbers count only real layers.
        if (!layer.empty()) {
            order.layers.push_back(layer);
        }
    }
    return order.layers.empty() ? kLayerOrderEmpty : kLayerOrderOk;
}

std::vector<LayerViolation> CheckIncludeLayers(const std::string& root)
{
    std::vector<LayerViolation> violations;
    std::error_code error;
    // A missing root gives a single violation, and nothing else is checked.
    if (!fs::is_directory(root, error)) {
        violations.push_back({root, 0, "not a readable tree"});
        return violations;
    }
    LayerOrder order;
    const int read = ReadLayerOrder((fs::path(root) / kLayersFile).string(), order);
    if (read != kLayerOrderOk) {
        violations.push_back({kLayersFile, 0, LayerOrderProblem(read)});
        return violations;
    }
    LayerOf layerOf;
    // Numbers follow the order of the non-empty lines: with "# bottom up / Tav platform /
    // recording / (blank) / ui/shell ui/views", Tav and platform get 0, recording 1, and ui/shell
    // and ui/views 2.
    for (size_t layer = 0; layer < order.layers.size(); ++layer) {
        for (const std::string& folder : order.layers[layer]) {
            layerOf[folder] = static_cast<int>(layer);
        }
    }

    std::vector<Include> includes;
    std::set<std::string> unplacedFolders;
    // Only folders are walked, so source files at the top of the tree itself are never read.
    for (const fs::directory_entry& top : fs::directory_iterator(root, error)) {
        if (!top.is_directory() || IsSkippedFolder(top.path().filename().string())) {
            continue;
        }
        // Errors go into `error` instead of being thrown.
        for (auto it = fs::recursive_directory_iterator(top.path(), error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (it->is_directory() && IsSkippedFolder(it->path().filename().string())) {
                // Pruning stops the walk from entering a skipped folder at any depth.
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || !IsSourceFile(it->path())) {
                continue;
            }
            const std::string relative = fs::relative(it->path(), root).generic_string();
            const std::string folder = PlacedFolder(layerOf, relative);
            if (folder.empty() && unplacedFolders.insert(ParentFolder(relative)).second) {
                violations.push_back(
                    {relative, 0, ParentFolder(relative) + "/ holds sources but is not in the layer order"});
            }
            ReadIncludes(it->path(), relative, folder, includes);
        }
    }

    for (const Include& include : includes) {
        if (include.angled) {
            // Angled includes are judged only as Qt or SDL headers and never against the layer or
            // naming rules.
            if (BuildsWithoutWindow(layerOf, include.fromFolder) && IsWindowHeader(include.header)) {
                violations.push_back({include.file, include.line,
                                      include.fromFolder + "/ builds without Qt and SDL but includes <" +
                                          include.header + ">"});
            }
            continue;
        }
        // A quoted include with no slash, such as "Sha256.h", is reported and checked no further.
        if (TopFolder(include.header).empty()) {
            violations.push_back({include.file, include.line,
                                  "project includes name their folder (\"" + include.header + "\")"});
            continue;
        }
        // The header is placed as a source would be, so "ui/Dialogs.h" finds no folder when only
        // ui's sub-folders are ordered.
        const std::string to = PlacedFolder(layerOf, include.header);
        if (to.empty()) {
            violations.push_back({include.file, include.line,
                                  "includes \"" + ParentFolder(include.header) +
                                      "/\", which is not a folder of the layer order"});
            continue;
        }
        const std::string rule = LayerRule(layerOf, include.fromFolder, to);
        // A file from an unplaced folder is not judged again for each include, because its folder
        // was already reported.
        if (!include.fromFolder.empty() && !rule.empty()) {
            violations.push_back({include.file, include.line, rule});
        }
    }
    // Mutual pairs are added after all single includes, so the same final sort covers them.
    CheckMutualFolders(layerOf, includes, violations);

    // Sorting by file, then line, then rule gives a fixed report; for example, of a mutual pair,
    // audio's violation comes before video's.
    std::sort(violations.begin(), violations.end(), [](const LayerViolation& a, const LayerViolation& b) {
        return std::tie(a.file, a.line, a.rule) < std::tie(b.file, b.line, b.rule);
    });
    return violations;
}

std::vector<LayerViolation> CheckReadmeLayerList(const std::string& root)
{
    std::vector<LayerViolation> violations;
    LayerOrder order;
    // The layers file is read first; if it fails, that failure is the only violation returned.
    const int read = ReadLayerOrder((fs::path(root) / kLayersFile).string(), order);
    if (read != kLayerOrderOk) {
        violations.push_back({kLayersFile, 0, LayerOrderProblem(read)});
        return violations;
    }
    std::ifstream in(fs::path(root) / kReadmeFile);
    if (!in) {
        violations.push_back({kReadmeFile, 0, "cannot be read"});
        return violations;
    }
    // The list is the run of numbered lines after the paragraph that introduces it.
    static const std::regex kItem(R"(^(\d+)\.\s+(.*)$)");
    std::string text;
    int line = 0;
    int introLine = 0;
    int lastLine = 0;
    size_t listed = 0;
    while (std::getline(in, text)) {
        ++line;
        // Lines before the one that starts with the intro text are skipped; the list is looked for
        // only after it.
        if (introLine == 0) {
            introLine = text.rfind(kReadmeListIntro, 0) == 0 ? line : 0;
            continue;
        }
        std::smatch match;
        // Lines before the first item are passed over; the first non-item line after an item ends
        // the list, so a later numbered line is never read.
        if (!std::regex_match(text, match, kItem)) {
            if (listed != 0) {
                break;
            }
            continue;
        }
        lastLine = line;
        const std::vector<std::string> folders = ListedFolders(match[2].str());
        // Items are matched to layers by position, not by their written number; an item beyond the
        // file's last layer is reported as extra.
        if (listed >= order.layers.size()) {
            violations.push_back({kReadmeFile, line,
                                  "layer " + std::to_string(listed + 1) + " (" + JoinFolders(folders) +
                                      ") is not in " + kLayersFile});
        } else if (JoinFolders(folders) != JoinFolders(order.layers[listed])) {
            violations.push_back({kReadmeFile, line,
                                  "layer " + std::to_string(listed + 1) + " lists " + JoinFolders(folders) + " but " +
                                      kLayersFile + " has " + JoinFolders(order.layers[listed])});
        }
        ++listed;
    }
    // Without the intro nothing was compared, so that is the only violation given.
    if (introLine == 0) {
        violations.push_back({kReadmeFile, 0, std::string("has no layer list (\"") + kReadmeListIntro + "\")"});
        return violations;
    }
    for (size_t missing = listed; missing < order.layers.size(); ++missing) {
        violations.push_back({kReadmeFile, lastLine,
                              "the layer list lacks layer " + std::to_string(missing + 1) + " of " + kLayersFile +
                                  " (" + JoinFolders(order.layers[missing]) + ")"});
    }
    return violations;
}

std::string DescribeViolations(const std::vector<LayerViolation>& violations)
{
    std::ostringstream text;
    for (const LayerViolation& violation : violations) {
        text << violation.file << ":" << violation.line << ": " << violation.rule << "\n";
    }
    return text.str();
}
