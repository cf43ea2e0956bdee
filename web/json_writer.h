// The one writer of the JSON that the module hands the page: objects, arrays,
// numbers, null and strings, commas placed by the writer. A string's bytes are
// written as they stand (the page reads them as UTF-8), but for the quote and
// the backslash, escaped, and the control characters, as \u00XX.
#ifndef WEB_JSON_WRITER_H_
#define WEB_JSON_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace web {

class JsonWriter {
 public:
  JsonWriter& beginObject() { return open('{'); }
  JsonWriter& endObject() { return close('}'); }
  JsonWriter& beginArray() { return open('['); }
  JsonWriter& endArray() { return close(']'); }

  // Inside an object: names the value that follows.
  JsonWriter& key(const char* name) {
    separate();
    appendString(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
  }

  JsonWriter& number(std::int64_t value) {
    separate();
    out_ += std::to_string(value);
    return *this;
  }

  JsonWriter& null() {
    separate();
    out_ += "null";
    return *this;
  }

  JsonWriter& string(const std::string& text) {
    separate();
    appendString(text);
    return *this;
  }

  template <typename Number>
  JsonWriter& numbers(const std::vector<Number>& values) {
    beginArray();
    for (const Number value : values) number(value);
    return endArray();
  }

  JsonWriter& strings(const std::vector<std::string>& values) {
    beginArray();
    for (const std::string& value : values) string(value);
    return endArray();
  }

  const std::string& text() const { return out_; }

 private:
  JsonWriter& open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
    return *this;
  }

  JsonWriter& close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }

  // A comma before every value but the first of its object or array, and but
  // the one a key names.
  void separate() {
    if (afterKey_) {
      afterKey_ = false;
    } else if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }

  void appendString(const std::string& text) {
    out_ += '"';
    for (const char ch : text) {
      const auto byte = static_cast<unsigned char>(ch);
      if (ch == '"' || ch == '\\') {
        out_ += '\\';
        out_ += ch;
      } else if (byte < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", byte);
        out_ += escape;
      } else {
        out_ += ch;
      }
    }
    out_ += '"';
  }

  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace web

#endif  // WEB_JSON_WRITER_H_
