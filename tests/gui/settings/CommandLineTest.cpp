#include <QPlainTextEdit>

#include "../../core/convert/ConvertFixture.h"
#include "SettingsDialogFixture.h"

using namespace varnel;
using namespace varnel::test;

// The main window's wiring: the session encodes with the memo's text as it
// stands, saved or not, and the settings file never holds it.
TEST(SettingsCommandLine, TheMemoReachesTheMp3EncoderOfTheSession) {
    ConvertFixture session;
    RecordingDialogs dialogs;
    gui::Tfm_set dialog(session.session->settings(), session.converter().fades(), dialogs);
    QObject::connect(&dialog, &gui::Tfm_set::commandLineChanged, [&](const QString& text) {
        session.session->setMp3CommandLine(text.toStdString());
    });
    const auto source = session.dir / "tone.wav";
    writeToneWav(source, 44100, 2, 1.0);
    session.jobs().addFiles({source.string()});

    dialog.show();
    dialog.findChild<QPlainTextEdit*>("txtCommLine")->setPlainText("-b 64");
    dialog.findChild<QAbstractButton*>("Cancel")->click();
    session.convertTo(0);
    EXPECT_EQ(probe(session.out("tone.mp3"))["bit_rate"], "64000");
}
