#include "core/pdf/flate_compressor.h"

#include <zlib.h>

#include <stdexcept>

namespace orvela {

struct FlateCompressor::State {
    z_stream stream{};
};

FlateCompressor::FlateCompressor() : _state(std::make_unique<State>()) {
    // Page contents are a few kilobytes each: a small hash table compresses them as well as
    // the default one and is much cheaper to clear for every stream. They repeat long runs of
    // the same text (shapes of one size, grid lines), which the fastest level finds as well:
    // a planner grows by about a sixth and deflate takes about half the instructions.
    constexpr int WINDOW_BITS = 15;
    constexpr int MEMORY_LEVEL = 5;
    if (deflateInit2(&_state->stream, Z_BEST_SPEED, Z_DEFLATED, WINDOW_BITS, MEMORY_LEVEL,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("Cannot start zlib compression");
    }
}

FlateCompressor::~FlateCompressor() {
    deflateEnd(&_state->stream);
}

std::string FlateCompressor::compress(std::string_view data) {
    z_stream& z = _state->stream;
    if (deflateReset(&z) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("zlib compression failed");
    out.resize(z.total_out);
    return out;
}

}  // namespace orvela
