// Where the service address comes from: the environment variable, else the text fixed at build time.
#include "../platform/files.h"
#include "service_address.h"
#include "support_default.h"

namespace brantelo {

std::optional<ServiceAddress> read_service_address() {
    return service_address_from(platform::env_var(kServiceAddressVariable), kSupportDefaultText);
}

}  // namespace brantelo
