// Decoding and encoding the preferences file's object, and applying changes to it.
#include "plugins/preferences/library/preferences_file.h"

#include <glib.h>

#include <algorithm>
#include <limits>

#include "engine/codec/json_reader.h"
#include "plugins/preferences/library/json_outline.h"

namespace tokbell {

namespace {

using Json = nlohmann::json;

bool hasPrefix(const std::string& name) {
  return name.starts_with(kPreferenceKeyPrefix);
}

// Text the outline accepted: bounded in depth, numbers in range, so this does not fail.
Json parseChecked(const std::string& value_text) {
  // Compact text from a FileImage goes in, never raw file bytes; a text that gave no document
  // would come back as a JSON null.
  return tb::codec::readJson(value_text).document.value_or(Json());
}

// Two's-complement wrap-around, which signed overflow in C++ does not promise. Anything but a signed
// 64-bit integer counts as 0: an increment is only queued for such a value or none, and another writer
// who stored something else loses to the tap.
Json incremented(const Json* current) {
  std::int64_t value = 0;
  // nlohmann's is_number_integer is also true for unsigned values, and reading one above the
  // signed maximum as signed would turn it negative. So 9223372036854775808 stays at 0 here and
  // the result is 1, as it is for 1.5 or a string.
  if (current && current->is_number_integer() &&
      !(current->is_number_unsigned() &&
        current->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
    value = current->get<std::int64_t>();
  // The addition wraps in unsigned arithmetic: 9223372036854775807 becomes -9223372036854775808,
  // and -1 becomes 0.
  return Json(static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + 1u));
}

tk::Error typeError(const std::string& key, const char* expected) {
  return tk::Error{"the preference \"" + key + "\" is not " + expected};
}

}  // namespace

std::string memberName(const std::string& key) {
  return kPreferenceKeyPrefix + key;
}

tk::Result<FileImage> FileImage::decode(std::string_view bytes) {
  FileImage image;
  // Empty bytes are not valid JSON, so they must return before the parse. held_object_ stays
  // false, which makes a store fall back on the content it last knew; a file holding {} counts as
  // an object and is taken as it is.
  if (bytes.empty()) return image;
  if (!g_utf8_validate_len(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
    return tk::Error{"not UTF-8 text"};
  tk::Result<JsonOutline> outline = outlineJson(bytes);
  if (!outline.ok()) return tk::Error{"not JSON: " + outline.error().message};
  image.held_object_ = outline.value().is_object;
  for (const JsonOutline::Member& member : outline.value().members) {
    auto existing = std::find_if(image.members_.begin(), image.members_.end(),
                                 [&member](const Member& m) { return m.name == member.name; });
    if (existing != image.members_.end())
      existing->value_text = member.value_text;
    else
      image.members_.push_back(Member{member.name, member.name_text, member.value_text});
  }
  return image;
}

std::string FileImage::encode() const {
  // Two bytes for the braces, then a colon and a comma for each member. The first member has no
  // comma, so {"a":1} reserves 8 bytes and uses 7.
  std::size_t size = 2;
  for (const Member& member : members_) size += member.name_text.size() + member.value_text.size() + 2;
  std::string text;
  text.reserve(size);
  text += '{';
  for (const Member& member : members_) {
    if (text.size() > 1) text += ',';
    text += member.name_text;
    text += ':';
    text += member.value_text;
  }
  text += '}';
  return text;
}

// The pointer leads into members_, so a later set or erase can leave it dangling or change the
// text behind it.
const std::string* FileImage::find(const std::string& name) const {
  for (const Member& member : members_)
    if (member.name == name) return &member.value_text;
  return nullptr;
}

void FileImage::set(const std::string& name, std::string value_text) {
  for (Member& member : members_) {
    if (member.name == name) {
      member.value_text = std::move(value_text);
      return;
    }
  }
  // dump quotes and escapes the name, and throws when it is not valid UTF-8.
  members_.push_back(Member{name, Json(name).dump(), std::move(value_text)});
}

void FileImage::erase(const std::string& name) {
  std::erase_if(members_, [&name](const Member& member) { return member.name == name; });
}

tk::Result<PreferenceEntries> PreferenceEntries::of(const FileImage& image) {
  PreferenceEntries entries;
  for (const FileImage::Member& member : image.members()) {
    // Comparing text is enough because value_text is compact. The string "null" keeps its quotes
    // and passes, as does a null nested inside an object or array.
    if (member.value_text == "null")
      return tk::Error{"the preferences file holds null under " + member.name_text};
    // Members without the prefix are left out here but stay in the image, so a rewrite still
    // carries them. The cut undoes memberName: "tokbell.volume" is stored under "volume".
    if (hasPrefix(member.name))
      entries.values_[member.name.substr(std::char_traits<char>::length(kPreferenceKeyPrefix))] =
          parseChecked(member.value_text);
  }
  return entries;
}

PreferenceEntries::Read<std::int64_t> PreferenceEntries::readInt(const std::string& key) const {
  const Json* value = find(key);
  if (!value) return std::optional<std::int64_t>();
  // A number held as floating point is refused even when it is whole; nothing is rounded or
  // converted.
  if (!value->is_number_integer()) return typeError(key, "an integer");
  // Checked before the signed read below, which would wrap. An increment treats the same value as
  // 0 instead of failing.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return typeError(key, "a signed 64-bit integer");
  return std::optional<std::int64_t>(value->get<std::int64_t>());
}

PreferenceEntries::Read<bool> PreferenceEntries::readBool(const std::string& key) const {
  const Json* value = find(key);
  if (!value) return std::optional<bool>();
  if (!value->is_boolean()) return typeError(key, "a truth value");
  return std::optional<bool>(value->get<bool>());
}

const Json* PreferenceEntries::find(const std::string& key) const {
  const auto entry = values_.find(key);
  return entry == values_.end() ? nullptr : &entry->second;
}

// Works on keys without the prefix, while the overload for FileImage adds it. Both share
// incremented, so replaying a change over the entries gives the number the file gets.
void PreferenceChange::applyTo(PreferenceEntries& entries) const {
  switch (kind) {
    case Kind::set:
      entries.set(key, value);
      break;
    case Kind::erase:
      entries.erase(key);
      break;
    case Kind::increment:
      entries.set(key, incremented(entries.find(key)));
      break;
  }
}

void PreferenceChange::applyTo(FileImage& image) const {
  const std::string name = memberName(key);
  switch (kind) {
    case Kind::set:
      // The value must not be null: written to the file, it would make PreferenceEntries::of
      // reject the whole image.
      image.set(name, value.dump());
      break;
    case Kind::erase:
      image.erase(name);
      break;
    case Kind::increment: {
      const std::string* text = image.find(name);
      // Parsed into a value of its own, so nothing refers to the old text once set replaces it. A
      // missing member and an unusable one both end as 1; "41" becomes "42".
      const Json current = text ? parseChecked(*text) : Json();
      image.set(name, incremented(text ? &current : nullptr).dump());
      break;
    }
  }
}

}  // namespace tokbell
