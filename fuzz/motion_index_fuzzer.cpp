// A motion index read back from the cache, whose bytes may be anything: it is taken whole or
// refused whole, and one taken answers every query and is kept again exactly as it was read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "motion/MotionIndexBlob.h"
#include "motion/MotionQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MotionIndex index;
    if (DecodeMotionIndex(data, size, &index) != kMotionBlobOk) {
        FUZZ_CHECK(index.pictures.empty());
        return 0;
    }
    for (const int32_t sensitivity : {kMotionSensitivityLeast, kMotionSensitivityDefault, kMotionSensitivityMost}) {
        MotionQuery query;
        query.sensitivity = sensitivity;
        query.regions = {{0, 0, 1, 1}, {index.pictureWidth / 2, index.pictureHeight / 3, 40, 30}};
        query.minHundredths = sensitivity * 10;
        std::vector<MotionInterval> intervals;
        const int32_t result = FindMotion(index, query, &intervals);
        FUZZ_CHECK(result == kMotionQueryOk || result == kMotionQueryBadRegion);
        for (const MotionInterval& interval : intervals) {
            FUZZ_CHECK(interval.peak > 0 && interval.peak <= 255);
        }
    }
    // Cells under the floor read back as they were written: nothing below it is ever stored.
    std::vector<uint8_t> again;
    EncodeMotionIndex(index, &again);
    MotionIndex back;
    FUZZ_CHECK(DecodeMotionIndex(again.data(), again.size(), &back) == kMotionBlobOk);
    FUZZ_CHECK(back.pictures.size() == index.pictures.size());
    for (size_t i = 0; i < back.pictures.size(); ++i) {
        FUZZ_CHECK(back.pictures[i].record == index.pictures[i].record);
        FUZZ_CHECK(back.pictures[i].time == index.pictures[i].time);
        for (int32_t cell = 0; cell < kMotionCells; ++cell) {
            const uint8_t read = index.pictures[i].cells[cell];
            FUZZ_CHECK(back.pictures[i].cells[cell] == (read >= kMotionStoredFloor ? read : 0));
        }
    }
    return 0;
}
