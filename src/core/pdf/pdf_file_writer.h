// Writes a PDF file as its objects are made: a stream goes to the file at once, the other
// objects (pages, links, fonts' dictionaries) are packed a few hundred at a time into
// compressed object streams, and a compressed cross-reference stream ends the file. Nothing
// but the current object stream is held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/flate_compressor.h"

namespace orvela {

class PdfFileWriter {
  public:
    // Takes the file's bytes in order, in blocks; may throw, which the caller of the writing
    // function then sees.
    using Sink = std::function<void(std::string_view)>;

    // Numbers 1 to `reserved` are left for objects the caller writes later (for example the
    // catalog and the page tree, which name objects made after them).
    PdfFileWriter(Sink sink, int reserved);

    // A new object number, for an object written later.
    int new_object();
    // A stream object; `dictionary` holds its entries besides /Length (for example
    // "/Filter/FlateDecode"), `data` is the encoded data.
    void write_stream(int number, std::string_view dictionary, std::string_view data);
    // Any other object, as its text ("<<...>>", "[...]").
    void write_object(int number, std::string_view text);
    // Writes the objects still packed, the cross-reference stream naming `catalog` as the
    // root, and the end of the file. Every number handed out must have been written.
    void finish(int catalog);

  private:
    struct Entry {
        std::uint8_t type = 0;    // 0 free (not written yet), 1 in the file, 2 packed
        std::uint64_t where = 0;  // offset in the file, or the object stream's number
        std::uint32_t index = 0;  // place in the object stream
    };

    // The object's bytes, at the end of the file so far; its entry is the caller's.
    void _emit_stream(int number, std::string_view dictionary, std::string_view data);
    void _emit(std::string_view bytes);
    void _flush_buffer();
    void _write_packed();
    Entry& _entry(int number);

    Sink _sink;
    std::string _buffer;
    std::uint64_t _offset = 0;
    std::uint64_t _hash = 1469598103934665603ULL;  // FNV-1a of the bytes written so far
    std::vector<Entry> _entries;                   // by object number; [0] is the free list's head
    // The object stream being filled: "number offset" pairs and the objects' text.
    std::string _packed_index;
    std::string _packed_text;
    std::vector<int> _packed_numbers;
    FlateCompressor _flate{FlateEffort::fast};
    bool _finished = false;
};

}  // namespace orvela
