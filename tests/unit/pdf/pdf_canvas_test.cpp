/*
 * Draws small documents through PdfCanvas, saves them in a temporary folder and reads them back
 * with libqpdf, FreeType, qpdf or pdftotext, so the checks look at what another reader sees in the
 * file. Drawing calls only collect pages, and the output path comes into being in save(), so a
 * test draws, saves and then opens the file. The three pages from draw_linked_pages() are shared
 * by the tests on structure, graphics state and failed writes. Tests that need CJK fonts sit in a
 * derived fixture that skips when those fonts are not registered, and the fallback test swaps the
 * font registration for its own duration.
 */
#include "core/pdf/pdf_canvas.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/pdf/font_face.h"
#include "core/utils/fonts.h"
#include "core/utils/utf8.h"
#include "support/run_command.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::have_program;
using testing::run_command;

namespace fs = std::filesystem;
using Object = QPDFObjectHandle;

// Full red reads back as "1 0 0 rg", since 0xFF becomes 1 on the 0 to 1 scale of PDF colours.
const Color RED{0xFF, 0, 0};

// Single quotes keep the shell from splitting or expanding the path. The path itself must not
// contain a single quote.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Decodes general filters such as Flate first, so tests can search for plain operators. The length
// comes from the buffer, so NUL bytes in embedded font data are kept.
std::string stream_text(Object stream) {
    const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// getNumericValue() takes integers and reals alike, so a coordinate written as 430 compares equal
// to 430.0.
std::vector<double> numbers(Object array) {
    std::vector<double> result;
    for (Object item : array.getArrayAsVector())
        result.push_back(item.getNumericValue());
    return result;
}

// GoogleTest builds a new fixture for each test, so no test sees a file another one wrote.
class PdfCanvasTest : public ::testing::Test {
  protected:
    testing::TempHome home;
    testing::TempDir dir;
    // Members are initialised in declaration order, so this must stay below dir, whose path it
    // uses.
    fs::path output = dir.path() / "planner.pdf";
};

// Three pages: named destinations, links both ways, Latin text in the standard fonts.
void draw_linked_pages(Canvas& canvas) {
    // Names the page being drawn, so it has to come before that page's show_page().
    canvas.bookmark_page("page1");
    canvas.set_font(HELVETICA_BOLD, 12);
    canvas.draw_string(18, 420, "Year (2026) \\ back");
    // The target page is not drawn yet, so a link has to work by name and cannot rely on a page
    // that already exists.
    canvas.link_rect(10.25, 20.5, 110.125, 40.75, "month1");
    canvas.link_rect(200.5, 430, 180.25, 410.125, "page2");  // corners in either order
    canvas.set_fill_color(RED);
    canvas.set_line_width(2);
    canvas.circle(240, 440, 7, true, true);
    canvas.show_page();

    canvas.bookmark_page("month1");
    canvas.set_font(HELVETICA, 9);
    // The literal is split before the "e" because a hexadecimal escape takes in every hex digit
    // that follows, and "\x9Fe" would be read as one escape.
    canvas.draw_string(18, 400,
                       "Gr\xC3\xBC\xC3\x9F"
                       "e \xE6\x97\xA5");  // "Grüße 日"
    canvas.set_fill_color(RED);  // the new page starts black again, so this must be written
    canvas.set_line_width(2);
    canvas.round_rect(20, 100, 120, 30, 4, false, true);
    canvas.link_rect(0, 0, 50, 50, "page1");
    canvas.show_page();

    canvas.bookmark_page("page2");
    // The corner to corner line has coordinates with endless decimals, 2862/11 and 5088/11, which
    // shows how the canvas rounds them.
    canvas.line(0, 0, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    canvas.rect(10, 10, 20, 20, true, false);
    // Values picked for number formatting: one that rounds down to zero, a tiny negative that must
    // not come out as "-0" or with an exponent, and one that loses its decimals.
    canvas.line(-1.5, 0.0004, -1e-9, 2.00049);
    canvas.show_page();
}

TEST_F(PdfCanvasTest, WritesPagesDestinationsAndLinks) {
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    draw_linked_pages(canvas);
    EXPECT_FALSE(fs::exists(output)) << "nothing is written before save()";
    canvas.save();

    QPDF pdf;
    pdf.processFile(output.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 3u);  // the empty page after the last show_page is not kept
    for (QPDFPageObjectHelper page : pages) {
        // The media box may be inherited from the page tree, which getAttribute() follows and a
        // plain getKey() on the page would not.
        const std::vector<double> box = numbers(page.getAttribute("/MediaBox", false));
        ASSERT_EQ(box.size(), 4u);
        EXPECT_EQ(box[0], 0);
        EXPECT_EQ(box[1], 0);
        // Compared exactly, so the box must be written with enough digits to read back as the same
        // double. The three decimals used for drawing coordinates would give 260.182 and fail
        // here.
        EXPECT_EQ(box[2], 2862.0 / 11);
        EXPECT_EQ(box[3], 5088.0 / 11);
    }

    // /Names /Dests: keys in byte order, each [page /Fit].
    Object names = pdf.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names");
    // The array is flat, name then destination, which is why the loop below steps by two.
    ASSERT_TRUE(names.isArray());
    std::map<std::string, int> destinations;
    std::string previous;
    for (int i = 0; i + 1 < names.getArrayNItems(); i += 2) {
        const std::string name = names.getArrayItem(i).getUTF8Value();
        // Readers search a name tree by its order. The strict comparison also rejects a name
        // listed twice.
        EXPECT_LT(previous, name);
        previous = name;
        Object target = names.getArrayItem(i + 1);
        ASSERT_EQ(target.getArrayNItems(), 2);
        EXPECT_EQ(target.getArrayItem(1).getName(), "/Fit");
        for (int p = 0; p < 3; ++p) {
            // Pages are matched by object number, since both handles refer to the same indirect
            // object. A destination that leads to none of the three pages never enters the map and
            // so fails the comparison below.
            if (target.getArrayItem(0).getObjGen() == pages[p].getObjectHandle().getObjGen()) {
                destinations[name] = p;
            }
        }
    }
    EXPECT_EQ(destinations,
              (std::map<std::string, int>{{"month1", 1}, {"page1", 0}, {"page2", 2}}));

    std::vector<Object> links = pages[0].getObjectHandle().getKey("/Annots").getArrayAsVector();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_TRUE(links[0].isIndirect());
    EXPECT_EQ(links[0].getKey("/Subtype").getName(), "/Link");
    EXPECT_EQ(numbers(links[0].getKey("/Rect")),
              (std::vector<double>{10.25, 20.5, 110.125, 40.75}));
    EXPECT_EQ(numbers(links[0].getKey("/Border")), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(links[0].getKey("/Dest").getUTF8Value(), "month1");
    // Drawn from (200.5, 430) to (180.25, 410.125), the corners come back sorted as lower left,
    // then upper right.
    EXPECT_EQ(numbers(links[1].getKey("/Rect")),
              (std::vector<double>{180.25, 410.125, 200.5, 430}));
    EXPECT_EQ(links[1].getKey("/Dest").getUTF8Value(), "page2");
    // The last page draws no link, so it must not carry an empty annotation list.
    EXPECT_FALSE(pages[2].getObjectHandle().hasKey("/Annots"));

    // The standard fonts are named, not embedded.
    std::map<std::string, Object> fonts =
        pages[0].getObjectHandle().getKey("/Resources").getKey("/Font").getDictAsMap();
    std::vector<std::string> base_fonts;
    for (auto& [key, font] : fonts) {
        base_fonts.push_back(font.getKey("/BaseFont").getName());
        EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type1");
        EXPECT_EQ(font.getKey("/Encoding").getName(), "/WinAnsiEncoding");
        EXPECT_FALSE(font.hasKey("/FontDescriptor"));
    }
    // Resource keys need not follow the order of the font names, so the names are sorted before
    // comparing. Plain Helvetica is expected although this page draws only in bold, as the page's
    // resources also list the font used on the second page.
    std::sort(base_fonts.begin(), base_fonts.end());
    EXPECT_EQ(base_fonts, (std::vector<std::string>{"/Helvetica", "/Helvetica-Bold"}));
}

// The first two pages set the same red and the same line width. A PDF page begins with default
// graphics state, so a canvas that leaves out unchanged settings must forget them at show_page(),
// or the second page would be drawn in black with thin lines.
TEST_F(PdfCanvasTest, EveryPageStartsInTheInitialGraphicsState) {
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    draw_linked_pages(canvas);
    canvas.save();

    QPDF pdf;
    pdf.processFile(output.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    const std::string first = stream_text(pages[0].getObjectHandle().getKey("/Contents"));
    const std::string second = stream_text(pages[1].getObjectHandle().getKey("/Contents"));
    const std::string third = stream_text(pages[2].getObjectHandle().getKey("/Contents"));
    EXPECT_NE(first.find("1 0 0 rg"), std::string::npos);
    EXPECT_NE(second.find("1 0 0 rg"), std::string::npos);
    EXPECT_NE(second.find("2 w"), std::string::npos);
    // Each page selects its font itself; text and escapes are written as drawn.
    EXPECT_NE(first.find("Tf"), std::string::npos);
    EXPECT_NE(first.find("(Year \\(2026\\) \\\\ back) Tj"), std::string::npos);
    EXPECT_NE(second.find(" 9 Tf"), std::string::npos);
    // The third page sets neither colour nor width, so nothing may be carried over from the second
    // one.
    EXPECT_EQ(third.find("rg"), std::string::npos);
    EXPECT_EQ(third.find(" w\n"), std::string::npos);
    // Numbers are short and never in exponent form.
    EXPECT_NE(third.find("0 0 m 260.182 462.545 l S"), std::string::npos);
    EXPECT_NE(third.find("10 10 20 20 re S"), std::string::npos);
    // Traced from line(-1.5, 0.0004, -1e-9, 2.00049): at three decimals 0.0004 and -1e-9 both
    // become 0 and 2.00049 becomes 2.
    EXPECT_NE(third.find("-1.5 0 m 0 2 l S"), std::string::npos) << third;
}

// The path of each circle or rounded box, as written between its translation and its paint
// operator, in the order drawn on the first page of `file`.
std::vector<std::string> shape_paths(const fs::path& file) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    // The text must stay in a named variable, because the regex iterators below point into it. The
    // captures are copied out before it goes away.
    const std::string content = stream_text(
        QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().getKey("/Contents"));
    // The position is matched but not captured, so the same shape drawn in two places gives equal
    // text. The paint operator (fill, stroke, both or none) stays outside the capture too, and the
    // lazy match ends at the first one followed by Q, which keeps two shapes from merging.
    static const std::regex SHAPE("q 1 0 0 1 \\S+ \\S+ cm (.*?) [fSBn] Q");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), SHAPE);
         it != std::sregex_iterator(); ++it)
        paths.push_back((*it)[1]);
    return paths;
}

// A shape drawn again, anywhere, has the path it had the first time; another size or kind of
// shape has its own, the same as when it is drawn alone.
TEST_F(PdfCanvasTest, ShapesOfOneSizeKeepTheirOwnPaths) {
    // The order matters, as the checks below use positions in this list: 0, 1, 2 and 5 are first
    // appearances, while 3, 4 and 6 repeat 2, 0 and 1.
    const auto draw = [](Canvas& canvas) {
        canvas.circle(10, 10, 6, true, false);
        // A 12 by 12 box with radius 6 has the same extent and radius as the circle above, so only
        // the kind of shape tells them apart.
        canvas.round_rect(50, 50, 12, 12, 6, false, true);
        canvas.round_rect(60, 60, 12, 12, 5, false, true);
        canvas.round_rect(70, 70, -12, 12, 5, true, false);  // the same box, drawn from its right
        canvas.circle(100, 100, 6, false, true);
        canvas.circle(100, 100, 5, false, true);
        // Matches the box at position 1 but is filled as well, so the way a shape is painted must
        // not change its path.
        canvas.round_rect(30, 30, 12, 12, 6, true, true);
    };
    {
        PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
        draw(canvas);
        canvas.save();
    }
    const std::vector<std::string> paths = shape_paths(output);
    ASSERT_EQ(paths.size(), 7u);
    EXPECT_EQ(paths[4], paths[0]);
    EXPECT_EQ(paths[6], paths[1]);
    EXPECT_EQ(paths[3], paths[2]);
    EXPECT_NE(paths[1], paths[0]);
    EXPECT_NE(paths[2], paths[1]);
    EXPECT_NE(paths[5], paths[0]);

    // Each as a canvas that never drew anything before writes it.
    for (const size_t shape : {0u, 1u, 2u, 5u}) {
        // Each shape gets its own file and a new canvas, so nothing remembered from an earlier
        // shape can affect it.
        const fs::path alone = dir.path() / ("alone-" + std::to_string(shape) + ".pdf");
        PdfCanvas canvas(alone, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
        // Drawn at the origin instead of the earlier position, which changes only the translation
        // that shape_paths() leaves out.
        switch (shape) {
            case 0:
                canvas.circle(0, 0, 6, true, false);
                break;
            case 1:
                canvas.round_rect(0, 0, 12, 12, 6, false, true);
                break;
            case 2:
                canvas.round_rect(0, 0, 12, 12, 5, false, true);
                break;
            default:
                canvas.circle(0, 0, 5, false, true);
        }
        canvas.save();
        EXPECT_EQ(shape_paths(alone), std::vector<std::string>{paths[shape]}) << shape;
    }
}

TEST_F(PdfCanvasTest, FileIsCleanForQpdfCheck) {
    if (!have_program("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    draw_linked_pages(canvas);
    // Adds text in the registered regular font, or in Helvetica when there is none. The file has
    // to pass in both cases.
    canvas.set_font(FONT_REGULAR(), 10);
    canvas.draw_string(18, 300, "\xE6\x97\xA5\xE6\x9C\xAC Mixed");
    canvas.save();
    // Starts as a value that cannot be mistaken for success.
    int status = -1;
    const std::string report = run_command("qpdf --check " + quoted(output), &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("No syntax or stream encoding errors"), std::string::npos) << report;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
}

// Registers the fonts of a folder for one test, and the usual ones again afterwards.
struct FontFolderForTest {
    explicit FontFolderForTest(const fs::path& folder) { reregister_fonts_for_testing(folder); }
    // Restoring in the destructor means later tests get the usual fonts even when a test leaves
    // its scope early.
    ~FontFolderForTest() { reregister_fonts_for_testing(default_font_folder()); }
};

TEST_F(PdfCanvasTest, WithoutFontFilesTextIsSetInHelvetica) {
    {
        // This folder is never created. The guard comes before the canvas and lasts past save(),
        // so font lookup while drawing and while writing both see the empty registration.
        const FontFolderForTest no_fonts(dir.path() / "no-fonts");
        PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
        canvas.set_font(FONT_REGULAR(), 10);
        canvas.draw_string(18, 400, "\xE6\x97\xA5 Plan");
        canvas.set_font(FONT_BOLD(), 12);
        canvas.draw_string(18, 380, "Bold");
        canvas.set_font(CJK_REGULAR_NAME, 12);  // not registered: drawn as it is measured
        canvas.draw_string(18, 360, "Named");
        canvas.save();
    }
    QPDF pdf;
    pdf.processFile(output.c_str());
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    std::vector<std::string> base_fonts;
    for (auto& [key, font] :
         page.getObjectHandle().getKey("/Resources").getKey("/Font").getDictAsMap()) {
        base_fonts.push_back(font.getKey("/BaseFont").getName());
    }
    std::sort(base_fonts.begin(), base_fonts.end());
    // Three fonts were set but only two entries may remain: the regular font and the unregistered
    // CJK name share Helvetica, and a second Helvetica entry would show up in this list as a
    // duplicate.
    EXPECT_EQ(base_fonts, (std::vector<std::string>{"/Helvetica", "/Helvetica-Bold"}));
    if (have_program("pdftotext")) {
        const std::string text = run_command("pdftotext -enc UTF-8 " + quoted(output) + " -");
        // The ideograph cannot be encoded in the standard font, so it is drawn as a question mark
        // and the rest of the string survives.
        EXPECT_NE(text.find("? Plan"), std::string::npos) << text;
    }
}

TEST_F(PdfCanvasTest, EmptyDocumentHasOnePage) {
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    // No show_page() was called. An unfinished empty page is dropped after other pages, but here
    // it is the only one and must be kept.
    canvas.save();
    QPDF pdf;
    pdf.processFile(output.c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 1u);
}

TEST_F(PdfCanvasTest, MissingFolderThrowsAndWritesNothing) {
    const fs::path target = dir.path() / "missing" / "planner.pdf";
    // Construction has to succeed although the folder is missing, because the error is expected
    // from save().
    PdfCanvas canvas(target, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    draw_linked_pages(canvas);
    try {
        canvas.save();
        FAIL() << "save() succeeded";
    } catch (const std::runtime_error& error) {
        // The message must name the missing folder, so a user can tell which path was wrong.
        EXPECT_NE(std::string(error.what()).find(target.parent_path().string()), std::string::npos)
            << error.what();
    }
    // save() must not create the folder on its way to failing.
    EXPECT_FALSE(fs::exists(target.parent_path()));
}

TEST_F(PdfCanvasTest, FailedWriteLeavesTheEarlierFileUntouched) {
    testing::write_file(output, "earlier planner");
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    draw_linked_pages(canvas);

    // A file size limit makes the write fail even for root; the signal it raises is ignored.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // By default SIGXFSZ ends the process. When it is ignored, the write returns an error that
    // save() can turn into an exception.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, so the test can raise it again without privileges. The
    // planner needs more than 512 bytes, so writing it runs into the limit.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // A failed expectation lets the test continue, so the limit and the handler are put back
    // either way.
    EXPECT_THROW(canvas.save(), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(testing::read_file(output), "earlier planner");
    std::vector<fs::path> left;
    // Comparing the full listing also catches a leftover whose name the test does not know.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{output}) << "no temporary file stays behind";
}

// Outline of a glyph in font units, for comparing two fonts' glyphs.
std::vector<long> outline(FT_Face face, FT_UInt glyph) {
    std::vector<long> points;
    // Without scaling the points are in font units, so no size has to be set on the face. A glyph
    // that cannot be loaded gives an empty list, as does one without contours such as the space.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return points;
    // The outline belongs to the face's glyph slot and is replaced by the next load, which is why
    // the points are copied out.
    const FT_Outline& o = face->glyph->outline;
    for (int i = 0; i < o.n_points; ++i) {
        points.push_back(o.points[i].x);
        points.push_back(o.points[i].y);
    }
    return points;
}

class CjkPdfTest : public PdfCanvasTest {
  protected:
    void SetUp() override {
        // Both weights are needed. Without either, the text would fall back to another font and
        // the checks on embedded CJK fonts would not apply.
        if (FONT_REGULAR() != CJK_REGULAR_NAME || FONT_BOLD() != CJK_BOLD_NAME) {
            GTEST_SKIP() << "the CJK font files are not installed";
        }
    }
};

// Ideographs, kana, Latin, Hangul and an ideograph beyond the BMP (U+20BB7).
const char* const CJK_TEXT =
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xB9"
    "\xE3\x83\x88 Abc \xF0\xA0\xAE\xB7";
// Three syllables in nine bytes of UTF-8, drawn in the bold font.
const char* const HANGUL_TEXT = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";

TEST_F(CjkPdfTest, EmbedsSubsetsWhoseCodesSelectTheRightGlyphs) {
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    canvas.set_font(CJK_REGULAR_NAME, 14);
    canvas.draw_string(18, 400, CJK_TEXT);
    canvas.set_font(CJK_BOLD_NAME, 12);
    canvas.draw_string(18, 370, HANGUL_TEXT);
    canvas.save();

    QPDF pdf;
    pdf.processFile(output.c_str());
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    const std::string content = stream_text(page.getObjectHandle().getKey("/Contents"));
    std::map<std::string, Object> fonts =
        page.getObjectHandle().getKey("/Resources").getKey("/Font").getDictAsMap();
    // Only the fonts that were used are listed, one for each weight.
    ASSERT_EQ(fonts.size(), 2u);

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (auto& [resource, font] : fonts) {
        EXPECT_EQ(font.getKey("/Subtype").getName(), "/Type0");
        EXPECT_EQ(font.getKey("/Encoding").getName(), "/Identity-H");
        // The codes in the text are glyph selectors, not characters, so extraction depends on this
        // map.
        EXPECT_TRUE(font.getKey("/ToUnicode").isStream());
        Object cid_font = font.getKey("/DescendantFonts").getArrayItem(0);
        EXPECT_EQ(cid_font.getKey("/Subtype").getName(), "/CIDFontType0");
        const std::string base_font = font.getKey("/BaseFont").getName();
        // The six capitals and the plus sign are the tag PDF uses to mark a font as a subset.
        EXPECT_TRUE(
            std::regex_match(base_font, std::regex("/[A-Z]{6}\\+NotoSansCJKtc-(Regular|Bold)")))
            << base_font;
        Object font_file = cid_font.getKey("/FontDescriptor").getKey("/FontFile3");
        EXPECT_EQ(font_file.getDict().getKey("/Subtype").getName(), "/CIDFontType0C");
        const std::string cff = stream_text(font_file);
        EXPECT_LT(cff.size(), 200000u) << "a subset, not the whole font";

        const bool bold = base_font.find("Bold") != std::string::npos;
        const auto original = registered_font_face(bold ? CJK_BOLD_NAME : CJK_REGULAR_NAME);
        FT_Face embedded = nullptr;
        FT_Face reference = nullptr;
        // FreeType reads from this memory without copying it, so cff must outlive the face. Both
        // end within the same loop pass, the face first.
        ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(cff.data()),
                                     static_cast<FT_Long>(cff.size()), 0, &embedded),
                  0);
        ASSERT_EQ(FT_New_Face(library, original->path().c_str(), 0, &reference), 0);

        // The hex string drawn with this font: each two-byte code is a CID, which a bare CID
        // font resolves through its charset, as PDF readers do.
        const std::string marker = resource + " ";  // "/F1 "
        // Takes the first hex string after this font is selected, which is enough because each
        // font draws one string. The space in the marker keeps "/F1" from matching "/F10".
        const size_t start = content.find('<', content.find(marker));
        const std::string hex = content.substr(start + 1, content.find('>', start) - start - 1);
        const std::u32string text = utf8_to_code_points(bold ? HANGUL_TEXT : CJK_TEXT);
        // Four digits for each code point: 12 characters give 48 digits and the three syllables
        // give 12. The ideograph beyond the BMP counts once, so it must not be split into
        // surrogates.
        ASSERT_EQ(hex.size(), text.size() * 4);
        Object widths = cid_font.getKey("/W");
        for (size_t i = 0; i < text.size(); ++i) {
            const auto code = static_cast<FT_UInt>(std::stoul(hex.substr(i * 4, 4), nullptr, 16));
            // The installed font is looked up by character and the subset by code, so the two
            // indexes may differ while the outlines must agree.
            const FT_UInt reference_glyph = FT_Get_Char_Index(reference, text[i]);
            // Index 0 is the missing glyph, and a match against it would prove nothing.
            ASSERT_NE(reference_glyph, 0u);
            EXPECT_EQ(outline(embedded, code), outline(reference, reference_glyph))
                << "character " << i << " of the " << (bold ? "bold" : "regular") << " text";
            FT_Load_Glyph(reference, reference_glyph, FT_LOAD_NO_SCALE);
            bool width_found = false;
            // The widths are read as pairs of a first code and an array. A pair starting at 34
            // with three widths covers codes 34 to 36.
            for (int w = 0; w + 1 < widths.getArrayNItems(); w += 2) {
                const auto first = static_cast<FT_UInt>(widths.getArrayItem(w).getIntValue());
                Object run = widths.getArrayItem(w + 1);
                if (code >= first && code < first + static_cast<FT_UInt>(run.getArrayNItems())) {
                    // PDF widths are in thousandths of an em: an advance of 1024 in a font with
                    // 2048 units per em gives 500.
                    EXPECT_EQ(
                        run.getArrayItem(static_cast<int>(code - first)).getNumericValue(),
                        reference->glyph->metrics.horiAdvance * 1000.0 / reference->units_per_EM);
                    width_found = true;
                }
            }
            EXPECT_TRUE(width_found) << "no /W entry for code " << code;
        }
        FT_Done_Face(embedded);
        FT_Done_Face(reference);
    }
    FT_Done_FreeType(library);
}

TEST_F(CjkPdfTest, TextExtractsAsDrawn) {
    if (!have_program("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    PdfCanvas canvas(output, REMARKABLE_WIDTH, REMARKABLE_HEIGHT);
    canvas.set_font(CJK_REGULAR_NAME, 14);
    canvas.draw_string(18, 400, CJK_TEXT);
    canvas.set_font(CJK_BOLD_NAME, 12);
    canvas.draw_string(18, 370, HANGUL_TEXT);
    canvas.set_font(HELVETICA, 10);
    canvas.draw_string(18, 340,
                       "Gr\xC3\xBC\xC3\x9F"
                       "e \xE6\x97\xA5");
    canvas.save();

    const std::string text = run_command("pdftotext -enc UTF-8 " + quoted(output) + " -");
    // Finding the text needs a correct ToUnicode entry for every character drawn, including the
    // one beyond the BMP.
    EXPECT_NE(text.find(CJK_TEXT), std::string::npos) << text;
    EXPECT_NE(text.find(HANGUL_TEXT), std::string::npos) << text;
    // Helvetica has no glyph for the ideograph: it becomes a question mark.
    EXPECT_NE(text.find("Gr\xC3\xBC\xC3\x9F"
                        "e ?"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace orvela
