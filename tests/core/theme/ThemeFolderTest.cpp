// The values file and the theme folder: what a person edits between dump and pack.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Error.h"
#include "theme/ThemeFolder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using namespace varnel::theme;

// Each case is one values text and the ThemeData it must parse to. Names ending in Color or Int
// are integers, names ending in Bool are booleans, and the rest are texts, until a section header
// takes over. Section names match regardless of case, as [BOOLEANS] shows. Only the first '='
// splits a line, so "Note = a = b \r\n" keeps " a = b " as its text, losing only the "\r".
// Integers and booleans are trimmed, and "+12" and "TRUE" are accepted.
TEST(ThemeValues, ParseLines) {
    const struct {
        const char* what;
        std::string text;
        ThemeData expected;
    } cases[] = {
        {"kinds by the name's ending",
         "FormBorderColor=8355711\nFormMinWidthInt=130\nButtonTransparentBool=1\nAuthor=Me\n",
         {.integers = {{"FormBorderColor", 8355711}, {"FormMinWidthInt", 130}},
          .booleans = {{"ButtonTransparentBool", true}},
          .texts = {{"Author", "Me"}}}},
        {"sections override the ending",
         "[Texts]\nLabelInt=hello\n[Integers]\nWidth=-7\n[BOOLEANS]\nShadow=false\n",
         {.integers = {{"Width", -7}},
          .booleans = {{"Shadow", false}},
          .texts = {{"LabelInt", "hello"}}}},
        {"spaces around names and numbers; texts kept as they are",
         "  AInt =\t+12 \nSomeBool= TRUE\nNote = a = b \r\n",
         {.integers = {{"AInt", 12}},
          .booleans = {{"SomeBool", true}},
          .texts = {{"Note", " a = b "}}}},
        {"comments, blank lines, an empty text, no final newline",
         "# comment\n\n   \n#AInt=1\nEmpty=\nLastInt=2147483647",
         {.integers = {{"LastInt", 2147483647}}, .texts = {{"Empty", ""}}}},
        {"the lowest integer", "LowInt=-2147483648\n", {.integers = {{"LowInt", INT32_MIN}}}},
    };
    // SCOPED_TRACE labels any failure with the case's description, because the cases share one
    // loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseThemeValues(c.text, "values.txt"), c.expected);
    }
}

TEST(ThemeValues, RefusedLinesNameTheFileAndLine) {
    const struct {
        std::string text;
        std::string told;
    } cases[] = {
        {"AInt=1\nno equals sign\n", "v.txt: line 2: not a Name=value line"},
        {"AInt=0x10\n", "v.txt: line 1: the integer AInt has the value \"0x10\""},
        {"AInt=\n", "v.txt: line 1: the integer AInt has the value \"\""},
        {"AInt=-2147483649\n", "v.txt: line 1: the integer AInt"},
        {"ABool=2\n", "v.txt: line 1: the boolean ABool has the value \"2\""},
        {"[Integers]\nX=1\n[integers]\nx=2\n", "v.txt: line 4: x is given twice (also on line 2)"},
        {"[Colors]\n", "v.txt: line 1: unknown section [Colors]"},
        {"=1\n", "v.txt: line 1: an entry needs a name"},
        {std::string(65, 'a') + "=1\n", "is longer than 64 bytes"},
        {"A\0B=1\n"s, "holds a zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseThemeValues(c.text, "v.txt");
            // Reached only when the parse returned instead of throwing; the loop then goes on to
            // the next case.
            ADD_FAILURE() << "taken";
        } catch (const varnel::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.told), std::string::npos) << e.what();
        }
    }
    // The same name may be an integer and a text: they are different entries.
    EXPECT_EQ(parseThemeValues("[Integers]\nA=1\n[Texts]\nA=one\n", "v.txt"),
              (ThemeData{.integers = {{"A", 1}}, .texts = {{"A", "one"}}}));
}

// writeThemeFolder returns something empty when it succeeds. Each image becomes a file whose
// extension follows its first bytes: "BM" gives .bmp, the PNG signature gives .png, and anything
// else gives .bin. The image's name is kept whole, dot included. "NoColor" and "Bool" have names
// that would suggest another kind, so the values file must still bring them back as they were
// stored.
TEST(ThemeFolder, WriteThenReadGivesTheSameTheme) {
    TempDir dir;
    const ThemeData theme{
        .images = {{"TitleBarButtonImage", {'B', 'M', 9}},
                   {"ButtonImage", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1}},
                   {"Raw", {1, 2, 3}},
                   {"Dotted.name", {4}}},
        .integers = {{"FormBorderColor", 0x7F7F7F}, {"TextInt", -1}},
        .booleans = {{"ButtonTransparentBool", true}, {"NoColor", false}},
        .texts = {{"Author", " spaced = out "}, {"Bool", "a text named like a kind"}},
    };
    EXPECT_TRUE(writeThemeFolder(dir / "theme", theme).empty());
    for (const char* file : {"TitleBarButtonImage.bmp", "ButtonImage.png", "Raw.bin",
                             "Dotted.name.bin", "values.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(dir / "theme" / file)) << file;
    }
    EXPECT_EQ(readThemeFolder(dir / "theme"), theme);
    // Images are not written to the values text, so rendering and parsing it gives back only the
    // integers, booleans and texts.
    EXPECT_EQ(
        parseThemeValues(renderThemeValues(theme), "values.txt"),
        (ThemeData{.integers = theme.integers, .booleans = theme.booleans, .texts = theme.texts}));
}
