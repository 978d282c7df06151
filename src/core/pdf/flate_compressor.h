// Flate compression (zlib format) of PDF stream data, with libdeflate. One compressor serves
// many streams, so its state is set up once rather than once per stream.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orvela {

// `fast` for many small streams (page contents, packed objects), `small` for a few large
// ones (font files).
enum class FlateEffort { fast, small };

class FlateCompressor {
  public:
    explicit FlateCompressor(FlateEffort effort = FlateEffort::small);
    ~FlateCompressor();
    FlateCompressor(const FlateCompressor&) = delete;
    FlateCompressor& operator=(const FlateCompressor&) = delete;

    // The zlib stream of `data`. Throws std::runtime_error if compression fails.
    std::string compress(std::string_view data);

  private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace orvela
