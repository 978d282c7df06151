// The PDF file writer checked with libqpdf, a reader we did not write: objects in object
// streams and plain streams read back as written, names and strings escaped so that any bytes
// survive, and a document left incomplete is refused.
#include "core/pdf/pdf_file_writer.h"

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/pdf/pdf_syntax.h"

namespace orvela {
namespace {

using Object = QPDFObjectHandle;

// The writer's sink appends to bytes through the captured this, so an object of this type must
// stay where it was built. A copy or a move would leave the sink pointing at the old one.
struct Written {
    std::string bytes;
    PdfFileWriter writer{[this](std::string_view data) { bytes.append(data); }, 1};
};

// libqpdf keeps using the caller's buffer, so bytes must outlive pdf. The tests declare the
// Written object before the QPDF for that reason.
void read(QPDF& pdf, const std::string& bytes) {
    pdf.processMemoryFile("written", bytes.data(), bytes.size());
}

TEST(PdfFileWriter, ObjectsAndStreamsReadBackAcrossManyObjectStreams) {
    Written out;
    // More objects than one object stream holds, each naming the next, and a stream between.
    constexpr int COUNT = 450;
    // All numbers are handed out first, so an object can refer to the next one before that one is
    // written.
    std::vector<int> numbers;
    for (int i = 0; i < COUNT; ++i)
        numbers.push_back(out.writer.new_object());
    const int stream = out.writer.new_object();
    // The data contains the word "endstream", so it survives only if a reader can rely on the
    // stated length.
    const std::string raw = "raw bytes\n\x01\x02 endstream inside";
    out.writer.write_stream(stream, "/Kind/Raw", raw);
    for (int i = 0; i < COUNT; ++i) {
        std::string text = "<</Index " + std::to_string(i);
        // The last object has no /Next, which ends the chain that is followed when reading back.
        if (i + 1 < COUNT) {
            text += "/Next ";
            append_pdf_reference(text, numbers[static_cast<size_t>(i) + 1]);
        }
        text += "/Data ";
        append_pdf_reference(text, stream);
        out.writer.write_object(numbers[static_cast<size_t>(i)], text + ">>");
    }
    std::string catalog = "<</Type/Catalog/First ";
    append_pdf_reference(catalog, numbers.front());
    // The catalog takes number 1 without a call to new_object(), and finish() is told that number.
    out.writer.write_object(1, catalog + ">>");
    out.writer.finish(1);

    QPDF pdf;
    read(pdf, out.bytes);
    EXPECT_FALSE(pdf.anyWarnings());
    // Searching backwards from position 0 can only match at the start. Object streams came with
    // PDF 1.5, so the header may not claim less.
    EXPECT_EQ(out.bytes.rfind("%PDF-1.5", 0), 0u);
    Object item = pdf.getRoot().getKey("/First");
    for (int i = 0; i < COUNT; ++i) {
        // Stops at the first broken link, since the keys below can only be read from a dictionary.
        ASSERT_TRUE(item.isDictionary()) << i;
        EXPECT_EQ(item.getKey("/Index").getIntValue(), i);
        EXPECT_EQ(item.getKey("/Data").getDict().getKey("/Kind").getName(), "/Raw");
        item = item.getKey("/Next");
    }
    Object data = pdf.getObjectByID(stream, 0);
    // The raw bytes are read without applying filters, so the data must have been stored just as
    // it was given.
    const std::shared_ptr<Buffer> bytes = data.getRawStreamData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()),
              raw);
    // Three object streams for the 451 packed objects, each compressed.
    int object_streams = 0;
    for (Object& object : pdf.getAllObjects()) {
        if (object.isStream() && object.getDict().getKey("/Type").isNameAndEquals("/ObjStm"))
            ++object_streams;
    }
    // With full object streams, three for 451 objects means that each holds between 151 and 225.
    EXPECT_EQ(object_streams, 3);
}

TEST(PdfFileWriter, NamesAndStringsKeepEveryByte) {
    // The entry with the NUL byte passes its length, 3 + 1 + 4 = 8, because a plain literal would
    // be cut off at the NUL.
    const std::vector<std::string> texts = {"plain",
                                            "with space",
                                            "(parens) and \\ backslash",
                                            "unbalanced ( paren",
                                            "slash/percent%#hash<>[]{}",
                                            "line\nbreak\ttab\rreturn",
                                            std::string("nul\0byte", 8),
                                            "\xC3\xA4\xE4\xB8\xAD UTF-8 and \xFF high bytes"};
    Written out;
    std::string array = "[";
    for (const std::string& text : texts) {
        append_pdf_string(array, text);
        array += ' ';
    }
    array += ']';
    std::string names = "<<";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].find('\0') != std::string::npos)
            continue;  // a name cannot hold a NUL byte
        append_pdf_name(names, texts[i]);
        // The value is the position in texts, so a key that reads back as another name is noticed.
        // Skipping the entry at 6 leaves the last one with the value 7.
        names += ' ' + std::to_string(i);
    }
    names += ">>";
    const int strings_object = out.writer.new_object();
    const int names_object = out.writer.new_object();
    out.writer.write_object(strings_object, array);
    out.writer.write_object(names_object, names);
    std::string catalog = "<</Type/Catalog/Strings ";
    append_pdf_reference(catalog, strings_object);
    catalog += "/Names ";
    append_pdf_reference(catalog, names_object);
    out.writer.write_object(1, catalog + ">>");
    out.writer.finish(1);

    QPDF pdf;
    read(pdf, out.bytes);
    EXPECT_FALSE(pdf.anyWarnings());
    Object strings = pdf.getRoot().getKey("/Strings");
    ASSERT_EQ(strings.getArrayNItems(), static_cast<int>(texts.size()));
    // Compared as raw bytes, because the last text contains 0xFF and is not valid UTF-8.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(strings.getArrayItem(static_cast<int>(i)).getStringValue(), texts[i]) << i;
    Object read_names = pdf.getRoot().getKey("/Names");
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].find('\0') != std::string::npos)
            continue;
        // libqpdf looks names up in decoded form, so the key is the slash and the original text,
        // with no escapes.
        EXPECT_EQ(read_names.getKey("/" + texts[i]).getIntValue(), static_cast<long long>(i))
            << texts[i];
    }
}

TEST(PdfFileWriter, RefusesAnIncompleteOrRepeatedObject) {
    Written missing;
    missing.writer.new_object();  // handed out, never written
    missing.writer.write_object(1, "<</Type/Catalog>>");
    // The cross-reference would have an entry without an object, so finish() must throw instead of
    // closing the file.
    EXPECT_THROW(missing.writer.finish(1), std::logic_error);

    Written twice;
    twice.writer.write_object(1, "<</Type/Catalog>>");
    // Number 1 is already written, so a second body for it is refused. Number 7 in the next check
    // was never handed out.
    EXPECT_THROW(twice.writer.write_object(1, "<<>>"), std::logic_error);
    EXPECT_THROW(twice.writer.write_object(7, "<<>>"), std::logic_error);
}

}  // namespace
}  // namespace orvela
