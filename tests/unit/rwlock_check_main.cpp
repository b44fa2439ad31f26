// The reader-writer lock of the Windows build, checked where it runs (under wine in the tests).
#include <cstdio>

#include "rwlock_stress.h"

constexpr int kRuns = 3;

int main() {
    int failed = 0;
    for (int run = 0; run < kRuns; ++run) {
        RwLockStress r = stress_rwlock(200, 8, 5);
        if (r.overlaps != 0 || r.value != r.expected) {
            std::printf("run %d: %d overlapping writers, counter %ld of %ld\n", run, r.overlaps, r.value,
                        r.expected);
            ++failed;
        }
    }
    std::printf("%d passed, %d failed\n", kRuns - failed, failed);
    return failed ? 1 : 0;
}
