// Input: the bytes of a preferences file. The decoder accepts exactly what the program's JSON reader accepts
// and gives the members it reads, each with its text as it stands in the input; whatever decodes survives
// the store's edits and comes back from its own encoding unchanged; nothing may abort, overflow the stack
// or read out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/json_reader.h"
#include "plugins/preferences/library/preferences_file.h"

namespace {

using tokbell::FileImage;
using tokbell::PreferenceChange;
using tokbell::PreferenceEntries;

void require(bool condition) {
  if (!condition) std::abort();
}

bool sameMembers(const FileImage& a, const FileImage& b) {
  const auto x = a.members();
  const auto y = b.members();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i].name != y[i].name || x[i].name_text != y[i].name_text || x[i].value_text != y[i].value_text)
      return false;
  return true;
}

// What the credit becomes after one increment: the stored signed 64-bit count plus one, wrapping; anything
// else counts as 0. Empty when the entries cannot be read at all.
std::optional<std::int64_t> creditAfterATap(const FileImage& image) {
  const auto entries = PreferenceEntries::of(image);
  if (!entries.ok()) return std::nullopt;
  const auto credit = entries.value().readInt("credit");
  const std::int64_t before = credit.ok() ? credit.value().value_or(0) : 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(before) + 1u);
}

// The reader's document against the decoder's members: the same names (the last value of a name given
// twice) and values, and each member's text found as it stands in the input.
void requireSameAsTheReader(std::string_view bytes, const FileImage& image) {
  const tb::codec::JsonRead read = tb::codec::readJson(bytes);
  require(read.document.has_value());
  if (!read.document->is_object()) {
    require(!image.heldObject() && image.members().empty());
    return;
  }
  require(image.heldObject());
  const auto members = image.members();
  require(members.size() == read.document->size());
  // Searched on from the last member found, so the check stays linear; a name given twice has its value
  // from later on, which a search from the start finds.
  std::size_t from = 0;
  for (const FileImage::Member& member : members) {
    const auto value = tb::codec::readJson(member.value_text);
    require(value.document && read.document->contains(member.name) &&
            *value.document == (*read.document)[member.name]);
    std::size_t name_at = bytes.find(member.name_text, from);
    if (name_at == std::string_view::npos) name_at = bytes.find(member.name_text);
    require(name_at != std::string_view::npos);
    std::size_t value_at = bytes.find(member.value_text, name_at + member.name_text.size());
    if (value_at == std::string_view::npos) value_at = bytes.find(member.value_text);
    require(value_at != std::string_view::npos);
    from = std::max(from, name_at + member.name_text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tk::Result<FileImage> decoded = FileImage::decode(std::string(bytes));
  if (bytes.empty()) {
    require(decoded.ok() && !decoded.value().heldObject());
    return 0;
  }
  // The reader stops at a NUL as at the end; the file holds text, which has none.
  if (bytes.find('\0') != std::string_view::npos) {
    require(!decoded.ok());
    return 0;
  }
  require(decoded.ok() == tb::codec::readJson(bytes).document.has_value());
  if (!decoded.ok()) return 0;
  requireSameAsTheReader(bytes, decoded.value());

  // Written back untouched, the file decodes to the same members, and encodes to the same text again.
  const std::string untouched = decoded.value().encode();
  const tk::Result<FileImage> reread = FileImage::decode(untouched);
  require(reread.ok());
  require(sameMembers(reread.value(), decoded.value()));
  require(reread.value().encode() == untouched);

  // A tap, the sound switch and a reset of a key that may not exist, as the store applies them.
  const std::optional<std::int64_t> credit = creditAfterATap(decoded.value());
  FileImage edited = decoded.value();
  PreferenceChange{PreferenceChange::Kind::increment, "credit", {}}.applyTo(edited);
  PreferenceChange{PreferenceChange::Kind::set, "sound", false}.applyTo(edited);
  PreferenceChange{PreferenceChange::Kind::erase, "other", {}}.applyTo(edited);
  const std::string encoded = edited.encode();
  const tk::Result<FileImage> again = FileImage::decode(encoded);
  require(again.ok());
  require(sameMembers(again.value(), edited));
  require(again.value().encode() == encoded);

  // The edits are what is read back, and every foreign member is kept as it was.
  const auto entries = PreferenceEntries::of(again.value());
  if (credit) {
    require(entries.ok());
    const auto stored = entries.value().readInt("credit");
    require(stored.ok() && stored.value() == credit);
    const auto sound = entries.value().readBool("sound");
    require(sound.ok() && sound.value() == false);
  }
  require(!again.value().find(tokbell::memberName("other")));
  std::map<std::string, std::string_view> kept;
  for (const FileImage::Member& member : again.value().members()) kept[member.name] = member.value_text;
  for (const FileImage::Member& member : decoded.value().members()) {
    if (member.name.starts_with(tokbell::kPreferenceKeyPrefix)) continue;
    const auto found = kept.find(member.name);
    require(found != kept.end() && found->second == member.value_text);
  }
  return 0;
}
