// The preferences file: its name, the prefix of our members, its text form, and the changes made to it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/async/future.h"

namespace tokbell {

// Fixed for every build: changing either loses every user's stored values.
inline constexpr char kPreferencesFileName[] = "preferences.json";
inline constexpr char kPreferenceKeyPrefix[] = "tokbell.";

// Every top-level member of the file, ours and foreign ones, in insertion order, each as its JSON text, so
// a member nobody changed is written back exactly as it was read. The text read is kept once, shared by
// every copy of the image: the whitespace between top-level tokens is squeezed out of it in place, and
// the members the program changes are held apart from it. A file is written from pieces of that text,
// never joined into a second copy.
class FileImage {
 public:
  // A member as the file writes it.
  struct Member {
    std::string name;            // decoded
    std::string_view name_text;  // quotes and escapes included
    std::string_view value_text;
  };

  // An empty image.
  FileImage();

  // The image held by `bytes`, which it keeps: empty bytes or JSON that is not an object give an empty
  // image; text that is not UTF-8 or not JSON (too deep, a number beyond a double) is an error. A name
  // given twice keeps its first place and its last value. Linear in the size of the text.
  static tk::Result<FileImage> decode(std::string bytes);

  // The text of the file: one compact object, the values as read. Written one after another, the pieces
  // are the whole text.
  std::vector<std::string_view> pieces() const;
  std::size_t size() const;
  std::string encode() const;

  // False when the bytes held no object (none at all, or JSON of another kind).
  bool heldObject() const { return held_object_; }
  // Every member, in the file's order.
  std::vector<Member> members() const;
  // The name text of a member whose value is null, if any.
  std::optional<std::string_view> nullMember() const;
  // Our members (named with the prefix), in order: each decoded name with its value's text.
  std::vector<std::pair<std::string_view, std::string_view>> ours() const;

  // The value text of our member `name` (or of a foreign name given twice), or nullptr.
  const std::string* find(const std::string& name) const;
  // For our members only. A new member goes last; an existing one keeps its place.
  void set(const std::string& name, std::string value_text);
  void erase(const std::string& name);

 private:
  // What decoding made of the bytes; never changed after.
  struct Text;
  // A member written from its own strings: one of ours, a foreign name given twice, or one added since.
  struct Apart {
    std::size_t at;  // it goes before the member of text_ that starts here, or last at text_'s end
    std::string name;
    std::string name_text;
    std::string value_text;
  };

  std::shared_ptr<const Text> text_;
  // Ordered by `at`; those added since the decoding last, in the order they were added.
  std::vector<Apart> apart_;
  bool held_object_ = false;
};

// Our entries, by key without the prefix; never holds null.
class PreferenceEntries {
 public:
  // A read: the value, nothing when the key is absent, or an error when the entry has another type.
  template <class T>
  using Read = tk::Result<std::optional<T>>;

  // The members of `image` under the prefix, or an error when any top-level member is null.
  static tk::Result<PreferenceEntries> of(const FileImage& image);

  Read<std::int64_t> readInt(const std::string& key) const;
  Read<bool> readBool(const std::string& key) const;

  const nlohmann::json* find(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value) { values_[key] = std::move(value); }
  void erase(const std::string& key) { values_.erase(key); }

 private:
  std::map<std::string, nlohmann::json> values_;
};

// One change as a window makes it: a set, a removal, or one added to an integer. Another window's changes
// can come between a change and its rewrite, so it is kept as an action on whatever is stored then.
struct PreferenceChange {
  enum class Kind { set, erase, increment };
  Kind kind;
  std::string key;
  nlohmann::json value;  // for set

  void applyTo(PreferenceEntries& entries) const;
  void applyTo(FileImage& image) const;
};

// The member name of a key.
std::string memberName(const std::string& key);

}  // namespace tokbell
