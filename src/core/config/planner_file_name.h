// The planner's name (`pdf_filename`) names one file in the sync folder, never a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvela {

// Why `name` cannot be the planner's file name (empty, "." or "..", a folder separator / or \,
// a NUL character), or nothing when it can.
std::optional<std::string> planner_file_name_problem(std::string_view name);

}  // namespace orvela
