// The include rules of the tree's layer order: which folder may include which, and which folders
// may include Qt or SDL. The order itself is written once, in layers.txt at the top of the tree;
// the README's "Layout" lists the same layers and CMake checks its libraries against the file.
#pragma once

#include <string>
#include <vector>

// One include (or line) that breaks a rule: the file (relative to the tree's top), its line, the
// rule.
struct LayerViolation {
    std::string file;
    int line = 0;
    std::string rule;
};

// The layers of layers.txt, bottom up, each its folders as written there ("recording",
// "ui/shell").
struct LayerOrder {
    std::vector<std::vector<std::string>> layers;
};

constexpr int kLayerOrderOk = 0;
constexpr int kLayerOrderUnreadable = -1;
constexpr int kLayerOrderEmpty = -2;
constexpr int kLayerOrderFolderTwice = -3;

// Reads a layers file: one line per layer, bottom up, its folders separated by blanks; blank lines
// and lines starting with '#' say nothing. Gives one of the kLayerOrder codes.
int ReadLayerOrder(const std::string& path, LayerOrder& order);

// Reads every C++ source under `root` (leaving out build trees and hidden folders) and checks
// each project include (`#include "folder/..."`) and each Qt or SDL header against the rules of
// `root`/layers.txt. A source belongs to the deepest folder of its path that the order names
// (`ui/views/CCamera.cpp` to `ui/views`). Violations come sorted by file and line; an unreadable
// tree or layers file gives one violation saying so.
std::vector<LayerViolation> CheckIncludeLayers(const std::string& root);

// The numbered list after "Layers, bottom up" in `root`/README.md against `root`/layers.txt:
// one violation for each layer whose folders differ, or that only one of them has.
std::vector<LayerViolation> CheckReadmeLayerList(const std::string& root);

// "file:line: rule", one a line.
std::string DescribeViolations(const std::vector<LayerViolation>& violations);
