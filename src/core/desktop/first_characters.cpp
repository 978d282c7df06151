/*
 * Cuts a UTF-8 text at the byte position next_code_point has reached after `count` steps, or at
 * the end of the text.
 */
#include "core/desktop/first_characters.h"

#include "core/utils/utf8.h"

namespace orvela::desktop {

std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken)
        next_code_point(text, pos);
    return std::string(text.substr(0, pos));
}

}  // namespace orvela::desktop
