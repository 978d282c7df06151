// The path text of curved shapes by size. Shapes are drawn relative to their corner or centre,
// so a shape of one size has the same text wherever it stands: it is formatted once and copied
// after that (a planner draws thousands of circles and rounded boxes of a few sizes).
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvela {

class ShapePaths {
  public:
    enum class Kind : std::uint8_t { circle, round_rect };

    // The text kept for the shape, or nullptr.
    const std::string* find(Kind kind, double width, double height, double radius) const {
        const auto found = _paths.find(Key{kind, width, height, radius});
        return found == _paths.end() ? nullptr : &found->second;
    }

    void remember(Kind kind, double width, double height, double radius, std::string_view path) {
        // Bounded: drawings with ever new sizes start over rather than grow without end.
        if (_paths.size() >= MAX_SHAPES)
            _paths.clear();
        _paths.emplace(Key{kind, width, height, radius}, path);
    }

  private:
    static constexpr size_t MAX_SHAPES = 4096;

    // Sizes compare by their bits: equal bits give equal text, and 0 and -0 may differ.
    struct Key {
        Kind kind;
        double width, height, radius;
        bool operator==(const Key& other) const {
            return kind == other.kind && bits(width) == bits(other.width) &&
                   bits(height) == bits(other.height) && bits(radius) == bits(other.radius);
        }
    };
    static std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }
    struct KeyHash {
        size_t operator()(const Key& key) const {
            std::uint64_t hash = static_cast<std::uint64_t>(key.kind);
            for (const double value : {key.width, key.height, key.radius})
                hash = (hash ^ bits(value)) * 0x9E3779B97F4A7C15ULL;
            return static_cast<size_t>(hash ^ (hash >> 32));
        }
    };

    std::unordered_map<Key, std::string, KeyHash> _paths;
};

}  // namespace orvela
