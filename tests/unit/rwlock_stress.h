// Writers that read, yield and write back a counter under the lock: with a lock that lets two writers
// in at once, updates are lost and overlaps are seen. Readers run between the writes. Every round makes a
// new lock whose first use comes from all threads at once, where a lazily set-up lock goes wrong.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/rwlock.h"

struct RwLockStress {
    long value = 0;
    long expected = 0;
    int overlaps = 0;
};

inline RwLockStress stress_rwlock(int rounds, int threads, int writes) {
    long value = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    for (int round = 0; round < rounds; ++round) {
        brantelo::platform::RwLock lock;
        std::atomic<int> ready{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < threads) std::this_thread::yield();
                for (int k = 0; k < writes; ++k) {
                    {
                        std::shared_lock read(lock);
                        volatile long seen = value;
                        (void)seen;
                    }
                    std::unique_lock write(lock);
                    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                    long v = value;
                    std::this_thread::yield();
                    value = v + 1;
                    inside.fetch_sub(1);
                }
            });
        }
        for (std::thread& t : pool) t.join();
    }
    return {value, static_cast<long>(rounds) * threads * writes, overlaps.load()};
}
