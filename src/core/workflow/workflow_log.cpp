#include "core/workflow/workflow_log.h"

namespace orvela {

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Success:
            return "SUCCESS";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Error:
            return "ERROR";
    }
    return "INFO";
}

}  // namespace orvela
