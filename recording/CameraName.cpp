#include "recording/CameraName.h"

std::string CameraName(int32_t channelNumber)
{
    return "Camera " + std::to_string(static_cast<int64_t>(channelNumber) + 1);
}

std::string CameraAddress(int32_t channelNumber)
{
    // Floor division, so a damaged index's negative unit reads back as the header holds it.
    const int32_t unit = channelNumber >= 0 ? channelNumber / 4 : -((3 - channelNumber) / 4);
    return "unit " + std::to_string(unit) + " channel " + std::to_string(channelNumber - unit * 4 + 1);
}
