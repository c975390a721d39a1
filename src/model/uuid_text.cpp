// Fresh random UUIDs from libuuid.
#include "model/uuid_text.h"

#include <uuid/uuid.h>

namespace kelvaron {

std::string newUUIDText() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

} // namespace kelvaron
