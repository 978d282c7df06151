#include "core/desktop/file_url.h"

namespace orvela::desktop {

std::string file_url_from_path(std::string_view) {
    return {};
}
std::string file_url_for_picked_file(const std::filesystem::path&) {
    return {};
}

}  // namespace orvela::desktop
