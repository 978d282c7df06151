// The text of a page's content stream as it is written: a growing byte buffer that numbers
// are formatted into in place, without the bookkeeping of std::string on every append.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace orvela {

class ContentBuffer {
  public:
    void push_back(char c) {
        if (_end == _limit)
            _grow(1);
        *_end++ = c;
    }
    void append(std::string_view text) {
        if (static_cast<size_t>(_limit - _end) < text.size())
            _grow(text.size());
        if (!text.empty())
            std::memcpy(_end, text.data(), text.size());
        _end += text.size();
    }
    void append(const char* text, size_t size) { append(std::string_view(text, size)); }

    // Room for at least `size` more bytes: write them from the returned pointer, then pass
    // the end of what was written to commit().
    char* room(size_t size) {
        if (static_cast<size_t>(_limit - _end) < size)
            _grow(size);
        return _end;
    }
    void commit(char* end) { _end = end; }

    std::string_view view() const { return {_data.get(), static_cast<size_t>(_end - _data.get())}; }
    size_t size() const { return static_cast<size_t>(_end - _data.get()); }
    // Drops what was written after the first `size` bytes.
    void truncate(size_t size) {
        if (size < this->size())
            _end = _data.get() + size;
    }
    // Empties the buffer and keeps its storage.
    void clear() { _end = _data.get(); }

  private:
    void _grow(size_t more) {
        const size_t used = size();
        const size_t capacity = static_cast<size_t>(_limit - _data.get());
        size_t wanted = capacity < 4096 ? 4096 : capacity * 2;
        while (wanted - used < more)
            wanted *= 2;
        auto grown = std::make_unique_for_overwrite<char[]>(wanted);
        if (used != 0)
            std::memcpy(grown.get(), _data.get(), used);
        _data = std::move(grown);
        _end = _data.get() + used;
        _limit = _data.get() + wanted;
    }

    std::unique_ptr<char[]> _data;
    char* _end = nullptr;
    char* _limit = nullptr;
};

}  // namespace orvela
