// Where the service address comes from: the environment variable, else the text fixed at build time.
#include "actions/support_address.h"
#include "platform/files.h"
#include "support_default.h"  // generated

namespace brantelo {

std::optional<ServiceAddress> read_service_address() {
    return service_address_from(platform::env_var(kServiceAddressVariable), kSupportDefaultText);
}

}  // namespace brantelo
