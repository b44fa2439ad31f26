// A reader-writer lock: many readers at once, or one writer. Meets the standard SharedMutex
// requirements, so std::shared_lock and std::unique_lock work with it.
#pragma once

namespace brantelo::platform {

class RwLock {
public:
    RwLock();
    ~RwLock();
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    struct State;
    State* state_;
};

}  // namespace brantelo::platform
