// Input: the bytes of a preferences file. Whatever decodes must survive the store's edits and come back
// from its own encoding unchanged; nothing may abort, overflow the stack or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/preferences/library/preferences_file.h"

namespace {

using tokbell::FileImage;
using tokbell::PreferenceChange;
using tokbell::PreferenceEntries;

void require(bool condition) {
  if (!condition) std::abort();
}

bool sameMembers(const FileImage& a, const FileImage& b) {
  if (a.members().size() != b.members().size()) return false;
  for (std::size_t i = 0; i < a.members().size(); ++i) {
    const FileImage::Member& x = a.members()[i];
    const FileImage::Member& y = b.members()[i];
    if (x.name != y.name || x.name_text != y.name_text || x.value_text != y.value_text) return false;
  }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tk::Result<FileImage> decoded = FileImage::decode(bytes);
  if (!decoded.ok()) return 0;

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
  for (const FileImage::Member& member : decoded.value().members()) {
    if (member.name.starts_with(tokbell::kPreferenceKeyPrefix)) continue;
    const std::string* kept = again.value().find(member.name);
    require(kept && *kept == member.value_text);
  }
  return 0;
}
