/*
 * Tests a name step by step and returns the first problem found as a message. Only the exact names
 * "." and ".." count as folders, so "..pdf" passes while "a/b.pdf" is refused.
 */
#include "core/config/planner_file_name.h"

namespace orvela {

std::optional<std::string> planner_file_name_problem(std::string_view name) {
    if (name.empty())
        return "the planner's file name is empty";
    if (name == "." || name == "..")
        return "\"" + std::string(name) + "\" is a folder, not a file name";
    if (name.find_first_of("/\\") != std::string_view::npos) {
        return "the planner's file name \"" + std::string(name) +
               "\" holds a folder separator (/ or \\); give a name without folders";
    }
    if (name.find('\0') != std::string_view::npos)
        return "the planner's file name holds a NUL character";
    return std::nullopt;
}

}  // namespace orvela
