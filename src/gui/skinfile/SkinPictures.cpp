/*
 * Decodes the PNG pictures of a skin package into pixmaps kept by name, pairing each picture with
 * its double-resolution companion when the package has one. decode walks the package once; each
 * picture's size is read from its header and charged to one PixelBudget shared by every picture of
 * the skin before any pixel is decoded. picture chooses between the two resolutions by device
 * pixel ratio, while size always answers from the single one.
 */
#include "skinfile/SkinPictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "skinfile/TSkin.h"

namespace varnel::gui {
namespace {

// Never returns: any bad picture ends the whole decode with a SkinError naming the source and the
// picture.
[[noreturn]] void damaged(const QString& source, const std::string& name, const QString& cause) {
    throw SkinError(QStringLiteral("%1: \"%2\" is a damaged PNG picture: %3")
                        .arg(source, QString::fromStdString(name), cause)
                        .toStdString());
}

// Decodes one picture, its size read from its header first and counted into
// the skin's budget, so that nothing too large is ever decoded.
QImage decodePng(const skinfile::Bytes& data, const QString& source, const std::string& name,
                 skinfile::PixelBudget& pixels) {
    // fromRawData wraps the package's bytes without copying them, so the reader works straight on
    // data, which stays alive until decode returns.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                               static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid()) {
        damaged(source, name, reader.errorString());
    }
    try {
        // The budget's own format error is rethrown as SkinError, so callers of decode see one
        // kind of error.
        pixels.add(name, size.width(), size.height());
    } catch (const skinfile::SkinFormatError& e) {
        throw SkinError(e.what());
    }
    QImage image;
    if (!reader.read(&image)) {
        damaged(source, name, reader.errorString());
    }
    return image;
}

}  // namespace

SkinPictures SkinPictures::decode(const skinfile::SkinPackage& package, const QString& source) {
    SkinPictures out;
    skinfile::PixelBudget pixels(source.toStdString());
    for (const auto& [name, data] : package.images) {
        // Names ending in @2x.png are never decoded on their own; they are decoded only when
        // doubleResolutionName of a single picture finds them.
        const bool isDouble = name.size() > 7 && name.compare(name.size() - 7, 7, "@2x.png") == 0;
        if (isDouble) {
            continue;
        }
        Entry entry;
        entry.single = QPixmap::fromImage(decodePng(data, source, name, pixels));
        const std::string twiceName = skinfile::doubleResolutionName(name);
        const auto twice = package.images.find(twiceName);
        if (twice != package.images.end()) {
            QImage image = decodePng(twice->second, source, twiceName, pixels);
            // With ratio 2, the pixmap's logical size is half its pixels, so it fills the same
            // area as the single picture.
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
    // Only above 1.25 does the double picture win, e.g. on a 1.5 or 2.0 screen; at 1.0 or 1.25 the
    // single one is used.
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
