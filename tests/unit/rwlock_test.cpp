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
