#include "core/pdf/flate_compressor.h"

#include <libdeflate.h>

#include <memory>
#include <stdexcept>

namespace orvela {

namespace {

// libdeflate's default level: at about the speed of zlib's fastest level it makes data a sixth
// smaller than zlib does. Its match finder is set up anew for every stream, which for a
// page's few kilobytes costs more than the compression itself; level 2 sets up a far smaller
// one and makes page contents about 5% larger than level 6.
constexpr int SMALL_LEVEL = 6;
constexpr int FAST_LEVEL = 2;

}  // namespace

struct FlateCompressor::State {
    libdeflate_compressor* compressor = nullptr;
    std::unique_ptr<char[]> buffer;
    size_t buffer_size = 0;
};

FlateCompressor::FlateCompressor(FlateEffort effort) : _state(std::make_unique<State>()) {
    _state->compressor =
        libdeflate_alloc_compressor(effort == FlateEffort::fast ? FAST_LEVEL : SMALL_LEVEL);
    if (!_state->compressor)
        throw std::runtime_error("Cannot start Flate compression");
}

FlateCompressor::~FlateCompressor() {
    libdeflate_free_compressor(_state->compressor);
}

std::string FlateCompressor::compress(std::string_view data) {
    // The output buffer is kept between streams: a fresh one per stream costs new memory
    // (page faults) for every page.
    const size_t bound = libdeflate_zlib_compress_bound(_state->compressor, data.size());
    if (_state->buffer_size < bound) {
        _state->buffer = std::make_unique_for_overwrite<char[]>(bound);
        _state->buffer_size = bound;
    }
    const size_t size = libdeflate_zlib_compress(_state->compressor, data.data(), data.size(),
                                                 _state->buffer.get(), bound);
    if (size == 0)
        throw std::runtime_error("Flate compression failed");
    return std::string(_state->buffer.get(), size);
}

}  // namespace orvela
