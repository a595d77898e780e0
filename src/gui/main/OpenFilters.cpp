/*
 * Turns one filter string of alternating descriptions and semicolon-separated wildcard lists into
 * the Qt name filters that the Add files dialog shows. It also tests a single path against the
 * same patterns without opening the dialog. Both read kOpenDialogFilter, so the dialog's list and
 * the test cannot drift apart.
 */
#include "main/OpenFilters.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace varnel::gui {

const char* const kOpenDialogFilter =
    "All Supported Files|*.mp3;*.wav;*.wma;*.ogg;*.rm;*.ram;*.rmvb;*.wmv;*.asf;*.asx;*.mpeg;*.mpg;"
    "*.avi;*.flac;*.opus;*.oga;*.m4a;*.m4b;*.aac;*.aiff;*.aif;*.aifc;*.wv;*.ape;*.mpc;|MP3 "
    "Files(*.mp3,*.mpg,*.mpeg,*.mp2,*.mp1;)|*.mp3;*.mpg;*.mpeg;*.mp2;*.mp1;|WAV "
    "Files(*.wav)|*.wav|WMA Files(*.wma,*.wmv,*.asf,*.asx)|*.wma;*.wmv;*.asf;*.asx;|OGG "
    "Files(*.ogg)|*.ogg|RM Files(*.rm,*.ram,*.rmvb)|*.rm;*.ram;*.rmvb;|AVI "
    "Files(*.avi)|*.avi|MPPlus files (*.mpc;*.mp+)|*.mpc;*.mp+|All Files(*.*)|*.*;";

QStringList toNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Parts are read two at a time, so a last description with no pattern part after it is
    // dropped. For example, "WAV Files(*.wav)|*.wav" gives "WAV Files(*.wav) (*.wav)", and "All
    // Files(*.*)|*.*;" gives "All Files(*.*) (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            // "*.*" means every file, with or without a dot.
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return filters;
}

QStringList openDialogFilters() {
    return toNameFilters(QString::fromLatin1(kOpenDialogFilter));
}

bool offeredByOpenDialog(const QString& path) {
    // The list is built once, on the first call, and every "*.*" is left out. So "notes.txt"
    // matches no pattern, while "Song.MP3" matches "*.mp3" despite its case.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        const QStringList parts = QString::fromLatin1(kOpenDialogFilter).split('|');
        for (int i = 1; i < parts.size(); i += 2) {
            for (const QString& pattern : parts[i].split(';', Qt::SkipEmptyParts)) {
                if (pattern.trimmed() != QLatin1String("*.*")) {
                    list << QRegularExpression(
                        QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                        QRegularExpression::CaseInsensitiveOption);
                }
            }
        }
        return list;
    }();
    // Only the file name is matched, never its folder. The expression made from a wildcard is
    // anchored, so the whole name must fit a pattern.
    const QString name = QFileInfo(path).fileName();
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QRegularExpression& re) { return re.match(name).hasMatch(); });
}

}  // namespace varnel::gui
