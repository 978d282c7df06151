/*
 * Turns numbered objects into file bytes and records in _entries where each one went. write_stream
 * emits its object at once, while write_object queues text that _write_packed later emits as one
 * compressed stream. The bytes pass through _emit, which updates the running hash and gathers
 * blocks for the sink, so _offset plus the buffer's size is the position of the next byte. A
 * number is taken first and written once, and finish comes last because it turns _entries into the
 * cross-reference table.
 */
#include "core/pdf/pdf_file_writer.h"

#include <charconv>
#include <stdexcept>

#include "core/pdf/pdf_syntax.h"

namespace orvela {

namespace {

// Objects per object stream: a reader decompresses a whole stream to read one of its objects,
// so streams stay a few kilobytes, large enough to compress well.
constexpr size_t OBJECTS_PER_STREAM = 200;
// File bytes gathered before they go to the sink.
constexpr size_t BLOCK = 64 * 1024;
constexpr std::uint64_t FNV_PRIME = 1099511628211ULL;

void append_integer(std::string& out, std::uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Writes exactly `bytes` bytes, highest first, and drops higher bits: 300 in 2 bytes becomes 01
// 2C.
void append_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

PdfFileWriter::PdfFileWriter(Sink sink, int reserved) : _sink(std::move(sink)) {
    _buffer.reserve(BLOCK);
    // One slot more than reserved, because number 0 belongs to the free list: with 2 reserved,
    // new_object first returns 3.
    _entries.resize(static_cast<size_t>(reserved) + 1);
    // The version that object and cross-reference streams need; the binary comment tells
    // transfer programs that the file is not text.
    _emit("%PDF-1.5\n%\xBF\xF7\xA2\xFE\n");
}

int PdfFileWriter::new_object() {
    // Growing the vector can move it, so an Entry reference must not be held across this call.
    _entries.emplace_back();
    return static_cast<int>(_entries.size() - 1);
}

PdfFileWriter::Entry& PdfFileWriter::_entry(int number) {
    if (number <= 0 || static_cast<size_t>(number) >= _entries.size())
        throw std::logic_error("PDF object number out of range");
    Entry& entry = _entries[static_cast<size_t>(number)];
    if (entry.type != 0)
        throw std::logic_error("PDF object written twice");
    return entry;
}

void PdfFileWriter::write_stream(int number, std::string_view dictionary, std::string_view data) {
    Entry& entry = _entry(number);
    entry.type = 1;
    // Taken before _emit_stream runs, while this is still the offset of the object's first byte.
    entry.where = _offset + _buffer.size();
    _emit_stream(number, dictionary, data);
}

void PdfFileWriter::_emit_stream(int number, std::string_view dictionary, std::string_view data) {
    std::string head;
    append_integer(head, static_cast<std::uint64_t>(number));
    head.append(" 0 obj\n<<");
    head.append(dictionary);
    head.append("/Length ");
    append_integer(head, data.size());
    head.append(">>\nstream\n");
    _emit(head);
    _emit(data);
    // The newline before endstream is not part of the data and is not counted in /Length.
    _emit("\nendstream\nendobj\n");
}

void PdfFileWriter::write_object(int number, std::string_view text) {
    Entry& entry = _entry(number);
    entry.type = 2;
    entry.index = static_cast<std::uint32_t>(_packed_numbers.size());
    _packed_numbers.push_back(number);
    append_integer(_packed_index, static_cast<std::uint64_t>(number));
    _packed_index.push_back(' ');
    // The offset counts from the start of the packed text and is taken before the text is
    // appended: after a first object of 10 characters and its newline, the second gets 11.
    append_integer(_packed_index, _packed_text.size());
    _packed_index.push_back(' ');
    _packed_text.append(text);
    _packed_text.push_back('\n');
    if (_packed_numbers.size() == OBJECTS_PER_STREAM)
        _write_packed();
}

void PdfFileWriter::_write_packed() {
    if (_packed_numbers.empty())
        return;
    // The stream gets its number only now, so the packed entries receive their `where` here and
    // not in write_object.
    const int number = new_object();
    for (const int packed : _packed_numbers)
        _entries[static_cast<size_t>(packed)].where = static_cast<std::uint64_t>(number);
    std::string dictionary = "/Type/ObjStm/N ";
    append_integer(dictionary, _packed_numbers.size());
    dictionary.append("/First ");
    // The length of the index part alone, so it has to be read before the text is appended to the
    // same string.
    append_integer(dictionary, _packed_index.size());
    dictionary.append("/Filter/FlateDecode");
    _packed_index.append(_packed_text);
    write_stream(number, dictionary, _flate.compress(_packed_index));
    _packed_index.clear();
    _packed_text.clear();
    _packed_numbers.clear();
}

void PdfFileWriter::finish(int catalog) {
    if (_finished)
        throw std::logic_error("PDF file finished twice");
    // Has to come first: it may create another object, which needs a row in the table and could
    // invalidate the reference taken below.
    _write_packed();
    const int xref = new_object();
    Entry& xref_entry = _entries[static_cast<size_t>(xref)];
    // Filled in before the loop, so that the cross-reference stream's own number passes the check
    // for unwritten objects and gets a row too.
    xref_entry.type = 1;
    xref_entry.where = _offset + _buffer.size();

    // Each entry: type (1 byte), offset or object stream (4 bytes), index (2 bytes).
    std::string table;
    table.reserve(_entries.size() * 7);
    for (size_t number = 0; number < _entries.size(); ++number) {
        const Entry& entry = _entries[number];
        if (number != 0 && entry.type == 0)
            throw std::logic_error("PDF object " + std::to_string(number) + " never written");
        if (entry.where > 0xFFFFFFFFu)
            throw std::runtime_error("the PDF file is larger than 4 GiB");
        append_big_endian(table, entry.type, 1);
        append_big_endian(table, entry.where, 4);
        // Number 0 gets 65535, the generation that heads the free list. A packed object at place 5
        // of object stream 12 becomes 02 0000000C 0005.
        append_big_endian(table, number == 0 ? 0xFFFF : entry.index, 2);
    }
    // The file's identifier: a hash of everything written before it, so the same document
    // gives the same one and another document another.
    std::uint64_t hash = _hash;
    for (const char c : table) {
        hash ^= static_cast<unsigned char>(c);
        hash *= FNV_PRIME;
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string id;
    // Each round gives 16 hexadecimal digits, and the multiplication changes the hash between
    // them, so the identifier has 32 digits, or 16 bytes.
    for (int round = 0; round < 2; ++round) {
        for (int shift = 60; shift >= 0; shift -= 4)
            id.push_back(HEX[(hash >> shift) & 0xF]);
        hash *= FNV_PRIME;
    }

    std::string dictionary = "/Type/XRef/Size ";
    append_integer(dictionary, _entries.size());
    dictionary.append("/W[1 4 2]/Root ");
    append_pdf_reference(dictionary, catalog);
    dictionary.append("/ID[<" + id + "><" + id + ">]/Filter/FlateDecode");
    _emit_stream(xref, dictionary, _flate.compress(table));

    std::string tail = "startxref\n";
    append_integer(tail, xref_entry.where);
    tail.append("\n%%EOF\n");
    _emit(tail);
    _flush_buffer();
    _finished = true;
}

void PdfFileWriter::_emit(std::string_view bytes) {
    for (const char c : bytes) {
        _hash ^= static_cast<unsigned char>(c);
        _hash *= FNV_PRIME;
    }
    // Flushing first keeps the order: a piece too large for the buffer goes straight to the sink,
    // after the bytes that came before it.
    if (_buffer.size() + bytes.size() > BLOCK)
        _flush_buffer();
    if (bytes.size() >= BLOCK) {
        _sink(bytes);
        _offset += bytes.size();
        return;
    }
    _buffer.append(bytes);
}

void PdfFileWriter::_flush_buffer() {
    if (_buffer.empty())
        return;
    _sink(_buffer);
    _offset += _buffer.size();
    _buffer.clear();
}

}  // namespace orvela
