#pragma once

#include <QPixmap>
#include <QString>
#include <map>
#include <string>

#include "skinfile/model/SkinArchive.h"

namespace varnel::gui {

// The decoded pictures of a skin, each at single and, where the skin has it,
// double resolution.
class SkinPictures {
public:
    // Decodes every picture of the package. Raises SkinError naming `source`.
    static SkinPictures decode(const skinfile::SkinPackage& package, const QString& source);

    // The picture for a paint device of that pixel ratio: the double one on
    // high-density screens when there is one. Null for an unknown name.
    QPixmap picture(const std::string& name, qreal devicePixelRatio) const;
    QSize size(const std::string& name) const;

private:
    struct Entry {
        QPixmap single;
        QPixmap twice;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace varnel::gui
