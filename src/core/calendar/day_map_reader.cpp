#include "core/calendar/day_map_reader.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/utils/json_nesting.h"

namespace orvela {

namespace {

using Json = nlohmann::ordered_json;

// Builds the records as the parser reports each value. The nesting depth of a value tells
// what it is: 0 the document, 1 a day's list, 2 a record, 3 a field's value, deeper a part of
// a field's value. Shape errors are noted per day and thrown once the whole text has parsed,
// so that a text that is not JSON is told as such first, as when the tree is read, and a day
// key given twice counts with its last value, in the place of its first.
class DayMapSaxReader {
  public:
    explicit DayMapSaxReader(StartEndForm form) : _form(form) {}

    bool null() {
        return _scalar([] { return Json(nullptr); });
    }
    bool boolean(bool value) {
        if (_skip_to < 0 && _depth == 3) {
            _event->set(_field, value);
            return true;
        }
        return _scalar([value] { return Json(value); });
    }
    bool number_integer(Json::number_integer_t value) {
        return _scalar([value] { return Json(value); });
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return _scalar([value] { return Json(value); });
    }
    bool number_float(Json::number_float_t value, const std::string&) {
        return _scalar([value] { return Json(value); });
    }
    bool string(std::string& value) {
        if (_skip_to < 0 && _depth == 3) {
            _event->set(_field, field_value_from_json_text(_field, std::move(value), _form));
            return true;
        }
        return _scalar([&value] { return Json(std::move(value)); });
    }
    bool binary(Json::binary_t&) { return true; }  // JSON text holds none

    bool start_object(std::size_t) {
        _open();
        if (_skip_to < 0) {
            switch (_depth) {
                case 0:
                    _top_is_object = true;
                    break;
                case 1:
                    _fail_day("the events of " + _day_key() + " must be a JSON array");
                    _skip_to = _depth;
                    break;
                case 2:
                    if (_day().error.empty())
                        _event = std::make_shared<Event>();
                    else
                        _skip_to = _depth;
                    break;
                default:
                    _tree.push_back(Json::object());
                    _tree_keys.emplace_back();
            }
        }
        ++_depth;
        return true;
    }

    bool key(std::string& name) {
        if (_skip_to >= 0)
            return true;
        if (_depth == 1) {
            _begin_day(std::move(name));
        } else if (_depth == 3) {
            _field = std::move(name);
        } else {
            _tree_keys.back() = std::move(name);
        }
        return true;
    }

    bool end_object() {
        if (_close())
            return true;
        if (_depth == 2) {
            _day().list->push_back(std::move(_event));
            _event = nullptr;
        } else if (_depth >= 3) {
            _close_tree_node();
        }
        return true;
    }

    bool start_array(std::size_t) {
        _open();
        if (_skip_to < 0) {
            switch (_depth) {
                case 0:
                    _skip_to = _depth;
                    break;
                case 1:
                    if (!_day().error.empty())
                        _skip_to = _depth;
                    break;
                case 2:
                    _fail_day("an event of " + _day_key() + " is not a JSON object");
                    _skip_to = _depth;
                    break;
                default:
                    _tree.push_back(Json::array());
                    _tree_keys.emplace_back();
            }
        }
        ++_depth;
        return true;
    }

    bool end_array() {
        if (_close())
            return true;
        if (_depth >= 3)
            _close_tree_node();
        return true;
    }

    // Thrown as it is, of its own type, as the tree reader throws it.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

    DayMap finish() {
        if (!_top_is_object)
            throw std::runtime_error("the day map must be a JSON object of day keys");
        for (const Day& day : _days) {
            if (!day.error.empty())
                throw std::runtime_error(day.error);
        }
        return std::move(_map);
    }

  private:
    struct Day {
        std::string key;
        std::string error;          // the first thing wrong with it, if any
        EventList* list = nullptr;  // in _map, when the key is a day
    };

    // A value that is not a list or an object, at the current depth.
    template <class MakeJson>
    bool _scalar(MakeJson make) {
        if (_skip_to >= 0)
            return true;
        switch (_depth) {
            case 0:
                break;  // a document that is not an object: told by finish()
            case 1:
                _fail_day("the events of " + _day_key() + " must be a JSON array");
                break;
            case 2:
                _fail_day("an event of " + _day_key() + " is not a JSON object");
                break;
            case 3:
                // Other JSON kinds are kept as their JSON text: the record stays open.
                _event->set(_field, make().dump());
                break;
            default:
                _add_to_tree(make());
        }
        return true;
    }

    // Refuses a list or object that would open deeper than the limit, as soon as it opens.
    void _open() const {
        if (_depth >= MAX_JSON_NESTING) {
            throw JsonNestingError("lists and objects nest more than " +
                                   std::to_string(MAX_JSON_NESTING) + " levels deep");
        }
    }

    // Closes a list or object; true when it was skipped.
    bool _close() {
        --_depth;
        if (_skip_to < 0)
            return false;
        if (_skip_to == _depth)
            _skip_to = -1;
        return true;
    }

    void _begin_day(std::string key) {
        const auto [found, added] = _day_index.try_emplace(key, _days.size());
        if (added) {
            Day day;
            if (parse_iso_date(key))
                day.list = &_map[key];
            else
                day.error = "\"" + key + "\" is not a day key of the form YYYY-MM-DD";
            day.key = std::move(key);
            _days.push_back(std::move(day));
        } else if (Day& day = _days[found->second]; day.list) {
            // Given again: the last list counts.
            day.error.clear();
            day.list->clear();
        }
        _current_day = found->second;
    }

    Day& _day() { return _days[_current_day]; }
    const std::string& _day_key() { return _day().key; }

    void _fail_day(std::string error) {
        Day& day = _day();
        if (day.error.empty())
            day.error = std::move(error);
    }

    void _add_to_tree(Json value) {
        Json& parent = _tree.back();
        if (parent.is_object())
            parent[_tree_keys.back()] = std::move(value);
        else
            parent.push_back(std::move(value));
    }

    // A list or object inside a field's value has closed: it joins its parent, or, as the
    // whole value, becomes the field's JSON text.
    void _close_tree_node() {
        Json node = std::move(_tree.back());
        _tree.pop_back();
        _tree_keys.pop_back();
        if (_tree.empty())
            _event->set(_field, node.dump());
        else
            _add_to_tree(std::move(node));
    }

    StartEndForm _form;
    int _depth = 0;     // lists and objects open
    int _skip_to = -1;  // while set, values are passed over until the depth is back at it
    bool _top_is_object = false;
    DayMap _map;
    std::vector<Day> _days;  // in the order their keys first appear
    std::unordered_map<std::string, size_t> _day_index;
    size_t _current_day = 0;
    EventPtr _event;
    std::string _field;
    std::vector<Json> _tree;  // the open lists and objects of a field's value
    std::vector<std::string> _tree_keys;
};

// Hands RapidJSON's events to the day map reader. RapidJSON checks the text several times
// faster than nlohmann's lexer; where it finds a fault, or takes a text nlohmann refuses, the
// text is read again by nlohmann's parser, which tells what is wrong as the tree reader does.
class RapidJsonEvents {
  public:
    explicit RapidJsonEvents(DayMapSaxReader& reader) : _reader(reader) {}

    bool Null() { return _reader.null(); }
    bool Bool(bool value) { return _reader.boolean(value); }
    // Whole numbers as nlohmann reads them: negative ones signed, the others unsigned.
    bool Int(int value) { return _reader.number_integer(value); }
    bool Int64(int64_t value) {
        return value < 0 ? _reader.number_integer(value)
                         : _reader.number_unsigned(static_cast<uint64_t>(value));
    }
    bool Uint(unsigned value) { return _reader.number_unsigned(value); }
    bool Uint64(uint64_t value) { return _reader.number_unsigned(value); }
    bool Double(double value) { return _reader.number_float(value, _no_text); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }  // not asked for
    bool String(const char* text, rapidjson::SizeType length, bool) {
        std::string value(text, length);
        return _takes(value) && _reader.string(value);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        std::string name(text, length);
        return _takes(name) && _reader.key(name);
    }
    bool StartObject() { return _reader.start_object(0); }
    bool EndObject(rapidjson::SizeType) { return _reader.end_object(); }
    bool StartArray() { return _reader.start_array(0); }
    bool EndArray(rapidjson::SizeType) { return _reader.end_array(); }

  private:
    // RapidJSON turns an escaped low surrogate standing alone into the three bytes of
    // ED B0..BF .., which nlohmann refuses. The text itself is checked UTF-8, where bytes of a
    // surrogate cannot occur, so finding them means such an escape: the text is handed back.
    static bool _takes(std::string_view value) {
        for (size_t at = value.find('\xED'); at != std::string_view::npos;
             at = value.find('\xED', at + 1)) {
            if (at + 1 < value.size() && (static_cast<unsigned char>(value[at + 1]) & 0xE0) == 0xA0)
                return false;
        }
        return true;
    }

    DayMapSaxReader& _reader;
    const std::string _no_text;
};

// The flags that make RapidJSON accept what nlohmann accepts: checked UTF-8, doubles read to
// the last bit. Nesting is bounded by the reader itself.
constexpr unsigned RAPIDJSON_FLAGS =
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

}  // namespace

DayMap read_day_map_json(std::string_view text, StartEndForm form) {
    // RapidJSON takes a NUL byte for the end of the text: such a text goes to nlohmann's parser.
    if (text.find('\0') == std::string_view::npos) {
        DayMapSaxReader reader(form);
        RapidJsonEvents events(reader);
        rapidjson::MemoryStream stream(text.data(), text.size());
        rapidjson::Reader parser;
        if (!parser.Parse<RAPIDJSON_FLAGS>(stream, events).IsError())
            return reader.finish();
    }
    DayMapSaxReader reader(form);
    Json::sax_parse(text, &reader);
    return reader.finish();
}

}  // namespace orvela
