/*
 * Builds the settings dialog over a settings file in a new temporary folder, with every message
 * box answered by a recorder, and gives tests short ways to reach the dialog's controls by object
 * name. The members are built in the order they are declared, so the folder, file path, store,
 * fades and recorder all exist before the dialog that takes them. Every lookup that finds nothing
 * records a test failure and throws, so a test stops at the first missing control instead of using
 * a null pointer. Tests write the settings file before showing the dialog, which is when they
 * expect it to be read.
 */
#pragma once

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <filesystem>
#include <vector>

#include "TestSupport.h"
#include "dialogs/UserDialogs.h"
#include "settings/FileSettingsStore.h"
#include "settings/SettingsWidgets.h"
#include "settings/Tfm_set.h"

namespace varnel::test {

// Answers the program's message boxes and keeps what they said.
class RecordingDialogs : public gui::UserDialogs {
public:
    // Text of each error box, in the order the dialog raised them.
    std::vector<QString> errors;
    std::vector<QString> messages;

    void information(QWidget*, const QString& text) override { messages.push_back(text); }
    void error(QWidget*, const QString& text) override { errors.push_back(text); }
    bool confirm(QWidget*, const QString&) override { return true; }
    QStringList openFiles(QWidget*, const QString&, const QStringList&, const QString&) override {
        return {};
    }
    // Every question is answered without a person: confirm always agrees, a reconvert question is
    // cancelled, the file picker returns nothing and runEnded returns false.
    Reconvert askReconvert(QWidget*, const QString&, bool) override { return Reconvert::Cancel; }
    bool runEnded(QWidget*, const QString&, const QString&, bool) override { return false; }
};

// The settings dialog on a settings file in a fresh folder.
struct SettingsDialogFixture {
    TempDir dir;
    std::filesystem::path file = dir / "Varnel.ini";
    // Declared before `dialog`, which keeps a reference to it, so this order must stay.
    FileSettingsStore store{file};
    FadeSettings fades;
    RecordingDialogs dialogs;
    // Declared last, so that the store, fades and dialogs it is built over are already
    // constructed.
    gui::Tfm_set dialog{store, fades, dialogs};

    template <typename T = QWidget>
    T* get(const char* name) {
        T* widget = dialog.findChild<T*>(name);
        // ADD_FAILURE alone would let the test go on and dereference null; the throw ends the test
        // body, and gtest reports the exception as a further failure.
        if (!widget) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return widget;
    }
    QComboBox* list(const char* name) { return get<QComboBox>(name); }
    QCheckBox* check(const char* name) { return get<QCheckBox>(name); }
    QSpinBox* upDown(const char* name) { return get<QSpinBox>(name); }
    gui::RadioGroup* radios(const char* name) { return get<gui::RadioGroup>(name); }
    // Finds a label by its exact caption, spaces and colon included, and returns the first one
    // with that text.
    QLabel* label(const QString& text) {
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == text) {
                return label;
            }
        }
        ADD_FAILURE() << "no label " << text.toStdString();
        throw std::runtime_error("label");
    }
    QString heading() { return get<QLabel>("lab")->text(); }
    // The page the dialog shows.
    QString page() {
        // Returns the first listed group box that is visible, or an empty string when none is; a
        // name missing from the dialog fails the test through get().
        for (const char* name :
             {"gb_cdgeneral", "gb_mp3general", "gb_mp3vbr", "gb_filter", "gb_expert", "gb_presets",
              "gb_command", "gb_wav", "gb_wma", "gb_ogg"}) {
            if (get(name)->isVisible()) {
                return name;
            }
        }
        return {};
    }

    // Shows the dialog over a file whose [Main] section holds `line`; an
    // empty line gives an empty file.
    void showWithMainLine(const std::string& line) {
        // For example "Foo=1" becomes "[Main]\nFoo=1\n"; an empty line writes an empty file, not a
        // file without the section.
        writeFile(file, line.empty() ? "" : "[Main]\n" + line + "\n");
        dialog.show();
    }
    void ok() { get<QAbstractButton>("Ok")->click(); }
    void cancel() { get<QAbstractButton>("Cancel")->click(); }
    void defaults() { get<QAbstractButton>("Button2")->click(); }
};

}  // namespace varnel::test
