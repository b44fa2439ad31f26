/*
 * Forwards each lock operation to a std::shared_mutex held behind a pointer, which keeps the
 * system's lock type out of the header.
 */
#include "platform/rwlock.h"

#include <shared_mutex>

namespace brantelo::platform {

struct RwLock::State {
    std::shared_mutex mutex;
};

RwLock::RwLock() : state_(new State) {}
// No thread may still hold or wait for the lock here.
RwLock::~RwLock() { delete state_; }
void RwLock::lock() { state_->mutex.lock(); }
bool RwLock::try_lock() { return state_->mutex.try_lock(); }
void RwLock::unlock() { state_->mutex.unlock(); }
void RwLock::lock_shared() { state_->mutex.lock_shared(); }
bool RwLock::try_lock_shared() { return state_->mutex.try_lock_shared(); }
void RwLock::unlock_shared() { state_->mutex.unlock_shared(); }

}  // namespace brantelo::platform
