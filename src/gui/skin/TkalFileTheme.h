#pragma once

#include "theme/ThemeFile.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnel::skin {

// The entries of one theme file, read once when it is created. A damaged file
// gives what could be read; a file that cannot be read at all raises FileError.
class TkalThemeFileReader {
public:
    explicit TkalThemeFileReader(const QString& path);
    explicit TkalThemeFileReader(theme::ThemeData data) : data_(std::move(data)) {}

    // The stored image bytes under `name` (any letter case), or null.
    const std::vector<std::uint8_t>* image(const QString& name) const;
    std::optional<int> integer(const QString& name) const;
    std::optional<bool> boolean(const QString& name) const;
    std::optional<std::string> text(const QString& name) const;

    const theme::ThemeData& data() const { return data_; }

private:
    theme::ThemeData data_;
};

// Looks elements up by their key in the file it loaded last.
class TkalFileThemeMgr {
public:
    // Replaces the reader by one on `path`; false (and no reader) when the
    // file is not there. Raises FileError when it is there but unreadable.
    bool load(const QString& path);
    bool hasReader() const { return reader_ != nullptr; }
    const TkalThemeFileReader* reader() const { return reader_.get(); }

    QImage image(int element) const;
    int integer(int element) const;
    bool boolean(int element) const;

private:
    std::unique_ptr<TkalThemeFileReader> reader_;
};

// Names a theme file whose values replace the built-in styles for every
// widget whose UIStyle is FromThemeFile and whose FileTheme points here.
class TkalFileTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ThemeFile READ themeFile WRITE setThemeFile)

public:
    explicit TkalFileTheme(QObject* parent = nullptr);
    ~TkalFileTheme() override;

    QString themeFile() const { return themeFile_; }
    // Same text: nothing happens. A path that does not exist is tried as a
    // file name in the program's data folder (and its themes folder); when
    // that fails too the last good file stays in force. An existing file that
    // cannot be read leaves the previous state as well; errorString() says why.
    void setThemeFile(const QString& path);

    bool IsLoaded() const { return loaded_; }
    QString errorString() const { return error_; }

    // An image element; the bitmap is left empty when the file lacks it.
    void GetImage(int element, QImage* bitmap) const;
    // Frame `index` of `count` of an image element, as LoadThemeFrame cuts it.
    void GetImageFrame(int element, QImage* bitmap, int index, int count) const;
    // -1 when the file has no such entry.
    int GetInt(int element) const;
    int GetColor(int element) const;
    bool GetBool(int element) const;

signals:
    // A new file was read: widgets pointing here apply their style again.
    void themeLoaded();

private:
    QString themeFile_;
    bool loaded_ = false;
    QString error_;
    TkalFileThemeMgr manager_;
};

// Follows one theme component on behalf of a widget: calls `reload` when the
// theme reads a new file and `lost` after the theme is destroyed.
class ThemeLink {
public:
    ThemeLink() = default;
    ThemeLink(const ThemeLink&) = delete;
    ThemeLink& operator=(const ThemeLink&) = delete;
    ~ThemeLink();

    void set(QObject* context, TkalFileTheme* theme, std::function<void()> reload,
             std::function<void()> lost);
    TkalFileTheme* get() const { return theme_.data(); }

private:
    void disconnect();

    QPointer<TkalFileTheme> theme_;
    QMetaObject::Connection loaded_;
    QMetaObject::Connection destroyed_;
};

}  // namespace varnel::skin
