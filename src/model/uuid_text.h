// Fresh random UUIDs as text: the identity of rows and style templates.
#pragma once

#include <string>

namespace kelvaron {

// A new random (version 4) UUID as its 36-character text in upper-case hexadecimal. Safe to call from
// any thread.
std::string newUUIDText();

} // namespace kelvaron
