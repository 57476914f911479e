// The SVG document as a tree of elements, each knowing its line, so that a refusal names where it stands.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace picture_compiler {

struct CompileError {
  int line;
  std::string message;
};

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  int line = 0;
  bool has_text = false;

  const std::string* attribute(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? nullptr : &found->second;
  }
  [[noreturn]] void fail(const std::string& message) const {
    throw CompileError{line, "<" + name + "> " + message};
  }
};

// The document's root element, or nothing for an empty one; a document that is not well-formed throws.
std::unique_ptr<Element> parseDocument(const std::string& bytes);

}  // namespace picture_compiler
