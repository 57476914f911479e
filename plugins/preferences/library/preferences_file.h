// The preferences file: its name, the prefix of our members, its text form, and the changes made to it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/async/future.h"

namespace tokbell {

// Fixed for every build: changing either loses every user's stored values.
inline constexpr char kPreferencesFileName[] = "preferences.json";
inline constexpr char kPreferenceKeyPrefix[] = "tokbell.";

// Every top-level member of the file, ours and foreign ones, in insertion order, each as its JSON text, so
// a member nobody changed is written back as it was read (numbers digit for digit, strings escape for
// escape; only the whitespace between tokens goes).
class FileImage {
 public:
  struct Member {
    std::string name;        // decoded
    std::string name_text;   // JSON text of the name
    std::string value_text;  // compact JSON text of the value
  };

  // The image held by `bytes`: empty bytes or JSON that is not an object give an empty image; text that
  // is not UTF-8 or not JSON (too deep, a number beyond a double) is an error. A name given twice keeps
  // its first place and its last value.
  static tk::Result<FileImage> decode(std::string_view bytes);
  // Compact: no whitespace between tokens, no trailing newline.
  std::string encode() const;

  // False when the bytes held no object (none at all, or JSON of another kind).
  bool heldObject() const { return held_object_; }
  const std::vector<Member>& members() const { return members_; }
  // The value's JSON text, or nullptr when there is no such member.
  const std::string* find(const std::string& name) const;
  // A new member goes last; an existing one keeps its place.
  void set(const std::string& name, std::string value_text);
  void erase(const std::string& name);

 private:
  std::vector<Member> members_;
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
