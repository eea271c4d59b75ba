/*
 * Builds packet specs for the event tests, all dated as hundredths past kEventBaseSeconds.
 * TimedVideoPacket splits a channel number into a unit and a channel from 1 to 4, and splits the
 * hundredths into whole seconds and a remainder. EventPacket adds one encoded event as option 8.
 */
#include "tests/video/EventFixtures.h"

#include <gtest/gtest.h>

#include <vector>

int64_t EventBaseAt(int64_t hundredths)
{
    return int64_t{kEventBaseSeconds} * 100 + hundredths;
}

PacketSpec TimedVideoPacket(int32_t channelNumber, int64_t hundredths)
{
    PacketSpec spec;
    // For example, channel number 5 gives unit 1 and channel 2, and 110 hundredths gives time base
    // + 1 with hundredths 10.
    spec.unit = static_cast<uint16_t>(channelNumber / 4);
    spec.channel = static_cast<uint16_t>(channelNumber % 4 + 1);
    spec.time = kEventBaseSeconds + static_cast<uint32_t>(hundredths / 100);
    spec.hundredths = static_cast<uint8_t>(hundredths % 100);
    spec.payload.assign(16, 0x5A);
    return spec;
}

PacketSpec EventPacket(int32_t channelNumber, int64_t hundredths, const EventSpec& event)
{
    PacketSpec spec = TimedVideoPacket(channelNumber, hundredths);
    std::vector<uint8_t> option;
    EXPECT_EQ(EncodeEventOption(event, &option), 0);
    PacketOptionSpec option8;
    option8.kind = kEventOptionKind;
    // The encoded option's first two bytes are left out, because the spec carries the kind
    // separately in `kind`.
    option8.data.assign(option.begin() + 2, option.end());
    spec.options.push_back(option8);
    return spec;
}

EventSpec EventOf(uint8_t kind, uint8_t place, uint32_t beganSeconds, const std::string& text)
{
    EventSpec event;
    event.time = kEventBaseSeconds + beganSeconds;
    event.kind = kind;
    event.place = place;
    event.began = kEventBaseSeconds + beganSeconds;
    event.texts = {text};
    return event;
}
