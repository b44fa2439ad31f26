// The file code that is the same on every system.
#include "platform/files.h"

namespace brantelo::platform {

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        handle_ = o.handle_;
        o.handle_ = invalid;
    }
    return *this;
}

}  // namespace brantelo::platform
