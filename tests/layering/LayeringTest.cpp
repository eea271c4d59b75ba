// The tree keeps the layer order of its layers.txt, and the check would see it broken: each case
// copies the tree's sources into a scratch folder, adds one wrong include and expects exactly the
// violations it causes, named by file and line. The README lists the same layers as the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/layering/IncludeLayers.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Copies the files at the tree's top (the layer order among them) and every folder except build
// trees and hidden ones.
void CopySources(const std::string& from, const std::string& to)
{
    // Only the top level is filtered here; deeper hidden and build folders are copied too, and
    // CheckIncludeLayers skips them itself.
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' || name.rfind("build", 0) == 0) {
            continue;
        }
        if (entry.is_directory() || entry.is_regular_file()) {
            // copy_options::recursive copies a whole folder; a plain file is copied on its own.
            fs::copy(entry.path(), fs::path(to) / name, fs::copy_options::recursive);
        }
    }
}

void WriteFile(const std::string& root, const std::string& file, const std::string& text)
{
    // Truncates, so an existing file holds only the new text.
    std::ofstream(fs::path(root) / file, std::ios::trunc) << text;
}

// Appends a line to a file of the scratch tree (creating it and its folder) and gives the
// line's number.
int AppendLine(const std::string& root, const std::string& file, const std::string& text)
{
    const fs::path path = fs::path(root) / file;
    fs::create_directories(path.parent_path());
    // Existing lines are counted first so the returned number is the appended line's, the same
    // number the checker reports; a file that did not exist counts 0 lines, giving 1.
    int lines = 0;
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            ++lines;
        }
    }
    std::ofstream(path, std::ios::app) << text << "\n";
    return lines + 1;
}

struct WrongInclude {
    const char* name;
    const char* file;
    const char* line;
    // The text appended to `file`; it is written there as a whole line.
    const char* rule;   // a part of the rule's text
};

}  // namespace

TEST(Layering, TheTreeKeepsItsLayerOrder)
{
    const std::vector<LayerViolation> violations = CheckIncludeLayers(KVR_SOURCE_DIR);
    EXPECT_TRUE(violations.empty()) << DescribeViolations(violations);
}

TEST(Layering, AWrongIncludeInAScratchCopyIsNamedByFileLineAndRule)
{
    // Each case expects exactly one violation, so each appended line must break one rule only;
    // ui/Stray.cpp's folder is unplaced, so its include is not judged again.
    const WrongInclude cases[] = {
        {"a layer including one above it", "recording/RecordTimes.cpp", "#include \"ui/views/CCamera.h\"",
         "recording/ includes ui/views/, a layer above its own"},
        {"a lower ui sub-folder including a higher one", "ui/shell/Dialogs.cpp",
         "#include \"ui/views/CCamera.h\"", "ui/shell/ includes ui/views/, a layer above its own"},
        {"kvrtool including a ui sub-folder", "tools/main.cpp", "#include \"ui/sound/WaveOut.h\"",
         "tools/ never includes the window code (ui/sound/)"},
        {"a source left in ui/ beside its sub-folders", "ui/Stray.cpp", "#include \"ui/shell/Dialogs.h\"",
         "ui/ holds sources but is not in the layer order"},
        {"an include of ui/ without its sub-folder", "app/main.cpp", "#include \"ui/Dialogs.h\"",
         "includes \"ui/\", which is not a folder of the layer order"},
        {"the core including a tool", "playback/PaceClock.cpp", "#include \"tools/CommandLine.h\"",
         "stands above the core"},
        {"Qt below the window code", "platform/Clock.cpp", "#include <QWidget>",
         "platform/ builds without Qt and SDL but includes <QWidget>"},
        {"SDL in kvrtool", "tools/main.cpp", "#  include <SDL.h>", "tools/ builds without Qt and SDL"},
        {"kvrtool including the window code", "tools/main.cpp", "#include \"app/CKvrPlayerDlg.h\"",
         "tools/ never includes the window code (app/)"},
        {"a folder outside the order", "timeline/TimelineRuns.cpp", "#include \"recording/RecordTimes.h\"",
         "timeline/ holds sources but is not in the layer order"},
        {"an include without its folder", "export/Sha256.cpp", "#include \"Sha256.h\"",
         "project includes name their folder"},
    };
    for (const WrongInclude& wrong : cases) {
        SCOPED_TRACE(wrong.name);
        // A fresh copy for each case keeps one case's appended line out of the next case.
        TempDir scratch;
        CopySources(KVR_SOURCE_DIR, scratch.Path());
        const int line = AppendLine(scratch.Path(), wrong.file, wrong.line);

        const std::vector<LayerViolation> violations = CheckIncludeLayers(scratch.Path());
        // ASSERT stops the case before violations[0] is read from an empty or longer list.
        ASSERT_EQ(violations.size(), 1u) << DescribeViolations(violations);
        EXPECT_EQ(violations[0].file, wrong.file);
        // A folder that is not in the order is named once, at no line of its own.
        if (std::string(wrong.rule).find("not in the layer order") == std::string::npos) {
            EXPECT_EQ(violations[0].line, line);
        }
        // Only part of the rule is matched, so a short text like "stands above the core" stands
        // for the whole message.
        EXPECT_NE(violations[0].rule.find(wrong.rule), std::string::npos) << violations[0].rule;
    }
}

TEST(Layering, TwoFoldersOfOneLayerMayNotIncludeEachOther)
{
    TempDir scratch;
    CopySources(KVR_SOURCE_DIR, scratch.Path());
    const int audioLine = AppendLine(scratch.Path(), "audio/MuLaw.cpp", "#include \"video/DecodedFrame.h\"");
    // With audio including video alone, the tree still gives no violation.
    EXPECT_TRUE(CheckIncludeLayers(scratch.Path()).empty()) << "one direction alone is allowed";

    const int videoLine = AppendLine(scratch.Path(), "video/DecodedFrame.cpp", "#include \"audio/MuLaw.h\"");
    const std::vector<LayerViolation> violations = CheckIncludeLayers(scratch.Path());
    // The pair gives one violation per direction, each at that direction's first include, sorted
    // audio first.
    ASSERT_EQ(violations.size(), 2u) << DescribeViolations(violations);
    EXPECT_EQ(violations[0].file, "audio/MuLaw.cpp");
    EXPECT_EQ(violations[0].line, audioLine);
    EXPECT_EQ(violations[0].rule, "audio/ and video/ include each other");
    EXPECT_EQ(violations[1].file, "video/DecodedFrame.cpp");
    EXPECT_EQ(violations[1].line, videoLine);
    EXPECT_EQ(violations[1].rule, "video/ and audio/ include each other");
}

TEST(Layering, AMissingTreeOrLayerOrderIsAViolationNotAPass)
{
    std::vector<LayerViolation> violations = CheckIncludeLayers("/nonexistent/kvr-tree");
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].rule, "not a readable tree");

    TempDir scratch;
    CopySources(KVR_SOURCE_DIR, scratch.Path());
    // Without the layers file only the read error comes back, and no source is checked.
    fs::remove(fs::path(scratch.Path()) / "layers.txt");
    violations = CheckIncludeLayers(scratch.Path());
    ASSERT_EQ(violations.size(), 1u) << DescribeViolations(violations);
    EXPECT_EQ(DescribeViolations(violations), "layers.txt:0: the layer order cannot be read\n");
}

TEST(Layering, TheReadmeListsTheLayersOfTheLayersFile)
{
    const std::vector<LayerViolation> violations = CheckReadmeLayerList(KVR_SOURCE_DIR);
    EXPECT_TRUE(violations.empty()) << DescribeViolations(violations);
}

TEST(Layering, AReadmeThatDriftsFromTheLayersFileIsNamedByLine)
{
    // Comment and blank lines take no layer number, so this file has three layers: Tav and
    // platform, then recording, then ui/shell and ui/views.
    const std::string layers = "# bottom up\nTav platform\nrecording\n\nui/shell ui/views\n";
    struct Case {
        const char* name;
        std::string layers;
        const char* list;
        const char* expected;
    };
    const Case cases[] = {
        {"the same layers", layers, "1. `platform/`, `Tav/`\n2. `recording/` (notes `app/`)\n3. `ui/shell/`, `ui/views/`\n", ""},
        {"a folder in another layer", layers, "1. `Tav/`, `platform/`\n2. `recording/`, `ui/shell/`\n3. `ui/views/`\n",
         "README.md:6: layer 2 lists recording/, ui/shell/ but layers.txt has recording/\n"
         "README.md:7: layer 3 lists ui/views/ but layers.txt has ui/shell/, ui/views/\n"},
        {"a layer missing", layers, "1. `Tav/`, `platform/`\n2. `recording/`\n",
         "README.md:6: the layer list lacks layer 3 of layers.txt (ui/shell/, ui/views/)\n"},
        {"a layer too many", layers, "1. `Tav/`, `platform/`\n2. `recording/`\n3. `ui/shell/`, `ui/views/`\n4. `app/`\n",
         "README.md:8: layer 4 (app/) is not in layers.txt\n"},
        {"a folder named twice", "recording\nui recording\n", "1. `recording/`\n",
         "layers.txt:0: names a folder twice\n"},
    };
    for (const Case& drift : cases) {
        SCOPED_TRACE(drift.name);
        TempDir scratch;
        WriteFile(scratch.Path(), "layers.txt", drift.layers);
        // The blank line after the list ends it, so the trailing "1. not a layer" is never
        // compared.
        WriteFile(scratch.Path(), "README.md", std::string("# Tree\n\nLayers, bottom up; a folder includes its own layer.\n\n") +
                                                   drift.list + "\nThe rest.\n1. not a layer\n");
        // An empty expected string means the list and the file agree.
        EXPECT_EQ(DescribeViolations(CheckReadmeLayerList(scratch.Path())), drift.expected);
    }
}
