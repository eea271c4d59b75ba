// What tells one recording from another for whatever the program keeps about it (a cache, a
// case): not its path, which changes when evidence is copied, but its contents. The sizes of both
// files, and a hash of the whole index and of the media file's first and last 64 KiB (its first
// and last packets): a recording copied elsewhere keeps its identity, one that grew or was
// changed gets a new one. A set's identity joins those of its recordings in its order.
#pragma once

#include <cstdint>
#include <string>

#include "recording/RecordingSet.h"

// 0 with the identity (hexadecimal text) in `identity`, or -1 when a file cannot be read.
int32_t RecordingIdentity(const std::string& mediaPath, const std::string& indexPath, std::string* identity);
int32_t RecordingSetIdentity(const RecordingSet& set, std::string* identity);
