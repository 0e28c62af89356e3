#include "util/json_text_reader.hpp"

#include <cstdint>
#include <exception>
#include <vector>

#include "util/json_failure.hpp"

namespace fw {
namespace {

using json = nlohmann::json;

// Builds the value from the parser's events, like the parser's own DOM
// builder, and checks the objects that stand for records.
class ShapedBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  ShapedBuilder(const JsonTextShape& shape, json& root) : root_shape_(&shape), root_(root) {}

  const std::string& failure() const { return failure_; }

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(number_integer_t v) { return scalar(v); }
  bool number_unsigned(number_unsigned_t v) { return scalar(v); }
  bool number_float(number_float_t v, const string_t&) { return scalar(v); }
  bool string(string_t& v) { return scalar(v); }
  bool binary(binary_t&) { return true; }  // never produced by JSON text

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& k) {
    if (skipping_ > 0) return true;
    Frame& top = frames_.back();
    if (top.form == Form::record_object) {
      const int field = top.record->find(k);
      if (field < 0) {
        skip_next_ = true;  // a key the record does not know: syntax only
        return true;
      }
      const std::uint64_t bit = std::uint64_t{1} << field;
      if ((top.seen & bit) != 0) return refuse(json_duplicate_field(k));
      top.seen |= bit;
      next_shape_ = top.record->fields[static_cast<std::size_t>(field)];
    } else {
      next_shape_ = top.element;
    }
    member_ = &top.value->get_ref<json::object_t&>()[k];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    if (!failure_.empty()) return false;
    if (complete_) return refuse("trailing characters");
    // The parser's text after its "[json.exception.parse_error.101] " tag.
    std::string_view what = e.what();
    if (const auto tag_end = what.find("] "); tag_end != std::string_view::npos) {
      what.remove_prefix(tag_end + 2);
    }
    return refuse(std::string(what));
  }

 private:
  enum class Form : std::uint8_t { generic, record_object, record_array, sequence, map };

  struct Frame {
    json* value;
    Form form;
    const JsonRecordShape* record;  // record_object, record_array
    const JsonTextShape* element;   // sequence, map: shape of every element
    std::uint64_t seen;             // record_object: fields seen so far
    std::size_t position;           // record_array: next element's field
  };

  bool refuse(std::string text) {
    failure_ = std::move(text);
    return false;
  }

  // Where the next value goes and what shape it has.
  json* place(const JsonTextShape*& shape) {
    if (frames_.empty()) {
      shape = root_shape_;
      return &root_;
    }
    Frame& top = frames_.back();
    if (top.value->is_object()) {
      shape = next_shape_;
      return member_;
    }
    if (top.form == Form::record_array) {
      const std::size_t at = top.position++;
      shape = at < top.record->fields.size() ? top.record->fields[at] : &json_generic_shape;
    } else {
      shape = top.form == Form::sequence ? top.element : &json_generic_shape;
    }
    return &top.value->get_ref<json::array_t&>().emplace_back();
  }

  template <class V>
  bool scalar(V&& v) {
    if (skipping_ > 0) return true;
    if (skip_next_) {
      skip_next_ = false;
      return true;
    }
    const JsonTextShape* shape = nullptr;
    *place(shape) = json(std::forward<V>(v));
    if (frames_.empty()) complete_ = true;
    return true;
  }

  bool open(json::value_t type) {
    if (++depth_ > json_max_depth) return refuse("recursion limit exceeded");
    if (skipping_ > 0 || skip_next_) {
      skip_next_ = false;
      ++skipping_;
      return true;
    }
    const JsonTextShape* shape = nullptr;
    json* target = place(shape);
    *target = json(type);
    frames_.push_back(frame_for(target, type == json::value_t::object, *shape));
    return true;
  }

  static Frame frame_for(json* target, bool object, const JsonTextShape& shape) {
    Frame f{target, Form::generic, nullptr, &json_generic_shape, 0, 0};
    switch (shape.form) {
      case JsonTextShape::Form::record:
        f.form = object ? Form::record_object : Form::record_array;
        f.record = shape.record;
        break;
      case JsonTextShape::Form::sequence:
        if (!object) f = {target, Form::sequence, nullptr, shape.element, 0, 0};
        break;
      case JsonTextShape::Form::map:
        if (object) f = {target, Form::map, nullptr, shape.element, 0, 0};
        break;
      case JsonTextShape::Form::generic:
        break;
    }
    return f;
  }

  bool close() {
    --depth_;
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    frames_.pop_back();
    if (frames_.empty()) complete_ = true;
    return true;
  }

  const JsonTextShape* root_shape_;
  json& root_;
  std::vector<Frame> frames_;
  json* member_ = nullptr;  // the object member that receives the next value
  const JsonTextShape* next_shape_ = &json_generic_shape;
  std::size_t depth_ = 0;
  std::size_t skipping_ = 0;  // depth inside a dropped member's value
  bool skip_next_ = false;    // the next value belongs to a dropped member
  bool complete_ = false;     // the top-level value has ended
  std::string failure_;
};

}  // namespace

bool json_parse_text(std::string_view text, const JsonTextShape& shape, nlohmann::json& out,
                     std::string& failure) {
  try {
    out = nullptr;
    // The parser would skip a leading byte order mark; the text must begin
    // with white space or the value itself.
    if (text.starts_with("\xEF\xBB\xBF")) {
      failure = "expected value, found a byte order mark";
      return false;
    }
    ShapedBuilder builder(shape, out);
    if (json::sax_parse(text.begin(), text.end(), &builder)) return true;
    failure = builder.failure().empty() ? "invalid JSON" : builder.failure();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  out = nullptr;
  return false;
}

}  // namespace fw
