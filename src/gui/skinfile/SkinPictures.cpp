#include "skinfile/SkinPictures.h"

#include <QImage>

#include "skinfile/TSkin.h"

namespace varnel::gui {
namespace {

QImage decodePng(const skinfile::Bytes& data, const QString& source, const std::string& name) {
    // The header was checked for size before; the decoder sees bounded input.
    QImage image = QImage::fromData(data.data(), static_cast<int>(data.size()), "PNG");
    if (image.isNull()) {
        throw SkinError(QStringLiteral("%1: \"%2\" is a damaged PNG picture")
                            .arg(source, QString::fromStdString(name))
                            .toStdString());
    }
    return image;
}

}  // namespace

SkinPictures SkinPictures::decode(const skinfile::SkinPackage& package, const QString& source) {
    SkinPictures out;
    for (const auto& [name, data] : package.images) {
        const bool isDouble = name.size() > 7 && name.compare(name.size() - 7, 7, "@2x.png") == 0;
        if (isDouble) {
            continue;
        }
        Entry entry;
        entry.single = QPixmap::fromImage(decodePng(data, source, name));
        const std::string twiceName = skinfile::doubleResolutionName(name);
        const auto twice = package.images.find(twiceName);
        if (twice != package.images.end()) {
            QImage image = decodePng(twice->second, source, twiceName);
            image.setDevicePixelRatio(2.0);
            entry.twice = QPixmap::fromImage(image);
        }
        out.entries_.emplace(name, std::move(entry));
    }
    return out;
}

QPixmap SkinPictures::picture(const std::string& name, qreal devicePixelRatio) const {
    const auto it = entries_.find(name);
    if (it == entries_.end()) {
        return {};
    }
    if (devicePixelRatio > 1.25 && !it->second.twice.isNull()) {
        return it->second.twice;
    }
    return it->second.single;
}

QSize SkinPictures::size(const std::string& name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? QSize() : it->second.single.size();
}

}  // namespace varnel::gui
