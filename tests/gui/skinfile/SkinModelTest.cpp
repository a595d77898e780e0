// The description parser and the hit test, without a window.
#include <gtest/gtest.h>

#include "TestSkin.h"
#include "skinfile/model/SkinModel.h"

using namespace varnel::skinfile;

namespace {

// Parses the text under the file name "mp3enc.dll" and returns the SkinFormatError message, or
// "(no error)" when parsing succeeds, so each test can search the message with find; an exception
// of any other type escapes and fails the test.
std::string errorOf(const std::string& text) {
    try {
        parseSkinDescription(text, "mp3enc.dll");
    } catch (const SkinFormatError& e) {
        return e.what();
    }
    return "(no error)";
}

const std::string kHead = "varnel-skin 1\n[form Main]\nsize = 100 50\n";

}  // namespace

// Reads the shared small test skin and checks one form's size, background, object count, each
// kind, per-object keys, the accessible name's fallback to the tooltip, the label style defaults,
// and a lookup by name that fails with nullptr.
TEST(SkinModel, ReadsEveryKindWithItsKeys) {
    const SkinDesc desc = parseSkinDescription(varnel::test::smallSkinDescription(), "t.dll");
    ASSERT_EQ(desc.forms.size(), 2u);
    const SkinFormDesc& form = desc.forms[0];
    EXPECT_EQ(form.name, "Main");
    EXPECT_EQ(form.width, 200);
    EXPECT_EQ(form.height, 100);
    EXPECT_EQ(form.background.name, "back.png");
    EXPECT_EQ(form.objects.size(), 9u);

    const SkinObjectDesc* ok = form.find("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->kind, ObjectKind::Button);
    EXPECT_EQ(ok->rect, (Rect{10, 30, 40, 20}));
    EXPECT_EQ(ok->tooltip, "Say yes");
    EXPECT_EQ(ok->effectiveAccessibleName(), "Confirm");
    // Without an accessible name the tooltip speaks for the button.
    EXPECT_EQ(form.find("other")->effectiveAccessibleName(), "Another");
    EXPECT_EQ(form.find("bar")->kind, ObjectKind::Progress);
    EXPECT_EQ(form.find("bar")->fill, ProgressFill::Clip);
    EXPECT_EQ(form.find("caption")->text, "Hello");
    // Labels take the skin's label look unless they say otherwise.
    EXPECT_EQ(form.find("caption")->style.colour, 0xFFFF00FFu);
    EXPECT_EQ(form.find("caption")->style.size, 14);
    EXPECT_EQ(form.find("list")->kind, ObjectKind::Slot);
    EXPECT_EQ(form.find("shut")->kind, ObjectKind::Close);
    EXPECT_EQ(form.find("nothing"), nullptr);
    EXPECT_EQ(desc.find("Second")->width, 100);

    std::vector<std::string> images;
    // The expected list fixes both the order and the number of names that images() reports for
    // this skin.
    for (const ImageRef& ref : desc.images()) {
        images.push_back(ref.name);
    }
    EXPECT_EQ(images, (std::vector<std::string>{"back.png", "n.png", "h.png", "p.png", "d.png",
                                                "bar.png"}));
}

// A quoted text keeps its trailing blank, and an eight-digit colour is stored exactly as written:
// "#80102030" gives 0x80102030.
TEST(SkinModel, TextsKeepQuotedBlanksAndStylesParse) {
    const SkinDesc labels =
        parseSkinDescription(kHead +
                                 "[object a]\nkind = label\nrect = 0 0 10 10\ntext = \"Artist: \"\n"
                                 "colour = #80102030\nalign = right\nweight = bold\nfont = Serif\n",
                             "t");
    const SkinObjectDesc& a = labels.forms[0].objects[0];
    EXPECT_EQ(a.text, "Artist: ");
    EXPECT_EQ(a.style.colour, 0x80102030u);
    EXPECT_EQ(a.style.align, Align::Right);
    EXPECT_TRUE(a.style.bold);
    EXPECT_EQ(a.style.font, "Serif");

    // A leading UTF-8 byte order mark and CRLF line ends must not stop the header or the keys from
    // being read.
    const SkinDesc round = parseSkinDescription(
        "\xEF\xBB\xBFvarnel-skin 1\r\n[form F]\r\nsize = 10 10\r\noutline = round 4\r\n", "t");
    EXPECT_EQ(round.forms[0].outline, OutlineKind::Rounded);
    EXPECT_EQ(round.forms[0].radius, 4);
}

// The colours of the program's own windows: each key sets one, the others keep
// their neutral defaults.
TEST(SkinModel, WindowColoursAndSpacingParse) {
    // A six-digit colour gets a full alpha byte, so "#102030" becomes 0xFF102030, while an
    // eight-digit one keeps its own, so "#80405060" stays 0x80405060.
    const SkinDesc desc = parseSkinDescription(
        "varnel-skin 1\n[skin]\nwindow-colour = #102030\n"
        "border-colour = #80405060\nspacing = 10\n"
        "[form F]\nsize = 10 10\n",
        "t");
    WindowColours expected;
    expected.window = 0xFF102030u;
    expected.border = 0x80405060u;
    expected.spacing = 10;
    EXPECT_EQ(desc.windows, expected);
    // A description with no [skin] section leaves every window colour at the default-constructed
    // value.
    EXPECT_EQ(parseSkinDescription(kHead, "t").windows, WindowColours{});
}

// Each malformed description gives an error naming the file, the line and
// the cause.
TEST(SkinModel, MalformedDescriptionsNameFileLineAndCause) {
    const std::string button = "[object b]\nkind = button\nrect = 0 0 10 10\nnormal = n.png\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "mp3enc.dll: the skin description is empty"},
        {"[form Main]\n", "mp3enc.dll: line 1: the description must start with \"varnel-skin 1\""},
        {"varnel-skin 2\n", "line 1: unsupported skin format version \"2\""},
        {"varnel-skin 1\n", "mp3enc.dll: the skin has no form"},
        {kHead + "[object b]\nkind = button\nrect 0 0 10 10\n",
         "mp3enc.dll: line 6: expected \"key = value\", found \"rect 0 0 10 10\""},
        {kHead + "\n\n\n\n\n\n\n[object b]\nkind = buton\n",
         "mp3enc.dll: line 12: unknown kind \"buton\""},
        {kHead + "[object b]\nkind = label\nrect = 90 40 20 5\n",
         "mp3enc.dll: line 4: object \"b\" lies outside the window (100 x 50)"},
        {kHead + button + button, "line 8: object \"b\" defined twice in form \"Main\""},
        {kHead + "[object b]\nkind = label\nkind = label\n", "line 6: key \"kind\" given twice"},
        {kHead + "[object b]\nkind = label\nrect = 0 0 1 1\nnormal = a.png\n",
         "line 7: key \"normal\" does not apply to a label"},
        {kHead + "[object b]\nkind = label\nrect = 0 0 x 1\n",
         "line 6: rect: \"x\" is not a whole number"},
        {kHead + "[object b]\nkind = label\nrect = 0 0 1\n", "line 6: rect: expected 4 values"},
        {kHead + "[object b]\nkind = label\nrect = 0 0 1 1 1\n", "line 6: rect: expected 4 values"},
        {kHead + "[object b]\nkind = label\nrect = -1 0 1 1\n", "line 6: rect: -1 is outside"},
        {kHead + "[object b]\nkind = label\nrect = 0 0 1 1\ncolour = red\n",
         "line 7: colour: \"red\" is not a colour"},
        {kHead + "[object b]\nkind = button\nrect = 0 0 1 1\nnormal = ../x.png\n",
         "line 7: normal: \"../x.png\" is not an image name"},
        {kHead + "[object b]\nkind = button\nrect = 0 0 1 1\nnormal = x.bmp\n",
         "is not an image name"},
        {kHead + "[object b]\nkind = button\nrect = 0 0 1 1\n",
         "line 4: button \"b\" has no normal image"},
        {kHead + "[object b]\nkind = progress\nrect = 0 0 1 1\n",
         "line 4: progress bar \"b\" has no image"},
        {kHead + "[object b]\nrect = 0 0 1 1\n", "line 4: object \"b\" has no kind"},
        {kHead + "[object b]\nkind = label\n", "line 4: object \"b\" has no rect"},
        {"varnel-skin 1\n[object b]\n", "line 2: object \"b\" before any [form]"},
        {"varnel-skin 1\n[form F]\n", "line 2: form \"F\" has no size"},
        {"varnel-skin 1\n[form F]\nsize = 10 10\n[form F]\n", "line 4: form \"F\" defined twice"},
        {"varnel-skin 1\n[form F]\nsize = 5000 10\n", "size: 5000 is outside 1 to 4096"},
        {"varnel-skin 1\n[form F]\nsize = 10 10\noutline = oval\n", "outline: \"oval\""},
        {"varnel-skin 1\n[form bad name]\n", "line 2: invalid form name \"bad name\""},
        {"varnel-skin 1\n[widget x]\n", "line 2: unknown section \"widget\""},
        {"varnel-skin 1\n[form F\n", "line 2: section header without closing \"]\""},
        {"varnel-skin 1\nsize = 1 1\n", "line 2: key outside a section"},
        {"varnel-skin 1\n[form F]\nsize = 1 1\n[skin]\n", "[skin] must come before the forms"},
        {"varnel-skin 1\n[skin]\nspacing = 40\n", "line 3: spacing: 40 is outside 0 to 32"},
        {"varnel-skin 1\n[skin]\naccent-colour = blue\n",
         "line 3: accent-colour: \"blue\" is not a colour"},
        {"varnel-skin 1\n[skin]\nlist-colour = #000000\n",
         "line 3: unknown key \"list-colour\" in [skin]"},
        {kHead + std::string("[object b]\nkind = label\nrect = 0 0 1 1\ntext = a\0b\n", 50),
         "line 7: the description holds a zero byte"},
    };
    // Each message only has to contain the expected fragment, but every message must begin with
    // the file name, even when the fragment leaves the file name out.
    for (const Case& c : cases) {
        const std::string message = errorOf(c.text);
        EXPECT_NE(message.find(c.message), std::string::npos)
            << "description:\n"
            << c.text << "\nmessage: " << message << "\nexpected: " << c.message;
        EXPECT_EQ(message.rfind("mp3enc.dll: ", 0), 0u) << message;
    }
}

// Each limit is passed by exactly one. The messages quote 1000, 256, 16 and 262144, so the test
// also pins those values of SkinLimits.
TEST(SkinModel, RefusesDescriptionsBeyondItsLimits) {
    EXPECT_NE(errorOf(kHead + "# " + std::string(SkinLimits::maxLineLength, 'x') + "\n")
                  .find("line 4: line longer than 1000 characters"),
              std::string::npos);

    std::string many = kHead;
    // The loop runs from 0 through maxObjectsPerForm inclusive, so it writes one object more than
    // a form may hold; the form loop below does the same with maxForms.
    for (int i = 0; i <= SkinLimits::maxObjectsPerForm; ++i) {
        many += "[object o" + std::to_string(i) + "]\nkind = label\nrect = 0 0 1 1\n";
    }
    EXPECT_NE(errorOf(many).find("more than 256 objects in form \"Main\""), std::string::npos);

    std::string forms = "varnel-skin 1\n";
    for (int i = 0; i <= SkinLimits::maxForms; ++i) {
        forms += "[form f" + std::to_string(i) + "]\nsize = 1 1\n";
    }
    EXPECT_NE(errorOf(forms).find("more than 16 forms"), std::string::npos);

    // The newlines alone fill maxDescriptionBytes, so with the 40-byte header the description is
    // that much over the limit.
    const std::string huge = kHead + std::string(SkinLimits::maxDescriptionBytes, '\n');
    EXPECT_NE(errorOf(huge).find("larger than 262144 bytes"), std::string::npos);

    const std::string longText =
        kHead + "[object a]\nkind = label\nrect = 0 0 1 1\ntext = " + std::string(300, 'a') + "\n";
    EXPECT_NE(errorOf(longText).find("text longer than 256 bytes"), std::string::npos);
}

// Objects listed later lie on top. Slots never take a press, and the test goes by the rectangles
// it is handed.
TEST(SkinModel, HitTestFindsTopmostObjectAndSkipsSlots) {
    const SkinDesc desc =
        parseSkinDescription(kHead +
                                 "[object under]\nkind = label\nrect = 0 0 50 50\n"
                                 "[object over]\nkind = label\nrect = 10 10 10 10\n"
                                 "[object hole]\nkind = slot\nrect = 60 0 40 50\n",
                             "t");
    const SkinFormDesc& form = desc.forms[0];
    std::vector<Rect> rects;
    for (const auto& o : form.objects) {
        rects.push_back(o.rect);
    }
    // (15, 15) lies inside both "under" (0..49) and "over" (10..19); the later object, index 1,
    // wins.
    EXPECT_EQ(objectAt(form, rects, 15, 15), 1);
    // A Rect is x, y, width, height, so "over" covers 10 to 19 and 20 falls back to "under".
    EXPECT_EQ(objectAt(form, rects, 20, 20), 0);  // right and bottom edges lie outside
    EXPECT_EQ(objectAt(form, rects, 49, 49), 0);
    // 50 is one past the last column of "under", and no other non-slot object covers it.
    EXPECT_EQ(objectAt(form, rects, 50, 10), -1);
    EXPECT_EQ(objectAt(form, rects, 70, 10), -1);  // a slot takes no clicks
    // Current rectangles count, not the described ones.
    rects[1] = Rect{30, 30, 5, 5};
    EXPECT_EQ(objectAt(form, rects, 15, 15), 0);
    EXPECT_EQ(objectAt(form, rects, 32, 32), 1);
}

TEST(SkinModel, ButtonStatesFallBackToPicturesTheSkinHas) {
    // Slots 0 to 3 hold the normal, hover, pressed and disabled pictures, as the expectations
    // below show.
    SkinObjectDesc b;
    b.images[0] = {"n.png", 1};
    // With only the normal picture set, every state falls back to it.
    EXPECT_EQ(imageFor(b, ButtonState::Hover).name, "n.png");
    EXPECT_EQ(imageFor(b, ButtonState::Pressed).name, "n.png");
    EXPECT_EQ(imageFor(b, ButtonState::Disabled).name, "n.png");
    b.images[1] = {"h.png", 2};
    // Pressed falls back to hover before it falls back to normal, once a hover picture exists.
    EXPECT_EQ(imageFor(b, ButtonState::Pressed).name, "h.png");
    b.images[2] = {"p.png", 3};
    b.images[3] = {"d.png", 4};
    EXPECT_EQ(imageFor(b, ButtonState::Normal).name, "n.png");
    EXPECT_EQ(imageFor(b, ButtonState::Hover).name, "h.png");
    EXPECT_EQ(imageFor(b, ButtonState::Pressed).name, "p.png");
    EXPECT_EQ(imageFor(b, ButtonState::Disabled).name, "d.png");
    // The double-resolution name inserts "@2x" before the extension and keeps the directory part.
    EXPECT_EQ(doubleResolutionName("buttons/a.png"), "buttons/a@2x.png");
}
