/*
 * Drives the settings dialog through the fixture as a user would and checks what it shows and what
 * Ok, Cancel and showing again leave in the settings file. A parameterized suite clicks or selects
 * controls, or reloads a file, and reads whether the dependent controls are enabled; the loading
 * case shows that loading reaches the same states as clicking. Other tests cover the defaults on a
 * first start, stored values beyond their ranges, the loudness page, moving between pages from the
 * tree or by number, the command-line memo held only in memory, and where the dialog opens.
 */
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <map>

#include "SettingsDialogFixture.h"

using namespace varnel;
using namespace varnel::test;

// No settings file exists, so every control shows the value the dialog falls back to.
TEST(SettingsDialog, FirstStartShowsTheReadDefaults) {
    SettingsDialogFixture f;
    f.dialog.show();

    EXPECT_EQ(f.dialog.windowTitle(), "Settings");
    EXPECT_EQ(f.dialog.currentNode(), 0);
    EXPECT_EQ(f.heading(), "Set General");
    EXPECT_EQ(f.page(), "gb_cdgeneral");
    EXPECT_FALSE(f.check("cb_fadein")->isChecked());
    EXPECT_FALSE(f.check("cb_fadeout")->isChecked());
    // Keyed by pointer, so iteration follows pointer order; each entry is checked on its own, so
    // the order does not matter.
    const std::map<const char*, QString> texts = {
        {"cb_fadeintime", "17s"},
        {"cb_fadeouttime", "17s"},
        {"cb_mp3_bitrate", "128 Kbps"},
        {"cb_mp3_channel", "Stereo"},
        {"cb_mp3_frequency", "44100 Hz"},
        {"cb_mp3vbrcm", "None"},
        {"cb_wma", "WMA9 44KHz, 128Kbps, Stereo, CBR"},
        {"cb_wav_frequency", "44100 Hz"},
        {"cb_ogg_bitrate", "128 Kbps"},
    };
    for (const auto& [name, text] : texts) {
        EXPECT_EQ(f.list(name)->currentText(), text) << name;
    }
    EXPECT_EQ(f.upDown("ud_mp3_quality")->value(), 5);
    EXPECT_EQ(f.get<QLineEdit>("edt_mp3_quality")->text(), "5");
    // The quality field only shows the number; the arrows change it.
    EXPECT_TRUE(f.get<QLineEdit>("edt_mp3_quality")->isReadOnly());
    // Stepping the spin box from 5 must carry 6 into the read-only field.
    f.upDown("ud_mp3_quality")->stepUp();
    EXPECT_EQ(f.get<QLineEdit>("edt_mp3_quality")->text(), "6");
    EXPECT_EQ(f.radios("rb_cdmode")->index(), 0);
    EXPECT_EQ(f.get<QLineEdit>("edt_ogg_quality")->text(), "300");
    EXPECT_FALSE(f.check("ck_oggvbr")->isChecked());
    EXPECT_FALSE(f.check("ck_oggquality")->isChecked());
    // All of these depend on a choice that is off at first: the VBR method None, the first CD
    // mode, and neither OGG box ticked, as the enabled-state cases below show.
    for (const char* off : {"cb_mp3_vbr", "edt_mp3_vbr", "ud_mp3_vbr", "ck_mp3_VBR", "ck_mp3_semb",
                            "cb_wav_frequency", "cb_wav_bit", "cb_wav_channel", "cb_ogg_minbit",
                            "cb_ogg_maxbit", "edt_ogg_quality", "ud_ogg_quality"}) {
        EXPECT_FALSE(f.get(off)->isEnabled()) << off;
    }
    // Looking writes nothing.
    EXPECT_FALSE(std::filesystem::exists(f.file));
}

namespace {

// The name becomes the suffix of the test's name; `enabled` lists the expected state of each
// control the case checks.
struct EnabledCase {
    const char* name;
    std::function<void(SettingsDialogFixture&)> act;
    std::map<QString, bool> enabled;  // object name, or "label:" and a caption
};

// Lets gtest print a failing case by its name instead of by the bytes of the struct.
void PrintTo(const EnabledCase& c, std::ostream* out) {
    *out << c.name;
}

// For example kPeak, "label:Peak: ", drops its six-letter prefix and looks up the caption "Peak:
// ", trailing space kept.
bool isEnabled(SettingsDialogFixture& f, const QString& name) {
    if (name.startsWith("label:")) {
        return f.label(name.mid(6))->isEnabled();
    }
    return f.get(name.toUtf8().constData())->isEnabled();
}

// Captions must match the dialog's labels character for character, since label() compares whole
// texts.
const QString kHighWidth = "label:Width of Highpass filter (in Hz):";
const QString kLowWidth = "label:Width of Lowpass filter (in Hz):";
const QString kPeak = "label:Peak: ";
const QString kCeiling = "label:Peak ceiling: ";

}  // namespace

class SettingsEnabledStates : public ::testing::TestWithParam<EnabledCase> {};

// Each case acts as the user would and reads every control the rule governs.
TEST_P(SettingsEnabledStates, FollowTheControlsTheyDependOn) {
    // The dialog is shown before the action, so the action works on the loaded controls, and the
    // loading case can hide and show it again.
    SettingsDialogFixture f;
    f.dialog.show();
    GetParam().act(f);
    for (const auto& [name, on] : GetParam().enabled) {
        EXPECT_EQ(isEnabled(f, name), on) << name.toStdString();
    }
}

// The last argument names each instance after the case, so case names must stay unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsEnabledStates,
    ::testing::Values(
        EnabledCase{"VbrMethodChosen",
                    [](SettingsDialogFixture& f) { f.list("cb_mp3vbrcm")->setCurrentIndex(4); },
                    {{"cb_mp3_vbr", true},
                     {"edt_mp3_vbr", true},
                     {"ud_mp3_vbr", true},
                     {"ck_mp3_VBR", true},
                     {"ck_mp3_semb", true}}},
        EnabledCase{"VbrMethodBackToNone",
                    [](SettingsDialogFixture& f) {
                        // Choosing a method and going back to None checks that the controls are
                        // disabled again, not only at start.
                        f.list("cb_mp3vbrcm")->setCurrentIndex(2);
                        f.list("cb_mp3vbrcm")->setCurrentIndex(0);
                    },
                    {{"cb_mp3_vbr", false}, {"ud_mp3_vbr", false}, {"ck_mp3_semb", false}}},
        EnabledCase{"HighpassOn",
                    [](SettingsDialogFixture& f) { f.check("chHFilt")->click(); },
                    {{"udHFiltF", true},
                     {"udHFiltW", true},
                     {kHighWidth, true},
                     {"udLFiltF", false},
                     {"udLFiltW", false},
                     {kLowWidth, false}}},
        EnabledCase{
            "LowpassOnAndOffAgain",
            [](SettingsDialogFixture& f) {
                // Lowpass on, highpass on, lowpass off: the lowpass controls go back off while the
                // highpass ones stay on.
                f.check("chLFilt")->click();
                f.check("chHFilt")->click();
                f.check("chLFilt")->click();
            },
            {{"udLFiltF", false}, {"udLFiltW", false}, {kLowWidth, false}, {"udHFiltF", true}}},
        EnabledCase{
            "PresetOn",
            [](SettingsDialogFixture& f) { f.check("ck_preset")->click(); },
            {{"rg_prest", true}, {"ck_alt", false}, {"rg_alt", false}, {"ck_preset", true}}},
        EnabledCase{"PresetOffAgain",
                    [](SettingsDialogFixture& f) {
                        // Toggling the preset twice frees the alternative box again, but its radio
                        // group stays off because that box is not ticked.
                        f.check("ck_preset")->click();
                        f.check("ck_preset")->click();
                    },
                    {{"rg_prest", false}, {"ck_alt", true}, {"rg_alt", false}}},
        EnabledCase{"AltPresetOn",
                    [](SettingsDialogFixture& f) { f.check("ck_alt")->click(); },
                    {{"rg_alt", true}, {"ck_preset", false}, {"rg_prest", false}}},
        EnabledCase{"CustomWav",
                    [](SettingsDialogFixture& f) {
                        // The third button of the group, by the order findChildren returns them,
                        // is the custom WAV mode.
                        f.radios("rb_cdmode")->findChildren<QAbstractButton*>()[2]->click();
                    },
                    {{"cb_wav_frequency", true}, {"cb_wav_bit", true}, {"cb_wav_channel", true}}},
        EnabledCase{
            "BestWav",
            [](SettingsDialogFixture& f) {
                // Custom first enables the WAV lists, then the second button disables them again.
                f.radios("rb_cdmode")->findChildren<QAbstractButton*>()[2]->click();
                f.radios("rb_cdmode")->findChildren<QAbstractButton*>()[1]->click();
            },
            {{"cb_wav_frequency", false}, {"cb_wav_bit", false}, {"cb_wav_channel", false}}},
        EnabledCase{"OggVbr",
                    [](SettingsDialogFixture& f) { f.check("ck_oggvbr")->click(); },
                    {{"ck_oggquality", false},
                     {"cb_ogg_minbit", true},
                     {"cb_ogg_maxbit", true},
                     {"edt_ogg_quality", false},
                     {"cb_ogg_bitrate", true}}},
        EnabledCase{"OggQuality",
                    [](SettingsDialogFixture& f) { f.check("ck_oggquality")->click(); },
                    {{"ck_oggvbr", false},
                     {"ud_ogg_quality", true},
                     {"edt_ogg_quality", true},
                     {"cb_ogg_minbit", false},
                     {"cb_ogg_bitrate", true}}},
        EnabledCase{"LoudnessAtFirst",
                    [](SettingsDialogFixture&) {},
                    {{"cb_loudness_tags", true},
                     {"cb_loudness_peak", false},
                     {kPeak, false},
                     {"ck_normalise", true},
                     {"cb_normalise_target", false},
                     {"cb_normalise_album", false},
                     {"ud_loudness_ceiling", false},
                     {kCeiling, false}}},
        EnabledCase{
            "TrackTagsOn",
            [](SettingsDialogFixture& f) { f.list("cb_loudness_tags")->setCurrentIndex(1); },
            {{"cb_loudness_peak", true}, {kPeak, true}, {"cb_normalise_target", false}}},
        EnabledCase{"NormaliseOn",
                    [](SettingsDialogFixture& f) { f.check("ck_normalise")->click(); },
                    {{"cb_loudness_peak", true},
                     {"cb_normalise_target", true},
                     {"cb_normalise_album", true},
                     {"ud_loudness_ceiling", true},
                     {kCeiling, true}}},
        EnabledCase{"TagsAndNormaliseOffAgain",
                    [](SettingsDialogFixture& f) {
                        // Tags alone and normalising alone each enable the peak list (see the two
                        // cases above), so it goes back off only once both are off.
                        f.list("cb_loudness_tags")->setCurrentIndex(2);
                        f.check("ck_normalise")->click();
                        f.list("cb_loudness_tags")->setCurrentIndex(0);
                        f.check("ck_normalise")->click();
                    },
                    {{"cb_loudness_peak", false},
                     {kPeak, false},
                     {"cb_normalise_album", false},
                     {"ud_loudness_ceiling", false}}},
        // Loading sets the same states as the user's clicks.
        EnabledCase{"LoadedFromTheFile",
                    [](SettingsDialogFixture& f) {
                        // Hidden first: showing a dialog that is already visible brings it forward
                        // without reloading, so the file written next would not be read.
                        f.dialog.hide();
                        writeFile(f.file,
                                  "[MP3VBR]\nCoding Method=3\n[MP3Filt]\nchLFilt=1\n"
                                  "[MP3Prest]\nalt=1\n[wav]\nmode=2\n[ogg]\noggquality=1\n"
                                  "[Loudness]\nNormalise=1\n");
                        f.dialog.show();
                    },
                    {{"cb_mp3_vbr", true},
                     {"udLFiltF", true},
                     {kLowWidth, true},
                     {"udHFiltF", false},
                     {"rg_alt", true},
                     {"ck_preset", false},
                     {"rg_prest", false},
                     {"cb_wav_bit", true},
                     {"ud_ogg_quality", true},
                     {"ck_oggvbr", false},
                     {"cb_ogg_maxbit", false},
                     {"cb_loudness_peak", true},
                     {"ud_loudness_ceiling", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each value below is out of range; the checks read what the dialog shows, then what Ok writes
// back.
TEST(SettingsDialog, StoredValuesOutsideTheirRanges) {
    SettingsDialogFixture f;
    writeFile(f.file,
              "[mp3]\nbitrate=99\nquality=15\n[MP3VBR]\nvbr quality=-3\n"
              "[MP3Filt]\nudHFiltF=90000\nudLFiltW=-7\n[MP3Prest]\nrg_prest=20\nrg_alt=-1\n"
              "[ogg]\nquality=4000\n[wma]\nformat=47\n");
    f.dialog.show();
    // A list without the stored index shows no selection; radio groups take
    // the last item or none; numbers show the nearest end of their range.
    EXPECT_EQ(f.list("cb_mp3_bitrate")->currentIndex(), -1);
    EXPECT_EQ(f.list("cb_wma")->currentIndex(), -1);
    // quality=15 shows as 9 and vbr quality=-3 as 0, the ends of their ranges; in the same way
    // 90000 Hz shows as 48000 and -7 as 0.
    EXPECT_EQ(f.upDown("ud_mp3_quality")->value(), 9);
    EXPECT_EQ(f.upDown("ud_mp3_vbr")->value(), 0);
    EXPECT_EQ(f.upDown("udHFiltF")->value(), 48000);
    EXPECT_EQ(f.upDown("udLFiltW")->value(), 0);
    // rg_prest=20 takes the last item, index 10, while rg_alt=-1 selects nothing.
    EXPECT_EQ(f.radios("rg_prest")->index(), 10);
    EXPECT_EQ(f.radios("rg_alt")->index(), -1);
    EXPECT_EQ(f.upDown("ud_ogg_quality")->value(), 1000);

    // Ok stores what is shown: an empty selection as -1, a clamped number as its clamped value.
    f.ok();
    EXPECT_EQ(f.store.read(keys::kMp3Bitrate), -1);
    EXPECT_EQ(f.store.read(keys::kWmaProfile), -1);
    EXPECT_EQ(f.store.read(keys::kAltPreset), -1);
    EXPECT_EQ(f.store.read(keys::kPreset), 10);
    EXPECT_EQ(f.store.read(keys::kMp3Quality), 9);
    EXPECT_EQ(f.store.read(keys::kOggQuality), 1000);
}

// What the loudness page shows of a stored choice, and what Ok stores of it:
// a target none of the four listed shows as itself, numbers beyond their
// scale as its nearest end.
TEST(SettingsDialog, TheLoudnessPageShowsAndStoresTheStoredChoice) {
    // `stored` is what follows [Loudness] in the file; the saved ceiling is in tenths of a dB, so
    // -10 is shown as "-1.0 dB".
    struct Case {
        const char* stored;
        QString tags;
        QString peak;
        bool normalise;
        QString target;
        QString album;
        QString ceiling;
        int savedTarget;
        int savedCeiling;
    };
    // The empty case gives the defaults: -18 LUFS and a ceiling of -10, shown "-1.0 dB".
    const Case cases[] = {
        {"", "Off", "True peak, slower", false, "-18 LUFS (ReplayGain)", "Each track on its own",
         "-1.0 dB", -18, -10},
        {"Tags=2\nPeak=1\nNormalise=1\nTarget=-23\nAlbum=1\nCeiling=-3\n", "Track and album",
         "Sample peak, faster", true, "-23 LUFS (broadcast)", "Each album as one", "-0.3 dB", -23,
         -3},
        {"Tags=1\nTarget=-20\nCeiling=-90\n", "Track", "True peak, slower", false, "-20 LUFS",
         "Each track on its own", "-9.0 dB", -20, -90},
        {"Tags=9\nPeak=4\nTarget=-99\nCeiling=12\n", "Off", "True peak, slower", false, "-40 LUFS",
         "Each track on its own", "0.0 dB", -40, 0},
    };
    // Each case gets a fresh fixture and so its own file and dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SettingsDialogFixture f;
        writeFile(f.file, std::string("[Loudness]\n") + c.stored);
        f.dialog.show();
        // Node 14 is the loudness page, as the heading list in the tree test shows.
        f.dialog.ShowSettingsPage(14);
        EXPECT_EQ(f.list("cb_loudness_tags")->currentText(), c.tags);
        EXPECT_EQ(f.list("cb_loudness_peak")->currentText(), c.peak);
        EXPECT_EQ(f.check("ck_normalise")->isChecked(), c.normalise);
        EXPECT_EQ(f.list("cb_normalise_target")->currentText(), c.target);
        EXPECT_EQ(f.list("cb_normalise_album")->currentText(), c.album);
        EXPECT_EQ(f.get<QDoubleSpinBox>("ud_loudness_ceiling")->text(), c.ceiling);
        f.ok();
        EXPECT_EQ(f.store.read(keys::kNormaliseTarget), c.savedTarget);
        EXPECT_EQ(f.store.read(keys::kLoudnessCeiling), c.savedCeiling);
    }
}

TEST(SettingsDialog, TheLoudnessPageStoresTheUsersChoice) {
    SettingsDialogFixture f;
    writeFile(f.file, "[Loudness]\nTarget=-20\n");
    f.dialog.show();
    f.dialog.ShowSettingsPage(14);
    QComboBox* target = f.list("cb_normalise_target");
    // Four targets to choose from, and the one the file holds.
    EXPECT_EQ(target->count(), 5);
    f.list("cb_loudness_tags")->setCurrentIndex(2);
    f.list("cb_loudness_peak")->setCurrentIndex(1);
    f.check("ck_normalise")->click();
    // The first listed target is -14, which Ok stores below.
    target->setCurrentIndex(0);
    f.list("cb_normalise_album")->setCurrentIndex(1);
    auto* ceiling = f.get<QDoubleSpinBox>("ud_loudness_ceiling");
    // From -1.0 dB, five steps down give -1.5 dB, stored as -15, so one step is 0.1 dB.
    ceiling->setValue(-1.0);
    ceiling->stepBy(-5);
    f.ok();
    EXPECT_EQ(f.store.read(keys::kLoudnessTags), 2);
    EXPECT_EQ(f.store.read(keys::kLoudnessPeak), 1);
    EXPECT_TRUE(f.store.read(keys::kNormalise));
    EXPECT_EQ(f.store.read(keys::kNormaliseTarget), -14);
    EXPECT_TRUE(f.store.read(keys::kNormaliseAlbum));
    EXPECT_EQ(f.store.read(keys::kLoudnessCeiling), -15);
    // Reopened on a listed target, the one that was not listed is gone.
    f.dialog.show();
    EXPECT_EQ(target->count(), 4);
    EXPECT_EQ(target->currentText(), "-14 LUFS (streaming)");
}

// Both the MP3 node and its first child lead to the MP3 general page; pages are also reached by
// number.
TEST(SettingsDialog, TheMp3NodeAndItsGeneralChildShowTheSamePage) {
    SettingsDialogFixture f;
    f.dialog.show();
    auto* tree = f.get<QTreeWidget>("TreeView1");
    QTreeWidgetItem* mp3 = tree->topLevelItem(1);
    ASSERT_EQ(mp3->text(0), "MP3");
    for (QTreeWidgetItem* node : {mp3, mp3->child(0)}) {
        // Going back to General before each click makes the click change the current item, so the
        // page has to follow it.
        tree->setCurrentItem(tree->topLevelItem(0));
        // A real click, so the page follows the mouse as well as the keys.
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(f.heading(), "Set MP3 General");
        EXPECT_EQ(f.page(), "gb_mp3general");
    }
    // Node numbers in the order ShowSettingsPage takes them; 1 and 2 are the MP3 node and its
    // child tried above.
    const std::vector<std::pair<int, QString>> nodes = {
        {3, "Set MP3 VBR"},       {4, "Set MP3 Filter"},        {5, "Set MP3 Expert"},
        {6, "Set MP3 Presets"},   {7, "Set MP3 Command Line"},  {8, "Set WAV Format"},
        {9, "Set WMA/RM Format"}, {10, "Set OGG Format"},       {11, "Set FLAC Format"},
        {12, "Set Opus Format"},  {13, "Set M4A (AAC) Format"}, {14, "Set Loudness"},
        {0, "Set General"}};
    for (const auto& [node, heading] : nodes) {
        f.dialog.ShowSettingsPage(node);
        EXPECT_EQ(f.heading(), heading) << node;
    }
    // A number past the last node shows the General page.
    f.dialog.ShowSettingsPage(15);
    EXPECT_EQ(f.heading(), "Set General");
}

TEST(SettingsDialog, ReopensOnThePageLastViewedAndShowingAgainKeepsEdits) {
    SettingsDialogFixture f;
    f.dialog.show();
    auto* tree = f.get<QTreeWidget>("TreeView1");
    // The third top-level node is WAV, so the dialog reopens on the WAV page.
    tree->setCurrentItem(tree->topLevelItem(2));  // WAV
    f.list("cb_mp3_bitrate")->setCurrentIndex(0);
    // Still visible, so the changed bitrate must survive.
    f.dialog.showSettings();  // already visible: brought forward, not reloaded
    EXPECT_EQ(f.list("cb_mp3_bitrate")->currentIndex(), 0);
    f.cancel();
    EXPECT_FALSE(f.dialog.isVisible());

    f.dialog.showSettings();
    EXPECT_EQ(f.heading(), "Set WAV Format");
    EXPECT_EQ(f.page(), "gb_wav");
    // Cancel dropped the change: the dialog reloads the stored index 9, the 128 Kbps shown on a
    // first start.
    EXPECT_EQ(f.list("cb_mp3_bitrate")->currentIndex(), 9);  // the edit was cancelled
}

// The memo text is reported on every change and kept by the dialog, but never written to the
// settings file.
TEST(SettingsDialog, TheCommandLineIsKeptInMemoryAndReported) {
    SettingsDialogFixture f;
    QString reported;
    QObject::connect(&f.dialog, &gui::Tfm_set::commandLineChanged,
                     [&](const QString& text) { reported = text; });
    f.dialog.show();
    auto* memo = f.get<QPlainTextEdit>("txtCommLine");
    // Setting the text emits the signal with the whole text, line break included.
    memo->setPlainText("--lowpass 12\n-q 2");
    EXPECT_EQ(reported, "--lowpass 12\n-q 2");
    f.cancel();
    f.dialog.show();
    // Cancel did not drop the memo, unlike the other edits.
    EXPECT_EQ(f.dialog.commandLine(), "--lowpass 12\n-q 2");
    f.ok();
    // Ok writes the settings file, yet the memo's text is not in it.
    EXPECT_EQ(readFile(f.file).find("lowpass"), std::string::npos);
}

// The dialog opens centred on the main window, without blocking it.
TEST(SettingsDialog, OpensCentredOnTheMainWindow) {
    TempDir dir;
    FileSettingsStore store{dir / "Varnel.ini"};
    FadeSettings fades;
    RecordingDialogs dialogs;
    QWidget mainWindow;
    // Any position and size will do; the dialog is compared with it below.
    mainWindow.setGeometry(255, 175, 522, 419);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    // The main window is the dialog's parent, which gives it the window to centre on.
    gui::Tfm_set dialog(store, fades, dialogs, &mainWindow);
    dialog.showSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.isModal());
    const QPoint offset = dialog.frameGeometry().center() - mainWindow.frameGeometry().center();
    // A sum of two pixels on both axes allows for rounding when halving odd sizes.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
}
