// Decoding and encoding the preferences file's object, and applying changes to it.
#include "plugins/preferences/library/preferences_file.h"

#include <glib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_set>

#include "engine/codec/json_reader.h"
#include "plugins/preferences/library/json_scan.h"

namespace tokbell {

namespace {

using Json = nlohmann::json;

bool hasPrefix(std::string_view name) {
  return name.starts_with(kPreferenceKeyPrefix);
}

// Text the checker accepted: bounded in depth, numbers in range, so this does not fail.
Json parseChecked(std::string_view value_text) {
  return tb::codec::readJson(value_text).document.value_or(Json());
}

// Two's-complement wrap-around, which signed overflow in C++ does not promise. Anything but a signed
// 64-bit integer counts as 0: an increment is only queued for such a value or none, and another writer
// who stored something else loses to the tap.
Json incremented(const Json* current) {
  std::int64_t value = 0;
  if (current && current->is_number_integer() &&
      !(current->is_number_unsigned() &&
        current->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
    value = current->get<std::int64_t>();
  // A missing value gives 1, 41 gives 42, 9223372036854775807 wraps to -9223372036854775808, and
  // the unsigned 9223372036854775808, out of range above, counts as 0 and gives 1.
  return Json(static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + 1u));
}

tk::Error typeError(const std::string& key, const char* expected) {
  return tk::Error{"the preference \"" + key + "\" is not " + expected};
}

}  // namespace

std::string memberName(const std::string& key) {
  return kPreferenceKeyPrefix + key;
}

// The text stays as decoded: set() and erase() change only the entries held apart, so the offsets
// kept here and in those entries remain valid. The default is an empty object, over which a walk
// visits nothing.
struct FileImage::Text {
  // '{', the members joined by ',', then '}': nothing between top-level tokens, each value as read.
  std::string bytes = "{}";
  // Starts of the members in `bytes` that are not written from there (held apart, or a name given again
  // later), ascending.
  std::vector<std::size_t> held_out;
  // The start of the first member written from `bytes` whose value is null.
  std::optional<std::size_t> null_member;

  std::size_t close() const { return bytes.size() - 1; }

  // Calls visit(start, name_end, value_end) for each member written from `bytes`, in order.
  template <class Visit>
  void forEachMember(Visit visit) const {
    auto held = held_out.begin();
    // `at` stands on a name's opening quote, name_end on the ':' and value_end on the ',' or '}'.
    // Stepping by one works only because no space is left between tokens. After the last member
    // `at` lands past the '}' and the loop ends.
    for (std::size_t at = 1; at < close();) {
      const std::size_t name_end = skipJsonString(bytes, at);
      const std::size_t value_end = skipJsonValue(bytes, name_end + 1);
      if (held != held_out.end() && *held == at)
        ++held;
      else
        visit(at, name_end, value_end);
      at = value_end + 1;
    }
  }
};

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The decoded name of the checked string `quoted`: its content as it stands unless it holds an escape.
std::string_view decodedName(std::string_view quoted, std::string& scratch) {
  const std::string_view content = quoted.substr(1, quoted.size() - 2);
  if (content.find('\\') == std::string_view::npos) return content;
  scratch = decodeJsonString(quoted);
  return scratch;
}

tk::Error notJson(const std::string& why) {
  return tk::Error{"not JSON: " + why};
}

}  // namespace

FileImage::FileImage() : text_(std::make_shared<Text>()) {}

// Empty input and valid JSON that is no object both give an empty image; malformed text gives an
// error. An object is checked and compacted in its own buffer, then names given twice are settled
// so that the last value wins.
tk::Result<FileImage> FileImage::decode(std::string bytes) {
  FileImage image;
  if (bytes.empty()) return image;
  // A NUL byte fails this test too. So the NUL that std::string gives at index size() can only
  // mean the end of the text, and the character tests below may look there: truncated input falls
  // into their refusals.
  if (!g_utf8_validate_len(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
    return tk::Error{"not UTF-8 text"};
  auto text = std::make_shared<Text>();
  text->bytes = std::move(bytes);
  std::string& t = text->bytes;
  JsonChecker check(t);
  auto refuse = [&check](const char* what, std::size_t at) {
    check.fail(what, at);
    return notJson(check.error());
  };
  std::size_t r = check.skipSpace(t.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
  if (t[r] != '{') {
    const std::size_t end = check.checkValue(r, 0);
    if (end == JsonChecker::kFailed) return notJson(check.error());
    if (check.skipSpace(end) != t.size()) return refuse("more text after the value", end);
    return image;
  }

  // One pass checks each member and moves it down over the space before it; ours are also held apart,
  // a name of ours given twice keeping its first place and its last value.
  std::string scratch;
  std::size_t foreign_members = 0;
  std::map<std::string, std::size_t, std::less<>> our_index;
  // Write position, which never passes the read position `r`, as text is only dropped, not added.
  // In { "a" : 1 } the name starts at 2 and the value at 8; they move to 1 and 5, and the text
  // shrinks from 11 bytes to 7.
  std::size_t w = 1;
  t[0] = '{';
  r = check.skipSpace(r + 1);
  if (t[r] == '}') {
    ++r;
  } else {
    for (;;) {
      if (t[r] != '"') return refuse("a member name was expected", r);
      const std::size_t name_end = check.checkString(r);
      if (name_end == JsonChecker::kFailed) return notJson(check.error());
      std::size_t v = check.skipSpace(name_end);
      if (t[v] != ':') return refuse("':' was expected", v);
      v = check.skipSpace(v + 1);
      const std::size_t value_end = check.checkValue(v, 1);
      if (value_end == JsonChecker::kFailed) return notJson(check.error());

      const std::size_t start = w;
      const std::size_t name_length = name_end - r;
      const std::size_t value_length = value_end - v;
      if (w != r) std::memmove(&t[w], &t[r], name_length);
      w += name_length;
      t[w++] = ':';
      if (w != v) std::memmove(&t[w], &t[v], value_length);
      w += value_length;
      const std::string_view name_text(&t[start], name_length);
      const std::string_view name = decodedName(name_text, scratch);
      if (hasPrefix(name)) {
        const std::string_view value_text(&t[start + name_length + 1], value_length);
        // Every occurrence is held out of the text, repeated ones too, while only the first gets
        // an entry. With P standing for a name of ours, {P:1,"x":2,P:3} keeps one entry for P at
        // offset 1 with the value 3.
        text->held_out.push_back(start);
        const auto [known, added] = our_index.try_emplace(std::string(name), image.apart_.size());
        if (added)
          image.apart_.push_back(
              Apart{start, std::string(name), std::string(name_text), std::string(value_text)});
        else
          image.apart_[known->second].value_text = value_text;
      } else {
        ++foreign_members;
      }

      r = check.skipSpace(value_end);
      if (t[r] == '}') {
        ++r;
        break;
      }
      if (t[r] != ',') return refuse("',' or '}' was expected", r);
      t[w++] = ',';
      r = check.skipSpace(r + 1);
    }
  }
  if (check.skipSpace(r) != t.size()) return refuse("more text after the object", r);
  t[w++] = '}';
  t.resize(w);

  auto noteNull = [&text, &t](std::size_t start, std::size_t name_end, std::size_t) {
    if (!text->null_member && t[name_end + 1] == 'n') text->null_member = start;
  };
  // Foreign names given twice: a table of fingerprints finds the names that may be, in one pass and a
  // few bytes per member; only those are compared in full.
  std::unordered_set<std::uint32_t> suspects;
  auto hashOf = [&t, &scratch](std::size_t start, std::size_t name_end) {
    return std::hash<std::string_view>{}(
        decodedName(std::string_view(t).substr(start, name_end - start), scratch));
  };
  {
    // Always more slots than foreign members, so a probe meets an empty slot and ends: 8 members
    // give 8 + 2 + 1 = 11 slots. No members give 1, which keeps the modulo below off zero.
    const std::size_t capacity = foreign_members + foreign_members / 4 + 1;
    std::vector<std::uint32_t> slots(capacity);
    text->forEachMember([&](std::size_t start, std::size_t name_end, std::size_t value_end) {
      const std::size_t hash = hashOf(start, name_end);
      // The low bit is forced on because 0 marks an empty slot. Equal names give equal
      // fingerprints and start at the same slot, so a repeated name is never missed; different
      // names may collide, which the second pass sorts out.
      const auto fingerprint = static_cast<std::uint32_t>(hash >> 32) | 1u;
      std::size_t slot = hash % capacity;
      while (slots[slot] != 0 && slots[slot] != fingerprint) slot = slot + 1 == capacity ? 0 : slot + 1;
      if (slots[slot] == fingerprint)
        suspects.insert(fingerprint);
      else
        slots[slot] = fingerprint;
      noteNull(start, name_end, value_end);
    });
  }
  if (!suspects.empty()) {
    struct Occurrences {
      std::size_t first;
      std::string_view name_text;
      std::string_view last_value;
      std::vector<std::size_t> later;
    };
    // Keyed by decoded name, so a chance match of fingerprints only leaves an entry without later
    // occurrences, passed over below.
    std::map<std::string, Occurrences, std::less<>> named;
    text->forEachMember([&](std::size_t start, std::size_t name_end, std::size_t value_end) {
      if (!suspects.contains(static_cast<std::uint32_t>(hashOf(start, name_end) >> 32) | 1u)) return;
      const std::string_view name_text = std::string_view(t).substr(start, name_end - start);
      const std::string_view value = std::string_view(t).substr(name_end + 1, value_end - name_end - 1);
      const auto [known, added] = named.try_emplace(std::string(decodedName(name_text, scratch)),
                                                    Occurrences{start, name_text, value, {}});
      if (!added) {
        known->second.last_value = value;
        known->second.later.push_back(start);
      }
    });
    for (const auto& [name, occurrences] : named) {
      if (occurrences.later.empty()) continue;
      // The first occurrence is held out as well, since its place is kept but its value must be
      // the last one: {"x":1,"y":2,"x":3} is written as {"x":3,"y":2}.
      text->held_out.push_back(occurrences.first);
      text->held_out.insert(text->held_out.end(), occurrences.later.begin(), occurrences.later.end());
      image.apart_.push_back(Apart{occurrences.first, name, std::string(occurrences.name_text),
                                   std::string(occurrences.last_value)});
    }
    // The walks move one cursor through held_out and one through apart_, so both must be
    // ascending; the names just added may stand before ours.
    std::sort(text->held_out.begin(), text->held_out.end());
    std::stable_sort(image.apart_.begin(), image.apart_.end(),
                     [](const Apart& a, const Apart& b) { return a.at < b.at; });
    // The null noted in the first pass may be an overridden one, as in {"x":null,"x":1}, so it is
    // looked for again among the members still written from the text.
    text->null_member.reset();
    text->forEachMember(noteNull);
  }
  image.text_ = std::move(text);
  image.held_object_ = true;
  return image;
}

// Untouched stretches of the text go out whole, commas included, as single views. They point into
// the text and apart_, so they last only until the image is changed or destroyed.
std::vector<std::string_view> FileImage::pieces() const {
  const std::string& t = text_->bytes;
  const std::size_t close = text_->close();
  std::vector<std::string_view> out{"{"};
  auto apart = apart_.begin();
  auto held = text_->held_out.begin();
  auto separate = [&out] {
    if (out.size() > 1) out.emplace_back(",");
  };
  for (std::size_t at = 1;;) {
    // The test is <= because after a held member at the very end `at` is one past the '}', while
    // new members are placed on it.
    for (; apart != apart_.end() && apart->at <= at; ++apart) {
      separate();
      out.insert(out.end(), {apart->name_text, ":", apart->value_text});
    }
    if (at >= close) break;
    // Skipped whether or not an entry took its place: this is how an erased member disappears
    // though its bytes remain.
    if (held != text_->held_out.end() && *held == at) {
      at = skipJsonValue(t, skipJsonString(t, at) + 1) + 1;
      ++held;
      continue;
    }
    // Up to the next member that is not written from here, or the end.
    std::size_t next = close;
    if (held != text_->held_out.end()) next = std::min(next, *held);
    if (apart != apart_.end()) next = std::min(next, apart->at);
    separate();
    // Stops before the ',' that precedes `next`, since separate() writes it. In
    // {"x":1,"P":2,"y":3} with P held out at 7, the first run starts at 1 and is 5 long.
    out.push_back(std::string_view(t).substr(at, (next < close ? next - 1 : close) - at));
    at = next;
  }
  out.emplace_back("}");
  return out;
}

std::size_t FileImage::size() const {
  std::size_t total = 0;
  for (const std::string_view piece : pieces()) total += piece.size();
  return total;
}

std::string FileImage::encode() const {
  std::string text;
  text.reserve(size());
  for (const std::string_view piece : pieces()) text += piece;
  return text;
}

std::vector<FileImage::Member> FileImage::members() const {
  const std::string_view t = text_->bytes;
  std::vector<Member> out;
  auto apart = apart_.begin();
  auto held = text_->held_out.begin();
  std::string scratch;
  for (std::size_t at = 1;;) {
    for (; apart != apart_.end() && apart->at <= at; ++apart)
      out.push_back(Member{apart->name, apart->name_text, apart->value_text});
    if (at >= text_->close()) break;
    const std::size_t name_end = skipJsonString(t, at);
    const std::size_t value_end = skipJsonValue(t, name_end + 1);
    if (held != text_->held_out.end() && *held == at) {
      ++held;
    } else {
      const std::string_view name_text = t.substr(at, name_end - at);
      out.push_back(Member{std::string(decodedName(name_text, scratch)), name_text,
                           t.substr(name_end + 1, value_end - name_end - 1)});
    }
    at = value_end + 1;
  }
  return out;
}

std::optional<std::string_view> FileImage::nullMember() const {
  if (text_->null_member) {
    const std::size_t start = *text_->null_member;
    return std::string_view(text_->bytes).substr(start, skipJsonString(text_->bytes, start) - start);
  }
  for (const Apart& apart : apart_)
    if (apart.value_text == "null") return std::string_view(apart.name_text);
  return std::nullopt;
}

std::vector<std::pair<std::string_view, std::string_view>> FileImage::ours() const {
  std::vector<std::pair<std::string_view, std::string_view>> found;
  // apart_ also holds foreign names that were given twice, so the prefix decides.
  for (const Apart& apart : apart_)
    if (hasPrefix(apart.name)) found.emplace_back(apart.name, apart.value_text);
  return found;
}

// Looks only at members held apart, which all of ours are; a foreign name given once is not found.
// The pointer is good until the next set() or erase().
const std::string* FileImage::find(const std::string& name) const {
  for (const Apart& apart : apart_)
    if (apart.name == name) return &apart.value_text;
  return nullptr;
}

// Keeps the place and spelling of a name already there; a new one goes to the end. A foreign name
// must not come here: one written from the text would not be found and would be added a second
// time.
void FileImage::set(const std::string& name, std::string value_text) {
  assert(hasPrefix(name) && "only our members change");
  for (Apart& apart : apart_) {
    if (apart.name == name) {
      apart.value_text = std::move(value_text);
      return;
    }
  }
  apart_.push_back(Apart{text_->close(), name, Json(name).dump(), std::move(value_text)});
}

// The start in held_out stays, so the old bytes are still skipped. A later set() of the same name
// puts it at the end.
void FileImage::erase(const std::string& name) {
  assert(hasPrefix(name) && "only our members change");
  std::erase_if(apart_, [&name](const Apart& apart) { return apart.name == name; });
}

// One null, even under a foreign name, fails the whole result. Otherwise the keys are the decoded
// names without the prefix, the reverse of memberName().
tk::Result<PreferenceEntries> PreferenceEntries::of(const FileImage& image) {
  if (const std::optional<std::string_view> name = image.nullMember())
    return tk::Error{"the preferences file holds null under " + std::string(*name)};
  PreferenceEntries entries;
  for (const auto& [name, value_text] : image.ours())
    entries.values_[std::string(name.substr(std::char_traits<char>::length(kPreferenceKeyPrefix)))] =
        parseChecked(value_text);
  return entries;
}

PreferenceEntries::Read<std::int64_t> PreferenceEntries::readInt(const std::string& key) const {
  const Json* value = find(key);
  if (!value) return std::optional<std::int64_t>();
  if (!value->is_number_integer()) return typeError(key, "an integer");
  // The unsigned form is used for ordinary non-negative numbers too, so only the range decides:
  // 9223372036854775807 passes, 9223372036854775808 does not.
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

// Must give the same result as the overload for FileImage, because the caller replays changes over
// entries while the same kinds of change go to the file. Keys here have no prefix.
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
      image.set(name, value.dump());
      break;
    case Kind::erase:
      image.erase(name);
      break;
    case Kind::increment: {
      const std::string* text = image.find(name);
      // The stored text is parsed for the count and written back as text: 41 becomes 42, and a
      // missing member or one holding true becomes 1.
      const Json current = text ? parseChecked(*text) : Json();
      image.set(name, incremented(text ? &current : nullptr).dump());
      break;
    }
  }
}

}  // namespace tokbell
