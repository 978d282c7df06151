// Shared pieces of the credential store tests: a settings file holding a plain password, and
// the warnings the store gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/config/fallback_credential_store.h"
#include "support/temp_home.h"

namespace orvela::testing {

struct Warnings {
    std::vector<std::string> lines;
    WarningSink sink() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

// Every file under `folder` that contains `text`.
inline std::vector<std::string> files_containing(const std::filesystem::path& folder,
                                                 std::string_view text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && read_file(entry.path()).find(text) != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

}  // namespace orvela::testing
