/*
 * Turns a settings folder into a stable server name by normalising its path, appending the user id
 * on systems other than Windows, and hashing the result.
 */
#include "core/desktop/single_instance_rule.h"

#include <cstdint>
#include <cstdio>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace orvela::desktop {

namespace {

// FNV-1a: stable across runs and builds, unlike std::hash.
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

std::string instance_server_name(const std::filesystem::path& config_dir) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(config_dir, error);
    if (error)
        folder = config_dir;
    std::string key = folder.lexically_normal().generic_string();
    // "/home/a/conf/" and "/home/a/conf" must give one name, so trailing slashes go; the size
    // check keeps a bare "/" from becoming empty.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
#if !defined(_WIN32)
    key += '\n' + std::to_string(::getuid());
#endif
    // Sixteen hex digits plus the terminating null.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fnv1a(key)));
    return std::string("orvela-") + digits;
}

}  // namespace orvela::desktop
