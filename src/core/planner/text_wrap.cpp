/*
 * Breaks a title into lines greedily, by a character budget or by widths that a callback reports.
 * Text is decoded to code points first, so a cut never splits the bytes of a character, and
 * finished lines are encoded back to UTF-8. In each wrap, text gathers in a current line that
 * moves to the result when the next piece does not fit, until the line limit stops the loop. If
 * text was left over at that point, the last line is shortened or marked. Nothing is kept between
 * calls.
 */
#include "core/planner/text_wrap.h"

#include <algorithm>

#include "core/utils/fonts.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

// The Latin wrap hard-codes this length as 3 when it cuts, and the CJK wrap counts its own mark as
// 2 units, so changing either text means changing those numbers too.
constexpr std::u32string_view ELLIPSIS = U"...";
constexpr std::u32string_view CJK_ELLIPSIS = U"..";

// No-break spaces (0xA0, 0x202F) count as well, so a title can be broken at them.
bool is_space(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x1C || c == 0x1D || c == 0x1E ||
           c == 0x1F || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<std::u32string> split_words(std::u32string_view text) {
    std::vector<std::u32string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && is_space(text[pos]))
            ++pos;
        const size_t begin = pos;
        while (pos < text.size() && !is_space(text[pos]))
            ++pos;
        // Runs of white space, leading or trailing ones included, yield no empty words. Each word
        // is a copy because callers pass a temporary string that is gone once the call's full
        // expression ends.
        if (pos > begin)
            words.emplace_back(text.substr(begin, pos - begin));
    }
    return words;
}

std::u32string trimmed(std::u32string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin]))
        ++begin;
    while (end > begin && is_space(text[end - 1]))
        --end;
    return std::u32string(text.substr(begin, end - begin));
}

// Words held by the lines, read as one text joined by spaces (a cut word counts as one).
size_t words_in(const std::vector<std::u32string>& lines) {
    size_t count = 0;
    for (const auto& line : lines)
        count += split_words(line).size();
    return count;
}

std::vector<std::string> to_utf8(const std::vector<std::u32string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines)
        out.push_back(code_points_to_utf8(line));
    return out;
}

int units_of(std::u32string_view text) {
    int units = 0;
    for (char32_t c : text)
        units += _ch_units(c);
    return units;
}

}  // namespace

int _ch_units(char32_t character) {
    return is_cjk_code_point(character) ? 2 : 1;
}

std::vector<std::string> _wrap_text(std::string_view text, int max_chars_per_line, int max_lines) {
    if (text.empty())
        return {""};
    // A single CJK character switches the whole text to per-character packing, Latin words
    // included.
    if (contains_cjk(text))
        return _wrap_text_cjk(text, max_chars_per_line, max_lines);

    const std::vector<std::u32string> words = split_words(utf8_to_code_points(text));
    const auto budget = static_cast<long long>(max_chars_per_line);
    // A negative limit becomes 0 here; cast directly to size_t it would turn into a huge one.
    const auto line_limit = static_cast<size_t>(std::max(0, max_lines));
    std::vector<std::u32string> lines;
    std::u32string current;
    for (const std::u32string& word : words) {
        // The joining space is counted even when current is empty: with a budget of 10, a first
        // word of 9 letters is kept (0 + 1 + 9), while one of 10 is cut to 7 letters plus the
        // dots.
        if (static_cast<long long>(current.size() + 1 + word.size()) > budget) {
            if (!current.empty()) {
                lines.push_back(trimmed(current));
                current = word;
            } else {
                // With a budget below 3 nothing of the word is kept and the line is the dots
                // alone.
                const auto keep = static_cast<size_t>(std::max(0LL, budget - 3));
                lines.push_back(word.substr(0, keep) + std::u32string(ELLIPSIS));
            }
            if (lines.size() >= line_limit)
                break;
        } else {
            if (!current.empty())
                current += U' ';
            current += word;
        }
    }
    // After a break current may still hold the word that did not fit; the size check keeps it from
    // becoming a line too many.
    if (!current.empty() && lines.size() < line_limit)
        lines.push_back(trimmed(current));

    // A full set of lines holding fewer words than the text means words were dropped. The dots
    // replace the last three characters, so the line keeps its length: "Team meeting" becomes
    // "Team meet...". A word already cut ends in the same dots and stays as it is.
    if (!lines.empty() && lines.size() == line_limit && words_in(lines) < words.size()) {
        std::u32string& last = lines.back();
        if (last.size() > 3)
            last.replace(last.size() - 3, 3, ELLIPSIS);
    }
    if (lines.empty())
        return {""};
    return to_utf8(lines);
}

std::vector<std::string> _wrap_text_cjk(std::string_view text, int max_chars_per_line,
                                        int max_lines) {
    const std::u32string characters = utf8_to_code_points(text);
    const auto line_limit = static_cast<size_t>(std::max(0, max_lines));
    std::vector<std::u32string> lines;
    std::u32string current;
    int width = 0;
    bool stopped = false;
    for (char32_t c : characters) {
        const int units = _ch_units(c);
        // The check on current lets a character wider than the budget stand alone on a line and
        // keeps empty lines out.
        if (width + units > max_chars_per_line && !current.empty()) {
            lines.push_back(current);
            current.clear();
            width = 0;
            if (lines.size() >= line_limit) {
                // Set only while a character is still waiting to be placed, so text that exactly
                // fills the last line gets no mark.
                stopped = true;
                break;
            }
        }
        current += c;
        width += units;
    }
    if (!stopped && !current.empty() && lines.size() < line_limit)
        lines.push_back(current);

    if (stopped && !lines.empty()) {
        std::u32string& last = lines.back();
        // Makes room for the two dots. With a budget of 4, a line of two CJK characters (4 units)
        // loses one, and 2 + 2 fits. The line may end up empty, leaving only the dots.
        while (!last.empty() && units_of(last) + 2 > max_chars_per_line)
            last.pop_back();
        last += CJK_ELLIPSIS;
    }
    if (lines.empty())
        return {""};
    return to_utf8(lines);
}

std::vector<std::string> wrap_text_measured(std::string_view title, double available_width,
                                            int max_lines, const TextMeasure& measure) {
    const auto width = [&](std::u32string_view text) { return measure(code_points_to_utf8(text)); };
    const std::vector<std::u32string> words = split_words(utf8_to_code_points(title));
    const auto line_limit = static_cast<size_t>(std::max(0, max_lines));
    // A word wider than the whole line is cut to the widest prefix that fits with "...",
    // keeping at least one character.
    const auto cut_word = [&](const std::u32string& word) {
        std::u32string cut = word;
        // Each shorter prefix is measured again together with the dots. A single character is kept
        // even if it is still too wide.
        while (cut.size() > 1 && width(cut + std::u32string(ELLIPSIS)) > available_width)
            cut.pop_back();
        return cut + std::u32string(ELLIPSIS);
    };
    std::vector<std::u32string> lines;
    std::u32string current;
    for (const std::u32string& word : words) {
        // Trimming drops the leading space when current is empty. The joined line is measured
        // whole instead of adding up word widths.
        std::u32string candidate = trimmed(current + U' ' + word);
        if (width(candidate) <= available_width) {
            current = std::move(candidate);
            continue;
        }
        if (!current.empty()) {
            lines.push_back(current);
            current.clear();
            if (lines.size() >= line_limit)
                break;
            // The word failed only together with the line before it, so it is tried alone. If
            // current was empty, the candidate was the word itself and is already known to be too
            // wide.
            if (width(word) <= available_width) {
                current = word;
                continue;
            }
        }
        lines.push_back(cut_word(word));
        if (lines.size() >= line_limit)
            break;
    }
    if (!current.empty() && lines.size() < line_limit)
        lines.push_back(current);

    // Counted before the dots are added. Unlike the Latin wrap, the dots are appended, and
    // characters are removed only while the result is too wide and more than three remain.
    if (!lines.empty() && lines.size() == line_limit && words_in(lines) < words.size()) {
        std::u32string& last = lines.back();
        while (last.size() > 3 && width(last + std::u32string(ELLIPSIS)) > available_width) {
            last.pop_back();
        }
        // Shortening can stop just after a space; removing it joins the dots to the word,
        // "Team..." and not "Team ...".
        while (!last.empty() && is_space(last.back()))
            last.pop_back();
        last += ELLIPSIS;
    }
    return to_utf8(lines);
}

std::string joined_words(std::string_view title) {
    std::u32string joined;
    // Using the same split as the wraps turns tabs, line breaks and repeated spaces into one
    // space, so the single-line fallback in timed_box_text holds the same words.
    for (const std::u32string& word : split_words(utf8_to_code_points(title))) {
        if (!joined.empty())
            joined += U' ';
        joined += word;
    }
    return code_points_to_utf8(joined);
}

std::vector<std::string> wrap_text_measured(std::string_view title, double available_width,
                                            int max_lines) {
    const std::string& font = FONT_BOLD();
    // The size must match FONT_SIZE in timed_box_text.cpp, which checks the glyphs of these lines
    // at that size.
    return wrap_text_measured(title, available_width, max_lines, [&font](std::string_view text) {
        return string_width(text, font, 8);
    });
}

}  // namespace orvela
