#pragma once

#include <QColor>
#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "skinfile/model/SkinArchive.h"

namespace varnel::test {

// A PNG of one colour, at that size.
skinfile::Bytes solidPng(int width, int height, QColor colour);

// The description of a small skin: form "Main", 200 x 100, every kind of object,
// each button's states in its own colour (see TestSkin.cpp for the layout).
std::string smallSkinDescription();
// The entries of that skin, with double-resolution pictures for the
// background (which is then white at 1x, black at 2x).
std::map<std::string, skinfile::Bytes> smallSkinEntries();

// Writes the zip and returns its path.
std::string writeSkin(const std::filesystem::path& file,
                      const std::map<std::string, skinfile::Bytes>& entries);

// Colours of the small skin's pictures.
inline const QColor kBackground{255, 255, 255};
inline const QColor kBackground2x{0, 0, 0};
inline const QColor kNormal{0, 0, 255};
inline const QColor kHover{0, 255, 0};
inline const QColor kPressed{255, 0, 0};
inline const QColor kDisabled{128, 128, 128};
inline const QColor kBar{255, 128, 0};

}  // namespace varnel::test
