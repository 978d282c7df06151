// Titles in Hebrew, Arabic, emoji and CJK drawn into a real PDF: the fallback faces are
// embedded so that the codes drawn select the right outlines, and the text copies out in
// reading order.
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/pdf/fallback_fonts.h"
#include "core/pdf/font_face.h"
#include "core/pdf/pdf_canvas.h"
#include "core/utils/fonts.h"
#include "support/run_command.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::have_program;
using testing::run_command;

namespace fs = std::filesystem;
using Object = QPDFObjectHandle;

// Undoes general-purpose filters such as Flate and returns the decoded bytes. The size is passed
// along because font programs and glyph maps contain zero bytes, which would otherwise end the
// string early.
std::string stream_data(Object stream) {
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// These strings are UTF-8 in reading order, first letter first, even where the script is drawn
// from right to left. The copy-out test searches for the same bytes.
const char* const HEBREW = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom
const char* const ARABIC = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // salam
const char* const EMOJI = "\xF0\x9F\x8E\x89";                   // party popper
const char* const CJK = "\xE6\x9C\x83\xE8\xAD\xB0";             // meeting
// "namaste duniya": a conjunct, and a vowel sign drawn before its consonant, whose glyph is
// also drawn alone.
const char* const DEVANAGARI =
    "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
    "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE";

// The fallback faces these tests draw with; skipped where they are not installed.
class MixedScriptPdfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const FontSet fonts = registered_font_set(FONT_BOLD());
        if (!fonts.face || !fonts.fallbacks)
            GTEST_SKIP() << "the CJK font files are not installed";
        // One character stands for each script drawn below: Hebrew, Arabic, Devanagari and emoji.
        for (const char32_t c : {U'\u05E9', U'\u0633', U'\u0928', U'\U0001F389'}) {
            if (!fonts.fallbacks->face_for(c))
                GTEST_SKIP() << "no fallback face for U+" << std::hex << unsigned(c)
                             << " (fonts-noto-core, fonts-symbola)";
        }
    }

    // Both tests call this first, because they read the file it leaves at output.
    void draw_titles() {
        PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
        canvas.set_font(FONT_BOLD(), 8);
        canvas.draw_string(10, 400, std::string("Standup ") + HEBREW + " 2026");
        // The repeat in parentheses puts brackets, which have no direction of their own, next to
        // right-to-left letters.
        canvas.draw_string(10, 380, std::string(ARABIC) + " (" + ARABIC + ")");
        canvas.draw_string(10, 360, std::string("Party ") + EMOJI);
        canvas.set_font(FONT_REGULAR(), 9);
        canvas.draw_string(10, 340, std::string(CJK) + " Review");
        canvas.draw_string(10, 320, DEVANAGARI);
        canvas.save();
    }

    testing::TempHome home;
    testing::TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path output = dir.path() / "planner.pdf";
};

TEST_F(MixedScriptPdfTest, TextCopiesOutInReadingOrder) {
    if (!have_program("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    draw_titles();
    // The final dash sends the text to standard output, and the quotes keep a path with spaces in
    // one piece.
    const std::string text = run_command("pdftotext -enc UTF-8 '" + output.string() + "' -");
    for (const char* expected :
         {"Standup", HEBREW, "2026", ARABIC, "Party", EMOJI, CJK, "Review", DEVANAGARI}) {
        // Each string is looked up by itself, so the test fixes the order of characters within a
        // string but not the order of the strings on the page.
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
    }
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "no placeholder: " << text;
}

// Outline points of a glyph, unscaled, for comparing glyphs across font files.
std::vector<long> outline(FT_Face face, unsigned glyph) {
    std::vector<long> points;
    // A glyph that fails to load gives one value, which can never equal a loaded outline: those
    // have an x and a y for each point and so an even length. Composite glyphs are loaded as their
    // assembled points, so it does not matter if the subset numbers their components differently.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return {-1};
    const FT_Outline& o = face->glyph->outline;
    for (int i = 0; i < o.n_points; ++i) {
        points.push_back(o.points[i].x);
        points.push_back(o.points[i].y);
    }
    return points;
}

// The original font file of an embedded face, found by its PostScript name.
fs::path font_file_named(FT_Library library, const std::string& postscript_name) {
    // The default font folder is searched before the system's, and the first file with a matching
    // name wins.
    std::vector<fs::path> folders{default_font_folder()};
    for (const fs::path& folder : system_fallback_folders())
        folders.push_back(folder);
    for (const fs::path& folder : folders) {
        std::error_code error;
        // With the error code, a folder that cannot be opened yields an empty range instead of
        // throwing, so the search goes on to the next one.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            FT_Face face = nullptr;
            if (FT_New_Face(library, entry.path().c_str(), 0, &face) != 0)
                continue;
            // The name can be null, and it belongs to the face, so the comparison has to be
            // finished before the face is released.
            const char* name = FT_Get_Postscript_Name(face);
            const bool match = name && postscript_name == name;
            FT_Done_Face(face);
            if (match)
                return entry.path();
        }
    }
    return {};
}

// Takes each embedded TrueType font on the page, opens both it and the installed file of the same
// name, and follows every code with a width through the font's map to compare the two outlines. A
// wrong map or a badly renumbered subset would show other shapes even though the text still copied
// out correctly.
TEST_F(MixedScriptPdfTest, FallbackFacesAreEmbeddedSubsetsWhoseCodesSelectTheirGlyphs) {
    draw_titles();
    if (have_program("qpdf")) {
        int status = 0;
        // qpdf also exits with a nonzero status for mere warnings, so a file it could repair by
        // itself fails here too.
        const std::string report = run_command("qpdf --check '" + output.string() + "'", &status);
        EXPECT_EQ(status, 0) << report;
    }
    QPDF pdf;
    pdf.processFile(output.c_str());
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    // Resources may be inherited from a parent node of the page tree, which getAttribute takes
    // into account.
    Object fonts = page.getAttribute("/Resources", false).getKey("/Font");

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    std::map<std::string, int> checked;  // PostScript name -> glyphs compared
    for (const std::string& key : fonts.getKeys()) {
        Object font = fonts.getKey(key);
        if (font.getKey("/Subtype").getName() != "/Type0")
            continue;
        Object cid_font = font.getKey("/DescendantFonts").getArrayItem(0);
        // Only CIDFontType2 fonts, those with TrueType outlines, carry the /CIDToGIDMap and
        // /FontFile2 read below; other kinds are passed over.
        if (cid_font.getKey("/Subtype").getName() != "/CIDFontType2")
            continue;
        EXPECT_EQ(font.getKey("/Encoding").getName(), "/Identity-H");
        ASSERT_TRUE(font.getKey("/ToUnicode").isStream());
        const std::string base = cid_font.getKey("/BaseFont").getName();
        // Drops a subset tag: "ABCDEF+Name" becomes "Name". Without a plus sign, find returns
        // npos, adding 1 wraps to 0, and the whole name is kept.
        const std::string name = base.substr(base.find('+') + 1);
        const std::string file =
            stream_data(cid_font.getKey("/FontDescriptor").getKey("/FontFile2"));
        const std::string map = stream_data(cid_font.getKey("/CIDToGIDMap"));
        ASSERT_EQ(map.size() % 2, 0u);

        const fs::path original_path = font_file_named(library, name);
        ASSERT_FALSE(original_path.empty()) << name;
        FT_Face original = nullptr;
        FT_Face subset = nullptr;
        ASSERT_EQ(FT_New_Face(library, original_path.c_str(), 0, &original), 0);
        // FreeType reads from this buffer without copying it, so file must outlive subset; the
        // face is released before the loop body ends.
        ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.data()),
                                     static_cast<FT_Long>(file.size()), 0, &subset),
                  0)
            << name;
        // Every code in /W was drawn: the code is the glyph's index in the original file, and
        // the map must lead to the same outline in the subset.
        Object widths = cid_font.getKey("/W");
        // Reads /W as pairs of a first code and an array of widths for consecutive codes: 3 [500
        // 600] covers codes 3 and 4. The other form the PDF format allows, first code, last code
        // and one width, does not fit this step of two.
        for (int i = 0; i + 1 < widths.getArrayNItems(); i += 2) {
            const auto first = static_cast<unsigned>(widths.getArrayItem(i).getIntValue());
            const int count = widths.getArrayItem(i + 1).getArrayNItems();
            for (int k = 0; k < count; ++k) {
                const unsigned code = first + static_cast<unsigned>(k);
                // Checked before the two reads below, which would otherwise run past the end of a
                // map too short for this code.
                ASSERT_LT(2 * code + 1, map.size());
                // The map holds two bytes per code, high byte first. Code 5 is at bytes 10 and 11,
                // and the bytes 0x01 0x2C mean glyph 300. The casts keep bytes of 0x80 and above
                // from turning negative where char is signed.
                const unsigned new_glyph = (static_cast<unsigned char>(map[2 * code]) << 8) |
                                           static_cast<unsigned char>(map[2 * code + 1]);
                // Code 0 is .notdef, which rightly maps to glyph 0 and would fail the next check.
                if (code == 0)
                    continue;
                EXPECT_NE(new_glyph, 0u) << name << " code " << code;
                EXPECT_EQ(outline(subset, new_glyph), outline(original, code))
                    << name << " code " << code;
                ++checked[name];
            }
        }
        FT_Done_Face(subset);
        FT_Done_Face(original);
    }
    FT_Done_FreeType(library);
    bool hebrew = false, arabic = false, emoji = false, devanagari = false;
    for (const auto& [name, count] : checked) {
        // A face is entered in checked only once one of its glyphs has been compared, so embedding
        // a font without any usable width entry does not satisfy these flags.
        hebrew = hebrew || name.find("Hebrew") != std::string::npos;
        arabic = arabic || name.find("Arabic") != std::string::npos;
        devanagari = devanagari || name.find("Devanagari") != std::string::npos;
        emoji = emoji || name.find("Symbola") != std::string::npos;
    }
    EXPECT_TRUE(hebrew && arabic && emoji && devanagari) << checked.size() << " faces embedded";
}

}  // namespace
}  // namespace orvela
