/*
 * Tests the settings dialog's Ok, Cancel and Default paths from end to end. Each test builds the
 * dialog over a settings store, held in memory or in a file through SettingsDialogFixture, and
 * drives its controls by object name. It then checks what the store or file holds and what the
 * in-memory fade settings became. Two helpers at the top move each integer and bool dialog key off
 * its default and snapshot each named control's value and enabled state, so two dialogs can be
 * compared as a whole. Further tests cover single format pages, the jobs and keep-going options, a
 * read-only file opened by an unprivileged child process, and a command-line encode that uses the
 * saved defaults.
 */
#include <sys/wait.h>
#include <unistd.h>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <type_traits>
#include <variant>

#include "SettingsDialogFixture.h"
#include "settings/MemorySettingsStore.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

TEST(SettingsSave, OkWritesEveryKeyInOneRewriteAndTheFadesInMemory) {
    MemorySettingsStore store;
    FadeSettings fades;
    RecordingDialogs dialogs;
    // The dialog works on the store and the fade settings passed in, and any error it reports
    // lands in dialogs.errors, which the test expects to stay empty.
    gui::Tfm_set dialog(store, fades, dialogs);
    dialog.show();
    dialog.findChild<QCheckBox*>("cb_fadeout")->click();
    dialog.findChild<QComboBox*>("cb_fadeouttime")->setCurrentIndex(4);
    dialog.findChild<QComboBox*>("cb_ogg_maxbit")->setCurrentIndex(12);
    dialog.findChild<QAbstractButton*>("Ok")->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialogs.errors.empty());
    // rewrites() counts whole writes of the store, so all keys must go out together in one write,
    // not one write per key.
    EXPECT_EQ(store.rewrites(), 1);
    EXPECT_EQ(fades, (FadeSettings{false, true, 17, 5}));
    // Every key of the dialog is in the file, in the order of the key table,
    // and nothing of the main window's.
    const MemorySettingsStore written(store.text());
    for (const AnyKey& key : keys::kDialogKeys) {
        EXPECT_NE(written.readString(keySection(key), keyName(key), "missing"), "missing")
            << keyName(key);
    }
    // The default "missing" coming back means the main window's fade key was not written by the
    // dialog.
    EXPECT_EQ(written.readString("Fade", "Out", "missing"), "missing");
    EXPECT_EQ(written.read(keys::kOggMaxBitrate), 12);
    // With no codec list given, the Rm codec is stored as -1.
    EXPECT_EQ(written.read(keys::kRmCodec), -1);  // no codecs listed: no selection
    // rfind with start 0 is a starts-with test: the saved text must open with the [Rm] section,
    // which is where the key-table order puts the first key.
    EXPECT_EQ(store.text().rfind("[Rm]", 0), 0u);
}

namespace {

// Every key of the dialog away from its default, so a page that Default
// leaves alone shows.
void writeAllAwayFromDefaults(SettingsStore& store) {
    // Integer keys take their minimum, or minimum + 1 when the default already is the minimum: min
    // 0 and default 5 store 0, min 0 and default 0 store 1. Bools are flipped. Any other key type,
    // such as a string key, falls through both branches and is left as it was.
    for (const AnyKey& key : keys::kDialogKeys) {
        // AnyKey holds a pointer to one concrete key type. The if constexpr picks the branch at
        // compile time for each alternative, so write() is called only with a key type it accepts.
        std::visit(
            [&](const auto* k) {
                using Key = std::decay_t<decltype(*k)>;
                if constexpr (std::is_same_v<Key, IntegerKey>) {
                    store.write(*k, k->defaultValue == k->min ? k->min + 1 : k->min);
                } else if constexpr (std::is_same_v<Key, BoolKey>) {
                    store.write(*k, !k->defaultValue);
                }
            },
            key);
    }
}

// What every control of the dialog shows, and whether it is enabled.
std::map<QString, QString> controlStates(gui::Tfm_set& dialog) {
    // Keyed by control name, so snapshots of two separate dialog instances line up entry by entry.
    std::map<QString, QString> states;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        QString value;
        if (auto* list = qobject_cast<QComboBox*>(w)) {
            value = QString::number(list->currentIndex()) + " " + list->currentText();
        } else if (auto* check = qobject_cast<QAbstractButton*>(w); check && check->isCheckable()) {
            value = check->isChecked() ? "on" : "off";
        } else if (auto* number = qobject_cast<QSpinBox*>(w)) {
            value = QString::number(number->value());
        } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(w)) {
            // The text is taken as the spin box formats it, so two equal displays compare equal as
            // strings without comparing floats.
            value = decimal->text();
        } else {
            continue;
        }
        // Radio buttons go by their group and caption.
        auto* button = qobject_cast<QAbstractButton*>(w);
        // A named control uses its own name. An unnamed button is keyed by its parent's name and
        // its caption, for example "rg_alt/On". Anything else gets an empty name.
        const QString name = !w->objectName().isEmpty() ? w->objectName()
                             : button != nullptr ? w->parent()->objectName() + "/" + button->text()
                                                 : QString();
        // An unnamed control is reported rather than quietly skipped, since two of them would
        // overwrite each other under the empty key.
        if (name.isEmpty()) {
            ADD_FAILURE() << "a control without a name in "
                          << w->parent()->objectName().toStdString();
            continue;
        }
        // The " (disabled)" suffix makes a difference in enabled state alone show up as a
        // different value.
        states[name] = value + (w->isEnabled() ? "" : " (disabled)");
    }
    return states;
}

}  // namespace

// Default shows what the dialog shows on a new settings file, enabled states
// included, and Cancel afterwards leaves the file and the fades as they were.
TEST(SettingsSave, DefaultShowsTheValuesOfANewFileAndCancelLeavesTheFileAsItWas) {
    // This first dialog sits on a new settings file and gives the reference snapshot that Default
    // must reproduce.
    SettingsDialogFixture fresh;
    fresh.dialog.setRmCodecs({"Cook", "ATRAC3"});
    fresh.dialog.show();
    const std::map<QString, QString> wanted = controlStates(fresh.dialog);
    // Guards against a near-empty snapshot, which would let the comparisons below pass without
    // checking anything.
    ASSERT_GT(wanted.size(), 40u);

    SettingsDialogFixture f;
    writeAllAwayFromDefaults(f.store);
    const std::string old = readFile(f.file);
    f.fades = FadeSettings{true, true, 3, 4};
    f.dialog.setRmCodecs({"Cook", "ATRAC3"});
    f.dialog.show();
    // Shows that the off-default setup changed something visible; otherwise the Default check
    // proves nothing.
    EXPECT_NE(controlStates(f.dialog), wanted);
    f.defaults();
    const std::map<QString, QString> shown = controlStates(f.dialog);
    // Each wanted entry is checked on its own so a failure names the control. at() throws if the
    // control is missing from the second dialog, which gtest reports as a failure.
    for (const auto& [name, value] : wanted) {
        EXPECT_EQ(shown.at(name), value) << name.toStdString();
    }
    EXPECT_EQ(f.list("cb_fadeintime")->currentText(), "17s");
    EXPECT_EQ(f.list("cb_mp3_bitrate")->currentText(), "128 Kbps");

    // Default only changed the controls. Cancel must then leave the file byte for byte as before,
    // and the fades as they were set above.
    f.cancel();
    EXPECT_EQ(readFile(f.file), old);
    EXPECT_EQ(f.fades, (FadeSettings{true, true, 3, 4}));
}

// Ok saves the preset box as on. The next edits are cancelled, so the third show must reflect only
// what was saved.
TEST(SettingsSave, APresetSavedThenCancelledEditsAreForgotten) {
    SettingsDialogFixture f;
    f.dialog.show();
    f.check("ck_preset")->click();
    f.ok();

    f.dialog.show();
    f.check("ck_preset")->click();
    f.check("ck_alt")->click();
    f.cancel();

    f.dialog.show();
    EXPECT_TRUE(f.check("ck_preset")->isChecked());
    // The preset group follows the preset box. The alternative box and its group are expected to
    // be off and disabled.
    EXPECT_TRUE(f.get("rg_prest")->isEnabled());
    EXPECT_FALSE(f.check("ck_alt")->isChecked());
    EXPECT_FALSE(f.get("rg_alt")->isEnabled());
    EXPECT_FALSE(f.get("ck_alt")->isEnabled());
}

// Default and Ok store what a new file reads, and the command line encodes with it.
TEST(SettingsSave, DefaultAndOkStoreTheValuesOfANewFile) {
    SettingsDialogFixture f;
    writeAllAwayFromDefaults(f.store);
    f.fades = FadeSettings{true, true, 3, 4};
    f.dialog.setRmCodecs({"Cook", "ATRAC3"});
    f.dialog.show();
    f.defaults();
    f.ok();
    ASSERT_TRUE(f.dialogs.errors.empty());
    // After Default and Ok the fades equal a value-initialised FadeSettings.
    EXPECT_EQ(f.fades, FadeSettings{});
    const MemorySettingsStore written(readFile(f.file));
    const MemorySettingsStore empty;
    // Each saved entry is compared, as text, with what an empty store reads for the same key.
    for (const AnyKey& key : keys::kDialogKeys) {
        if (key == AnyKey(&keys::kJobs)) {
            continue;  // stored as the number of processors it stands for
        }
        EXPECT_EQ(written.readString(keySection(key), keyName(key), "missing"),
                  std::visit(
                      [&](const auto* k) {
                          // String keys compare as they are. Integer and bool keys compare as the
                          // decimal text of their int value, so true must be saved as "1".
                          if constexpr (std::is_same_v<std::decay_t<decltype(*k)>, StringKey>) {
                              return empty.read(*k);
                          } else {
                              return std::to_string(static_cast<int>(empty.read(*k)));
                          }
                      },
                      key))
            << keyName(key);
    }
    // Jobs must hold the machine's processor count.
    EXPECT_EQ(written.read(keys::kJobs), processorCount());

    const fs::path source = f.dir / "tone.wav";
    writeToneWav(source, 44100, 2, 1.0);
    // env points XDG_CACHE_HOME into the test directory for the command-line run. The mp3 must
    // come out at 128000 bit/s, the 128 Kbps that Default shows.
    const CommandResult r = run({"env", "XDG_CACHE_HOME=" + (f.dir / "cache").string(), VARNEL_CLI,
                                 "--settings", f.file.string(), "convert", "--to", "mp3", "--out",
                                 (f.dir / "out").string(), source.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto mp3 = probe(f.dir / "out" / "tone.mp3");
    EXPECT_EQ(mp3["bit_rate"], "128000");
    EXPECT_EQ(mp3["sample_rate"], "44100");
}

// Root writes anywhere, so the refusal is seen by an ordinary user in a child.
TEST(SettingsSave, ARefusedWriteKeepsTheFileAndTheDialogOpen) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    const std::string old = "[mp3]\nbitrate=3\n";
    writeFile(file, old);
    // The directory goes to the unprivileged user while the file stays owner-read-only, so the
    // child's save fails.
    chownToUnprivileged(dir.path());
    fs::permissions(file, fs::perms::owner_read);
    // The child can only hand back a number: 1 means the wrong error text, 2 means the dialog
    // closed, 3 means the fade-in change was lost.
    const int result = runUnprivileged([&] {
        FileSettingsStore store(file);
        FadeSettings fades;
        RecordingDialogs dialogs;
        gui::Tfm_set dialog(store, fades, dialogs);
        dialog.show();
        dialog.findChild<QCheckBox*>("cb_fadein")->click();
        dialog.findChild<QComboBox*>("cb_mp3_bitrate")->setCurrentIndex(0);
        dialog.findChild<QAbstractButton*>("Ok")->click();
        const QStringList want = {"Unable to write to " + QString::fromStdString(file.string()) +
                                  ": the file is read-only"};
        if (QStringList(dialogs.errors.begin(), dialogs.errors.end()) != want) {
            return 1;
        }
        if (!dialog.isVisible()) {
            return 2;
        }
        // The fades in memory are taken before the file is written.
        return fades.fadeIn ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    // The refused save must leave the file's text exactly as written.
    EXPECT_EQ(readFile(file), old);
}

TEST(SettingsSave, ALetterTypedInTheOggQualityDeletesTheCharacterBeforeTheCaret) {
    SettingsDialogFixture f;
    f.dialog.show();
    // The page index selects which settings page is shown. The box click below makes the quality
    // field editable.
    f.dialog.ShowSettingsPage(10);
    f.check("ck_oggquality")->click();
    QSpinBox* quality = f.upDown("ud_ogg_quality");
    QLineEdit* field = f.get<QLineEdit>("edt_ogg_quality");
    // Keys go to the spin box while the caret is set on its line edit, which shows the text being
    // typed.
    quality->setFocus();
    field->setCursorPosition(3);
    // With the caret at 3, the letter removes the character left of the caret: a three-character
    // text becomes "30".
    QTest::keyClick(quality, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(field->text(), "30");
    QTest::keyClicks(quality, "5");
    EXPECT_EQ(field->text(), "305");
    field->setCursorPosition(1);
    // With the caret at 1, the minus sign removes the leading "3" of "305", leaving "05".
    QTest::keyClicks(quality, "-");
    EXPECT_EQ(field->text(), "05");
    QTest::keyClick(quality, Qt::Key_End);
    QTest::keyClick(quality, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "0");
    // The second backspace empties the field. In "10000" the last zero would make 10000, past
    // 1000, so it is dropped.
    QTest::keyClick(quality, Qt::Key_Backspace);
    // No more than 1000 can be typed: a digit that would pass it is not taken.
    QTest::keyClicks(quality, "10000");
    EXPECT_EQ(field->text(), "1000");
    f.ok();
    EXPECT_EQ(f.store.read(keys::kOggQuality), 1000);
}

TEST(SettingsSave, AnEditedWmaProfileSavesMinusOne) {
    SettingsDialogFixture f;
    f.dialog.show();
    f.dialog.ShowSettingsPage(9);
    QComboBox* wma = f.list("cb_wma");
    // Typing into the editable list leaves its text matching no entry.
    QTest::keyClicks(wma->lineEdit(), "x");
    f.ok();
    EXPECT_EQ(f.store.read(keys::kWmaProfile), -1);

    // Choosing from the list again names a profile.
    f.dialog.show();
    // The edited text survives reopening as no selection, index -1.
    EXPECT_EQ(wma->currentIndex(), -1);
    wma->setCurrentIndex(46);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices. The
    // test emits it so the dialog takes the choice as a user's pick.
    emit wma->activated(46);
    f.ok();
    EXPECT_EQ(f.store.read(keys::kWmaProfile), 46);
}

TEST(SettingsSave, TheRmCodecListIsFilledOnceAndItsIndexSaved) {
    SettingsDialogFixture f;
    f.dialog.setRmCodecs({"Cook", "ATRAC3", "RealAudio 10"});
    // format=2 selects the third codec given, "RealAudio 10". The list must be set before show so
    // the index has entries to land on.
    writeFile(f.file, "[Rm]\nformat=2\n");
    f.dialog.show();
    EXPECT_EQ(f.list("cmbRMCodecs")->currentText(), "RealAudio 10");
    f.list("cmbRMCodecs")->setCurrentIndex(1);
    f.ok();
    EXPECT_EQ(f.store.read(keys::kRmCodec), 1);
}

TEST(SettingsSave, ParallelConversionsAreStoredAndShown) {
    struct Case {
        std::string stored;  // the file's [Main] Jobs line; empty: none
        int shown;
    };
    const int processors = processorCount();
    // A missing line, 0, 99 and a non-number all show the processor count. Only values the spin
    // box accepts, such as 1 and 3, are shown as stored.
    const Case cases[] = {
        {"", processors},       {"Jobs=3", 3},           {"Jobs=1", 1},
        {"Jobs=0", processors}, {"Jobs=99", processors}, {"Jobs=x", processors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsDialogFixture f;
        f.showWithMainLine(c.stored);
        QSpinBox* jobs = f.upDown("se_jobs");
        EXPECT_EQ(jobs->value(), c.shown);
        EXPECT_EQ(jobs->minimum(), 1);
        EXPECT_EQ(jobs->maximum(), keys::kMaxJobs);
        // Each case then saves 2, read back from the file's text rather than from the store in
        // memory.
        jobs->setValue(2);
        f.ok();
        EXPECT_EQ(MemorySettingsStore(readFile(f.file)).read(keys::kJobs), 2);
    }
    // Default puts back one a processor.
    SettingsDialogFixture f;
    f.dialog.show();
    f.upDown("se_jobs")->setValue(5);
    f.defaults();
    EXPECT_EQ(f.upDown("se_jobs")->value(), processorCount());
}

TEST(SettingsSave, KeepGoingPastAFailureIsStoredAndShown) {
    const struct {
        std::string stored;  // the file's [Main] KeepGoing line; empty: none
        bool shown;
    } cases[] = {{"", true}, {"KeepGoing=1", true}, {"KeepGoing=0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsDialogFixture f;
        f.showWithMainLine(c.stored);
        QCheckBox* keepGoing = f.check("cb_keepgoing");
        EXPECT_EQ(keepGoing->isChecked(), c.shown);
        EXPECT_EQ(keepGoing->text(), "Keep going past a file that fails");
        keepGoing->click();
        f.ok();
        EXPECT_EQ(MemorySettingsStore(readFile(f.file)).read(keys::kKeepGoing), !c.shown);
    }
    // Default turns it back on.
    SettingsDialogFixture f;
    f.showWithMainLine("KeepGoing=0");
    f.defaults();
    EXPECT_TRUE(f.check("cb_keepgoing")->isChecked());
}

// The FLAC, Opus and M4A pages: numbers beyond their scale show and save as
// the nearest end, and Default gives the values a person would pick.
TEST(SettingsSave, TodaysFormatsTakeTheNearestValueAndHaveTheirDefaults) {
    SettingsDialogFixture f;
    // Every value here lies outside its control's range except the opus mode. Level -2 becomes 0,
    // bitrate 600 becomes 510, and 999 becomes 320, on screen and in the saved values.
    writeFile(f.file, "[flac]\nlevel=-2\n[opus]\nbitrate=600\nmode=1\n[aac]\nbitrate=999\n");
    f.dialog.show();
    EXPECT_EQ(f.upDown("ud_flac_level")->value(), 0);
    EXPECT_EQ(f.upDown("ud_opus_bitrate")->value(), 510);
    EXPECT_EQ(f.list("cb_opus_mode")->currentText(), "Constrained VBR");
    EXPECT_EQ(f.upDown("ud_aac_bitrate")->value(), 320);
    f.ok();
    EXPECT_EQ(f.store.read(keys::kFlacLevel), 0);
    EXPECT_EQ(f.store.read(keys::kOpusBitrate), 510);
    EXPECT_EQ(f.store.read(keys::kOpusMode), 1);
    EXPECT_EQ(f.store.read(keys::kAacBitrate), 320);

    f.dialog.show();
    // Default gives level 5, 128 and 192 kbit/s, and mode 0, shown as "VBR". They are read back
    // through a FileSettingsStore so the file itself is checked.
    f.defaults();
    EXPECT_EQ(f.upDown("ud_flac_level")->value(), 5);
    EXPECT_EQ(f.upDown("ud_opus_bitrate")->value(), 128);
    EXPECT_EQ(f.list("cb_opus_mode")->currentText(), "VBR");
    EXPECT_EQ(f.upDown("ud_aac_bitrate")->value(), 192);
    f.ok();
    const FileSettingsStore saved(f.file);
    EXPECT_EQ(saved.read(keys::kFlacLevel), 5);
    EXPECT_EQ(saved.read(keys::kOpusBitrate), 128);
    EXPECT_EQ(saved.read(keys::kOpusMode), 0);
    EXPECT_EQ(saved.read(keys::kAacBitrate), 192);
}
