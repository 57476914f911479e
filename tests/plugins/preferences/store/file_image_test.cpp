// FileImage: what decoding keeps of a member's text, that the text read is held once, and that encoding and
// decoding again round-trip.
#include "plugins/preferences/library/preferences_file.h"

#include <gtest/gtest.h>

namespace tokbell {
namespace {

std::string reencoded(std::string_view bytes) {
  const tk::Result<FileImage> image = FileImage::decode(std::string(bytes));
  if (!image.ok()) return "error: " + image.error().message;
  return image.value().encode();
}

// Checks each rule of the text form against the exact bytes it gives.
TEST(FileImage, KeepsEachMembersTextAndDropsOnlyWhitespaceBetweenTopLevelTokens) {
  const struct {
    const char* why;
    const char* file;
    const char* encoded;
  } cases[] = {
      {"numbers digit for digit", R"({"a":123456789012345678901234567890,"b":1.50,"c":-0E-0})",
       R"({"a":123456789012345678901234567890,"b":1.50,"c":-0E-0})"},
      {"escapes as written", R"({"a":"\u00e9\/\"","b\u0020c":1})", R"({"a":"\u00e9\/\"","b\u0020c":1})"},
      {"values keep their inner whitespace", "{ \"a\" :\t\"x  y\" ,\r\n\"b\": [ 1 , { \"k\" : \" \" } ]\n}",
       "{\"a\":\"x  y\",\"b\":[ 1 , { \"k\" : \" \" } ]}"},
      {"a name twice: first place, last value", R"({"a":1,"b":2,"a":[3]})", R"({"a":[3],"b":2})"},
      {"a name three times, spelt two ways, around ours",
       R"({"a":1,"tokbell.x":0,"\u0061":{ },"b":2,"a":[ 3 ]})", R"({"a":[ 3 ],"tokbell.x":0,"b":2})"},
      {"one of ours twice", R"({"tokbell.x":1,"b":2,"tokbell\u002ex":3})", R"({"tokbell.x":3,"b":2})"},
      {"a UTF-8 byte order mark is dropped", "\xEF\xBB\xBF{\"a\":true}", R"({"a":true})"},
      {"no object is an empty image", "[1,2]", "{}"},
      {"no bytes is an empty image", "", "{}"},
      {"empty containers", R"({"a":{},"b":[],"c":""})", R"({"a":{},"b":[],"c":""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(reencoded(c.file), c.encoded) << c.why;
}

TEST(FileImage, RefusesWhatIsNotUtf8OrNotJson) {
  // The first entry is a lead byte without its continuation, the second a surrogate encoded as
  // UTF-8. A lone space is refused although zero bytes are accepted, and 1e400 exceeds the range
  // of a double.
  for (const char* file : {"\xC3\x28", "{\"a\":\"\xED\xA0\x80\"}", "{", "{\"a\":1,}", "{\"a\":01}", " ",
                           "{\"a\":1}{}", "{\"a\":1e400}"}) {
    EXPECT_FALSE(FileImage::decode(file).ok()) << file;
  }
}

// Checks that a changed image decodes back to what it holds, with our members where they belong.
TEST(FileImage, ChangesRoundTripThroughTheText) {
  tk::Result<FileImage> image = FileImage::decode(R"({"x":[1, 2],"tokbell.credit":9})");
  ASSERT_TRUE(image.ok());
  FileImage changed = image.value();
  PreferenceChange{PreferenceChange::Kind::increment, "credit", {}}.applyTo(changed);
  PreferenceChange{PreferenceChange::Kind::set, "sound", false}.applyTo(changed);
  PreferenceChange{PreferenceChange::Kind::erase, "absent", {}}.applyTo(changed);
  const std::string text = changed.encode();
  EXPECT_EQ(text, R"({"x":[1, 2],"tokbell.credit":10,"tokbell.sound":false})");
  EXPECT_EQ(reencoded(text), text);
  const tk::Result<PreferenceEntries> entries = PreferenceEntries::of(FileImage::decode(text).value());
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(entries.value().readInt("credit").value(), std::optional<std::int64_t>(10));
  EXPECT_EQ(entries.value().readBool("sound").value(), std::optional<bool>(false));
}

// Checks that the text read is the one copy of a foreign member: the pieces a file is written from lie in
// the bytes given to the decoder, also after a change, and a copy of the image shares them.
TEST(FileImage, HoldsTheBytesReadOnceAndWritesFromThem) {
  std::string bytes = "{ \"tokbell.credit\" : 9, \"big\" : \"" + std::string(1 << 20, 'x') + "\" }";
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  tk::Result<FileImage> decoded = FileImage::decode(std::move(bytes));
  ASSERT_TRUE(decoded.ok());
  FileImage image = decoded.value();
  PreferenceChange{PreferenceChange::Kind::increment, "credit", {}}.applyTo(image);
  std::size_t large = 0;
  for (const std::string_view piece : image.pieces()) {
    if (piece.size() < 1000) continue;
    ++large;
    EXPECT_TRUE(piece.data() >= begin && piece.data() + piece.size() <= end) << "a copy of the member";
  }
  EXPECT_EQ(large, 1u);
  EXPECT_EQ(image.size(), std::string_view(R"({"tokbell.credit":10,"big":""})").size() + (1 << 20));
}

}  // namespace
}  // namespace tokbell
