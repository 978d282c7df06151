// The planner's two text fonts (Noto Sans CJK TC regular and bold, with the PDF standard
// Helvetica faces as fallback), the fallback faces for characters they lack (other scripts,
// emoji), text measurement, and the CJK test.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/text_layout.h"

namespace orvela {

class FontFace;  // a registered font file (core/pdf/font_face.h)

inline constexpr std::string_view CJK_REGULAR_NAME = "NotoSansCJKtc";
inline constexpr std::string_view CJK_BOLD_NAME = "NotoSansCJKtc-Bold";
inline constexpr std::string_view CJK_REGULAR_FILE = "NotoSansCJKtc-Regular.ttf";
inline constexpr std::string_view CJK_BOLD_FILE = "NotoSansCJKtc-Bold.ttf";
inline constexpr std::string_view HELVETICA = "Helvetica";
inline constexpr std::string_view HELVETICA_BOLD = "Helvetica-Bold";

// The font names in force. The first call runs the registration step (once per process).
const std::string& FONT_REGULAR();
const std::string& FONT_BOLD();

// Registers the fonts from the default font folder; later calls do nothing.
void register_fonts();
// The folder searched for the font files: $ORVELA_FONTS_DIR when set, else `fonts` in the
// resources folder beside the program, else the installed share/orvela/fonts (for programs in
// bin/ and in lib/orvela/), else the resources folder of the source tree.
std::filesystem::path default_font_folder();
// Test hook: forgets the registration and registers from `folder` instead. Fallback faces are
// looked up in `folder`, then in `fallback_folders` (the system's font folders by default).
void reregister_fonts_for_testing(const std::filesystem::path& folder);
void reregister_fonts_for_testing(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& fallback_folders);

// True when the text (UTF-8) holds a character of a CJK block.
bool contains_cjk(std::string_view text);
bool is_cjk_code_point(char32_t code_point);

// Width in points of `text` set in the registered font `font_name` at `size`, shaped and with
// fallback faces, as it is drawn. Unknown names measure as Helvetica.
double string_width(std::string_view text, std::string_view font_name, double size);

// The area the glyphs of a text cover when it is drawn with its origin at (0, 0), in points:
// left and right of the origin, bottom and top of the baseline. Standard-font glyphs are taken
// at the font's bounding box height. `inked` is false when no glyph has an outline.
struct TextInk {
    double left = 0, right = 0, bottom = 0, top = 0;
    bool inked = false;
};
TextInk text_ink(std::string_view text, std::string_view font_name, double size);

// The registered font file behind a name; nullptr for the standard fonts.
std::shared_ptr<const FontFace> registered_font_face(std::string_view font_name);
// The font behind a name with its fallback faces, for laying out text. Unknown names are
// Helvetica.
FontSet registered_font_set(std::string_view font_name);

}  // namespace orvela
