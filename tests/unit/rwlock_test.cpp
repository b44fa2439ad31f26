#include <gtest/gtest.h>

#include "rwlock_stress.h"

TEST(RwLock, WritersNeverOverlap) {
    RwLockStress r = stress_rwlock(200, 8, 5);
    EXPECT_EQ(r.overlaps, 0);
    EXPECT_EQ(r.value, r.expected);
}

TEST(RwLock, ReadersShareTheLock) {
    brantelo::platform::RwLock lock;
    lock.lock_shared();
    EXPECT_TRUE(lock.try_lock_shared());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock_shared();
    lock.unlock_shared();
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock_shared());
    lock.unlock();
}

// The lock of a fresh state, first used from several threads at once, run after run: the runtime's own
// reader-writer lock of the Windows build let two writers in at once in just this case.
TEST(RwLock, WritersNeverOverlapInFreshLocks) {
    for (int run = 0; run < 3; ++run) {
        RwLockStress r = stress_rwlock(200, 8, 5);
        EXPECT_EQ(r.overlaps, 0) << "run " << run;
        EXPECT_EQ(r.value, r.expected) << "run " << run;
    }
}
