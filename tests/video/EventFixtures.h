// Video packets that carry event records, for the tests of the event index and of kvrtool events.
#pragma once

#include <cstdint>
#include <string>

#include "recording/RecordingWriter.h"
#include "video/EventRecord.h"

constexpr uint32_t kEventBaseSeconds = 1590969600u;   // 2020-06-01 00:00:00 UTC

// `hundredths` past the base time, as PacketWallClock gives it.
int64_t EventBaseAt(int64_t hundredths);

// A video packet of `channelNumber` dated `hundredths` past the base time, without options.
PacketSpec TimedVideoPacket(int32_t channelNumber, int64_t hundredths);

// The same packet carrying `event` in its option 8.
PacketSpec EventPacket(int32_t channelNumber, int64_t hundredths, const EventSpec& event);

// An event of `kind` at `place` that began `beganSeconds` past the base time, with one text.
EventSpec EventOf(uint8_t kind, uint8_t place, uint32_t beganSeconds, const std::string& text);
