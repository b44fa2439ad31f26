// A slim reader-writer lock of the system. The runtime's own std::shared_mutex (built on the threads
// library's rwlock) was seen to let two writers in at once, so the Host does not rely on it here.
#include <windows.h>

#include "platform/rwlock.h"

namespace brantelo::platform {

struct RwLock::State {
    SRWLOCK lock = SRWLOCK_INIT;
};

RwLock::RwLock() : state_(new State) {}
RwLock::~RwLock() { delete state_; }
void RwLock::lock() { AcquireSRWLockExclusive(&state_->lock); }
bool RwLock::try_lock() { return TryAcquireSRWLockExclusive(&state_->lock) != 0; }
void RwLock::unlock() { ReleaseSRWLockExclusive(&state_->lock); }
void RwLock::lock_shared() { AcquireSRWLockShared(&state_->lock); }
bool RwLock::try_lock_shared() { return TryAcquireSRWLockShared(&state_->lock) != 0; }
void RwLock::unlock_shared() { ReleaseSRWLockShared(&state_->lock); }

}  // namespace brantelo::platform
