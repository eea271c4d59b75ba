// Folders for the files the program keeps (its cache, its cases).
#pragma once

#include <string>

// The folder a file path lies in: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& file);
// Makes every missing folder of `folder`, each for its owner alone; 0 or the errno.
int MakeFolders(const std::string& folder);
