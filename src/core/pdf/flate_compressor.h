// Flate compression (zlib format) of PDF stream data, with libdeflate. One compressor serves
// many streams, so its state is set up once rather than once per stream.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orvela {

class FlateCompressor {
  public:
    FlateCompressor();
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
