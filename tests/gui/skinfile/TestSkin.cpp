/*
 * Builds the small skin that the GUI tests load. smallSkinDescription gives the text description,
 * and smallSkinEntries pairs it under "skin.ini" with one-colour PNG pictures made by solidPng.
 * Tests may edit the text or swap entries, then writeSkin zips the map to a path they pass to
 * LoadSkin.
 */
#include "TestSkin.h"

#include <QBuffer>
#include <QImage>

namespace varnel::test {

skinfile::Bytes solidPng(int width, int height, QColor colour) {
    // ARGB32 saved as PNG keeps the colour exact, so tests can compare pixels for equality.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return skinfile::Bytes(data.begin(), data.end());
}

// Rects read x, y, width, height. Tests search this text for "size = 200 100\n" and "[object ok]",
// so changing those lines breaks them.
std::string smallSkinDescription() {
    return R"(varnel-skin 1
# A small skin for the tests.
[skin]
name = Test
label-font-size = 14
label-colour = #ff00ff

[form Main]
size = 200 100
background = back.png

[object title]
kind = title
rect = 0 0 150 20

[object ok]
kind = button
rect = 10 30 40 20
normal = n.png
hover = h.png
pressed = p.png
disabled = d.png
tooltip = Say yes
accessible = Confirm

[object other]
kind = button
rect = 60 30 40 20
normal = n.png
tooltip = Another

[object caption]
kind = label
rect = 110 30 80 20
text = Hello

[object bar]
kind = progress
rect = 10 70 100 10
image = bar.png

[object pos]
kind = value
rect = 120 70 20 10

[object list]
kind = slot
rect = 0 60 200 40

[object min]
kind = minimize
rect = 160 0 20 20
normal = n.png

[object shut]
kind = close
rect = 180 0 20 20
normal = n.png

[form Second]
size = 100 50
)";
}

std::map<std::string, skinfile::Bytes> smallSkinEntries() {
    const std::string text = smallSkinDescription();
    // Picture sizes match their objects: 40 x 20 buttons and a 100 x 10 bar. Only the background
    // has a double.
    return {
        {"skin.ini", skinfile::Bytes(text.begin(), text.end())},
        {"back.png", solidPng(200, 100, kBackground)},
        {"back@2x.png", solidPng(400, 200, kBackground2x)},
        {"n.png", solidPng(40, 20, kNormal)},
        {"h.png", solidPng(40, 20, kHover)},
        {"p.png", solidPng(40, 20, kPressed)},
        {"d.png", solidPng(40, 20, kDisabled)},
        {"bar.png", solidPng(100, 10, kBar)},
    };
}

std::string writeSkin(const std::filesystem::path& file,
                      const std::map<std::string, skinfile::Bytes>& entries) {
    skinfile::writeSkinZip(file.string(), entries);
    return file.string();
}

}  // namespace varnel::test
