// A small, strict XML reader for the tests: checks that a document is well-formed and gives its
// element tree (names, attributes with their references resolved, character data).
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorv::test {

// Parses a document by recursive descent into a tree of XmlElement values. XmlReader moves one
// offset through the text: document() handles what surrounds the root, and element() reads a tag,
// its attributes and its content, calling itself for children. A failing step records a message
// and returns false, which each caller passes up until document() returns nullptr. A reader serves
// for one document() call, since the offset and the error are not reset.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // character data directly inside the element
  std::vector<XmlElement> children;

  std::size_t count(std::string_view child_name) const {
    std::size_t n = 0;
    for (const auto& c : children) n += c.name == child_name ? 1U : 0U;
    return n;
  }
};

class XmlReader {
 public:
  // Only a view is kept, so the text must outlive the reader; the returned tree owns its strings.
  explicit XmlReader(std::string_view doc) : d_(doc) {}

  // The root element, or nullptr with error() set when the document is not well-formed.
  std::unique_ptr<XmlElement> document() {
    auto root = std::make_unique<XmlElement>();
    if (d_.substr(0, 5) == "<?xml") {
      const std::size_t end = d_.find("?>");
      if (end == std::string_view::npos) return fail("unterminated declaration");
      i_ = end + 2;
    }
    skip_misc();
    if (!element(*root)) return nullptr;
    skip_misc();
    // A second root element or stray text ends up here, since only blanks, comments and a document
    // type may follow the root.
    if (i_ != d_.size()) return fail("content after the root element");
    return root;
  }
  const std::string& error() const { return error_; }

 private:
  // Keeps the first message, the one nearest the cause. The nullptr result converts to the empty
  // unique_ptr that document() returns; failed() is the same for the steps that return bool.
  std::nullptr_t fail(const std::string& why) {
    if (error_.empty()) error_ = why + " at offset " + std::to_string(i_);
    return nullptr;
  }
  bool failed(const std::string& why) {
    fail(why);
    return false;
  }
  bool at_end() const { return i_ >= d_.size(); }
  void skip_space() {
    while (!at_end() && (d_[i_] == ' ' || d_[i_] == '\n' || d_[i_] == '\r' || d_[i_] == '\t')) ++i_;
  }
  void skip_misc() {
    for (;;) {
      skip_space();
      if (d_.substr(i_, 4) == "<!--") {
        const std::size_t end = d_.find("-->", i_ + 4);
        if (end == std::string_view::npos) return;
        i_ = end + 3;
        continue;
      }
      // A document type declaration without an internal subset.
      if (d_.substr(i_, 9) == "<!DOCTYPE") {
        const std::size_t end = d_.find('>', i_ + 9);
        if (end == std::string_view::npos) return;
        i_ = end + 1;
        continue;
      }
      return;
    }
  }
  static bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '-' || c == '_' ||
           c == '.';
  }
  bool name(std::string& out) {
    const std::size_t start = i_;
    // A name may not start with a digit, '-' or '.', though name_char accepts them further on.
    if (at_end() ||
        !(std::isalpha(static_cast<unsigned char>(d_[i_])) || d_[i_] == '_' || d_[i_] == ':')) {
      return failed("name expected");
    }
    while (!at_end() && name_char(d_[i_])) ++i_;
    out = std::string(d_.substr(start, i_ - start));
    return true;
  }
  // A reference after '&', appended as UTF-8.
  bool reference(std::string& out) {
    const std::size_t end = d_.find(';', i_);
    if (end == std::string_view::npos) return failed("unterminated reference");
    const std::string_view ref = d_.substr(i_, end - i_);
    i_ = end + 1;
    // The comma operator appends the character and then yields true.
    if (ref == "amp") return out += '&', true;
    if (ref == "lt") return out += '<', true;
    if (ref == "gt") return out += '>', true;
    if (ref == "quot") return out += '"', true;
    if (ref == "apos") return out += '\'', true;
    if (ref.size() < 2 || ref[0] != '#') return failed("unknown entity");
    const bool hex = ref[1] == 'x';
    const std::string digits(ref.substr(hex ? 2 : 1));
    if (digits.empty()) return failed("empty character reference");
    // Checked by hand because stoul would accept a sign or leading blanks and stop quietly at the
    // first bad digit.
    for (char c : digits) {
      if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                : std::isdigit(static_cast<unsigned char>(c)))) {
        return failed("bad character reference");
      }
    }
    const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD) {
      return failed("reference to a character not allowed in XML");
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // Two bytes: the upper 5 bits, then the lower 6. Code 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // Three bytes of 4, 6 and 6 bits. Code 0x2212 becomes E2 88 92.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      return failed("reference beyond the tests' range");
    }
    return true;
  }
  // Applies to literal characters only; a character outside ASCII has to come in through
  // reference(), which does not pass here.
  bool character(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') return failed("control character");
    if (u >= 0x80) return failed("non-ASCII byte (the surface writes references)");
    return true;
  }
  bool element(XmlElement& e) {
    if (at_end() || d_[i_] != '<') return failed("element expected");
    ++i_;
    if (!name(e.name)) return false;
    for (;;) {
      // Remembered to tell whether a blank was skipped: a="1"b="2" fails at b, while a blank
      // before "/>" or ">" is optional.
      const std::size_t before = i_;
      skip_space();
      if (at_end()) return failed("unterminated start tag");
      if (d_.substr(i_, 2) == "/>") {
        i_ += 2;
        return true;
      }
      if (d_[i_] == '>') {
        ++i_;
        break;
      }
      if (i_ == before) return failed("blank expected before an attribute");
      std::string key;
      if (!name(key)) return false;
      skip_space();
      if (at_end() || d_[i_] != '=') return failed("= expected");
      ++i_;
      skip_space();
      if (at_end() || (d_[i_] != '"' && d_[i_] != '\'')) return failed("quote expected");
      const char quote = d_[i_++];
      std::string value;
      while (!at_end() && d_[i_] != quote) {
        const char c = d_[i_++];
        // A literal '<' is refused, but "&lt;" is resolved by reference() and does not meet this
        // test.
        if (c == '<') return failed("< in an attribute value");
        if (c == '&') {
          if (!reference(value)) return false;
          continue;
        }
        if (!character(c)) return false;
        value += c;
      }
      if (at_end()) return failed("unterminated attribute value");
      ++i_;
      // emplace leaves an existing key alone and reports false, which is how a duplicate attribute
      // is found.
      if (!e.attributes.emplace(key, value).second) return failed("repeated attribute " + key);
    }
    // Content up to the matching end tag.
    for (;;) {
      if (at_end()) return failed("missing end tag of " + e.name);
      const char c = d_[i_];
      if (c == '<') {
        // Tested before the child case, as an end tag also starts with '<'.
        if (d_.substr(i_, 2) == "</") {
          i_ += 2;
          std::string end_name;
          if (!name(end_name)) return false;
          skip_space();
          if (at_end() || d_[i_] != '>') return failed("> expected");
          ++i_;
          if (end_name != e.name) return failed("end tag " + end_name + " for " + e.name);
          return true;
        }
        if (d_.substr(i_, 4) == "<!--") {
          skip_misc();
          continue;
        }
        // The child is added first and filled in place. The reference stays valid because the
        // recursion adds to the child's own list, not to this one.
        e.children.emplace_back();
        if (!element(e.children.back())) return false;
        continue;
      }
      ++i_;
      if (c == '&') {
        if (!reference(e.text)) return false;
        continue;
      }
      // The sequence is forbidden in plain text. Only a literal '>' is tested, so "]]&gt;" passes.
      if (c == '>' && e.text.size() >= 2 && e.text.substr(e.text.size() - 2) == "]]") {
        return failed("]]> in character data");
      }
      if (!character(c)) return false;
      e.text += c;
    }
  }

  std::string_view d_;
  std::size_t i_ = 0;
  std::string error_;
};

}  // namespace qorv::test
