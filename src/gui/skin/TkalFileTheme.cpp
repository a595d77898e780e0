/*
 * Reads theme files and answers element queries from them in three layers: TkalThemeFileReader
 * holds a file's parsed data and looks entries up by key, TkalFileThemeMgr maps element numbers to
 * keys and supplies defaults, and TkalFileTheme resolves the file name, swaps in a new manager
 * only after a successful read and then announces it. ThemeLink ties a widget to one
 * TkalFileTheme's reloads and destruction.
 */
#include "skin/TkalFileTheme.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "skin/ThemeElements.h"

#include <QFileInfo>

#include <filesystem>

namespace varnel::skin {

namespace {

template <typename Map>
auto find(const Map& map, const QString& name) -> const typename Map::mapped_type* {
    const auto it = map.find(name.toStdString());
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

TkalThemeFileReader::TkalThemeFileReader(const QString& path)
    : data_(theme::readThemeFile(std::filesystem::path(path.toStdString()))) {}

const std::vector<std::uint8_t>* TkalThemeFileReader::image(const QString& name) const {
    return find(data_.images, name);
}

std::optional<int> TkalThemeFileReader::integer(const QString& name) const {
    if (const auto* value = find(data_.integers, name)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<bool> TkalThemeFileReader::boolean(const QString& name) const {
    if (const auto* value = find(data_.booleans, name)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::string> TkalThemeFileReader::text(const QString& name) const {
    if (const auto* value = find(data_.texts, name)) {
        return *value;
    }
    return std::nullopt;
}

bool TkalFileThemeMgr::load(const QString& path) {
    // A missing path clears the reader, so the manager then answers every query with its defaults.
    if (!QFileInfo(path).isFile()) {
        reader_.reset();
        return false;
    }
    // Read first, so that an unreadable file leaves the previous reader.
    auto reader = std::make_unique<TkalThemeFileReader>(path);
    reader_ = std::move(reader);
    return true;
}

QImage TkalFileThemeMgr::image(int element) const {
    // Only Image elements are decoded; a missing or empty byte entry gives a null image.
    if (reader_ == nullptr || elementKind(element) != ElementKind::Image) {
        return {};
    }
    const auto* bytes = reader_->image(elementKey(element));
    if (bytes == nullptr || bytes->empty()) {
        return {};
    }
    // fromData picks the format from the bytes themselves; exported themes hold PNG.
    return QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
}

int TkalFileThemeMgr::integer(int element) const {
    if (reader_ == nullptr || element < 1 || element > kElementCount) {
        return -1;
    }
    // Unknown element numbers and missing keys both read as -1.
    return reader_->integer(elementKey(element)).value_or(-1);
}

bool TkalFileThemeMgr::boolean(int element) const {
    if (reader_ == nullptr || element < 1 || element > kElementCount) {
        return false;
    }
    return reader_->boolean(elementKey(element)).value_or(false);
}

TkalFileTheme::TkalFileTheme(QObject* parent) : QObject(parent) {}

TkalFileTheme::~TkalFileTheme() = default;

void TkalFileTheme::setThemeFile(const QString& path) {
    // The comparison is against the resolved path stored below, so a bare name found in the data
    // folder is looked up and read again on every call.
    if (path == themeFile_) {
        return;
    }
    QString found = path;
    if (!QFileInfo(found).isFile()) {
        // A bare name (or a path from another machine) may name one of ours.
        const QString name = QFileInfo(path).fileName();
        const QString data = QString::fromStdString(varnel::dataFolder().string());
        found.clear();
        if (!name.isEmpty() && !data.isEmpty()) {
            // The data folder itself is tried before its themes subfolder; the first existing file
            // wins and is stored as an absolute path.
            for (const QString& candidate : {data + "/" + name, data + "/themes/" + name}) {
                if (QFileInfo(candidate).isFile()) {
                    found = QFileInfo(candidate).absoluteFilePath();
                    break;
                }
            }
        }
        if (found.isEmpty()) {
            // Nothing found: the current file, manager and error text all stay as they were.
            return;
        }
    }
    try {
        // Loading into a fresh manager means a throw from load leaves manager_, loaded_ and
        // themeFile_ untouched.
        TkalFileThemeMgr fresh;
        // A false result, for a file gone since the check above, still replaces the manager with
        // an empty one and records the path, but emits nothing.
        loaded_ = fresh.load(found);
        manager_ = std::move(fresh);
        themeFile_ = found;
        error_.clear();
    } catch (const std::exception& e) {
        // Widgets keep drawing with what they had; the reason stays readable.
        error_ = QString::fromStdString(e.what());
        return;
    }
    if (loaded_) {
        // Only a successful read notifies the linked widgets through their ThemeLink.
        emit themeLoaded();
    }
}

void TkalFileTheme::GetImage(int element, QImage* bitmap) const {
    if (bitmap != nullptr) {
        *bitmap = manager_.image(element);
    }
}

void TkalFileTheme::GetImageFrame(int element, QImage* bitmap, int index, int count) const {
    if (bitmap == nullptr) {
        return;
    }
    // Count 0 returns the whole strip; otherwise cutFrame gives a null image for a null strip or a
    // frame outside it.
    const QImage strip = manager_.image(element);
    *bitmap = count == 0 ? strip : cutFrame(strip, index, count);
}

int TkalFileTheme::GetInt(int element) const {
    return manager_.integer(element);
}

int TkalFileTheme::GetColor(int element) const {
    // Colours live among the integers of a theme file, as exportStyle writes them, so both getters
    // read the same map.
    return manager_.integer(element);
}

bool TkalFileTheme::GetBool(int element) const {
    return manager_.boolean(element);
}

ThemeLink::~ThemeLink() {
    // When the link is a member of its context widget, this runs before the widget's QObject base
    // is destroyed, so neither callback can reach a half-destroyed widget.
    disconnect();
}

void ThemeLink::disconnect() {
    QObject::disconnect(loaded_);
    QObject::disconnect(destroyed_);
}

void ThemeLink::set(QObject* context, TkalFileTheme* theme, std::function<void()> reload,
                    std::function<void()> lost) {
    // Old connections go first, so a widget switched to another theme no longer follows the
    // previous one.
    disconnect();
    // theme_ is a QPointer and reads null once the theme is destroyed.
    theme_ = theme;
    if (theme == nullptr) {
        return;
    }
    // Passing the context ties both connections to it: the callbacks run in its thread and the
    // connections end when it is destroyed.
    loaded_ = QObject::connect(theme, &TkalFileTheme::themeLoaded, context, std::move(reload));
    destroyed_ = QObject::connect(theme, &QObject::destroyed, context, std::move(lost));
}

}  // namespace varnel::skin
