// The start of a text for a line in the window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvela::desktop {

// The first `count` characters (code points, not bytes) of a UTF-8 text; all of it when
// shorter.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace orvela::desktop
