// Wrapping of event titles for the daily page's boxes. The character-budget wrap (all-day
// boxes) counts code points, with CJK characters counting two units; the measured wrap (timed
// boxes) measures each candidate line. Both mark cut text with an ellipsis and never fail.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvela {

// Width in points of a text in the font of the boxes.
using TextMeasure = std::function<double(std::string_view)>;

// Width units of one character: 2 for a CJK character, 1 for every other.
int _ch_units(char32_t character);

// Latin rule (or the CJK rule when the text holds any CJK character). Never empty.
std::vector<std::string> _wrap_text(std::string_view text, int max_chars_per_line, int max_lines);
// Per-character packer with a budget in width units; ".." marks cut text. Never empty.
std::vector<std::string> _wrap_text_cjk(std::string_view text, int max_chars_per_line,
                                        int max_lines);

// Word wrap by measured width; "..." marks cut text. Empty for a title of white space only.
std::vector<std::string> wrap_text_measured(std::string_view title, double available_width,
                                            int max_lines, const TextMeasure& measure);
// The title's words (split at white space as the wraps split them) joined by single spaces.
std::string joined_words(std::string_view title);

// The same with the event boxes' font, FONT_BOLD at size 8.
std::vector<std::string> wrap_text_measured(std::string_view title, double available_width,
                                            int max_lines);

}  // namespace orvela
