// The picture compiler refuses what it cannot draw exactly, naming the file, the line and the element, and
// writes nothing then.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the compiler on one picture, `body` inside an <svg> element, written to assets/picture.svg.
tbtest::CommandResult compile(const tbtest::TempDir& root, const std::string& body) {
  std::filesystem::create_directories(root / "assets");
  const std::string document =
      "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">\n" + body +
      "\n</svg>\n";
  EXPECT_TRUE(
      g_file_set_contents((root / "assets/picture.svg").c_str(), document.data(), document.size(), nullptr));
  return tbtest::runCommand({TOKBELL_PICTURE_COMPILER, (root / "pictures.cpp").string(), root.path().string(),
                             "assets/picture.svg"});
}

// Checks that each thing it does not draw fails the build with the file, its line and what was refused.
TEST(PictureCompiler, RefusesWhatItDoesNotDrawByFileLineAndElement) {
  struct Case {
    const char* body;
    const char* message;  // after "assets/picture.svg:3: error: "
  };
  const Case cases[] = {
      {"<text x=\"2\" y=\"20\">A</text>", "<text> is not supported"},
      {"<path d=\"M2 2 S 4 4 8 8\"/>", "<path> d: path command S is not supported"},
      {"<path d=\"M2 2 L4 4\" style=\"fill:red\"/>", "<path> attribute style is not supported"},
      {"<circle cx=\"12\" cy=\"12\" r=\"4\" fill=\"red\"/>", "<circle> fill=\"red\" is not a colour"},
      {"<circle cx=\"12\" cy=\"12\" r=\"4\" fill-rule=\"evenodd\"/>",
       "<circle> attribute fill-rule is not supported"},
      {"<circle cx=\"12\" cy=\"12\" r=\"4\" fill=\"url(#none)\"/>", "<circle> refers to #none, which"},
      {"<linearGradient id=\"g\" spreadMethod=\"reflect\"/>", "<linearGradient> attribute spreadMethod"},
      {"<g><use href=\"#a\"/></g>", "<use> is not supported"},
      {"<rect width=\"4\" height=\"4\" transform=\"rotate(10 1)\"/>", "<rect> transform=\"rotate(10 1)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    tbtest::TempDir root;
    const tbtest::CommandResult run = compile(root, c.body);
    EXPECT_EQ(run.status, 1);
    const std::string expected = std::string("assets/picture.svg:3: error: ") + c.message;
    EXPECT_EQ(run.errors.rfind(expected, 0), 0u) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(root / "pictures.cpp")) << "wrote a table after all";
  }
}

// Checks that a picture it does draw compiles, with the source's digest in the table.
TEST(PictureCompiler, CompilesWhatItDraws) {
  tbtest::TempDir root;
  const tbtest::CommandResult run =
      compile(root, "<rect x=\"2\" y=\"2\" width=\"20\" height=\"20\" rx=\"3\" fill=\"#842029\"/>");
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string picture = tbtest::readFile(root / "assets/picture.svg");
  g_autofree gchar* digest =
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, picture.c_str(), picture.size());
  const std::string table = tbtest::readFile(root / "pictures.cpp");
  EXPECT_NE(table.find(std::string("\"assets/picture.svg\", \"") + digest + "\""), std::string::npos)
      << table;
}

}  // namespace
