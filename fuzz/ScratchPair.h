// The scratch recording pair a pair fuzzer writes each input into (MediaPairInput.h's layout),
// in a folder of its own: memory-backed when the system has it, as every input is written out.
// Fuzzers that write other files take the folder alone.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/MediaPairInput.h"
#include "tests/support/FileBytes.h"

struct ScratchPair {
    std::string mediaPath;
    std::string indexPath;
};

// Makes a folder of the fuzzer's own, named after it; stops the fuzzer when it cannot.
inline std::string MakeScratchFolder(const std::string& fuzzer)
{
    const char* base = getenv("TMPDIR");
    if (base == nullptr || base[0] == '\0') {
        base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }
    std::string folder = std::string(base) + "/kvr-" + fuzzer + "-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        perror((fuzzer + " fuzzer: scratch folder").c_str());
        abort();
    }
    return folder;
}

// Removes what the last input left in the folder (no sub-folders are made there).
inline void EmptyScratchFolder(const std::string& folder)
{
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        abort();
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            unlink((folder + "/" + name).c_str());
        }
    }
    closedir(listing);
}

// Makes the pair's folder; stops the fuzzer when it cannot.
inline ScratchPair MakeScratchPair(const std::string& fuzzer)
{
    const std::string folder = MakeScratchFolder(fuzzer);
    return ScratchPair{folder + "/pair.kvr", folder + "/pair.idx"};
}

// What an input asks for beside the files.
struct ScratchInput {
    std::vector<uint8_t> reads;   // kMediaPairReadCount at most
    size_t indexBytes = 0;
};

// Writes the input's index file and media file into the pair; stops the fuzzer when it cannot.
inline ScratchInput WriteScratchPair(const ScratchPair& pair, const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    ScratchInput written;
    written.reads = input.Bytes(kMediaPairReadCount);
    const std::vector<uint8_t> index = input.Bytes(input.Word32());
    written.indexBytes = index.size();
    if (!WriteFileBytes(pair.indexPath, index) || !WriteFileBytes(pair.mediaPath, input.Rest())) {
        abort();
    }
    return written;
}
