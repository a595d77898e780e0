#pragma once

#include <vector>

#include "settings/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace varnel::gui {

class RadioGroup;

// Fade-in and fade-out: held in memory, not in the file.
class GeneralPage : public SettingsPage {
    Q_OBJECT
public:
    explicit GeneralPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

    // The output name pattern, for a preview that follows the typing.
    QLineEdit* namePatternEdit() const { return namePattern_; }

private:
    // Tells at once where a pattern being typed goes wrong.
    void checkNamePattern();

    QCheckBox* fadeIn_;
    QComboBox* fadeInTime_;
    QCheckBox* fadeOut_;
    QComboBox* fadeOutTime_;
    QSpinBox* jobs_;
    QCheckBox* coverFiles_;
    QCheckBox* keepGoing_;
    QCheckBox* rememberList_;
    QLineEdit* namePattern_;
    QComboBox* existing_;
    QLabel* namePatternError_;
};

class Mp3GeneralPage : public SettingsPage {
    Q_OBJECT
public:
    explicit Mp3GeneralPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

private:
    QComboBox* frequency_;
    QComboBox* channel_;
    QComboBox* bitrate_;
    QSpinBox* quality_;
};

class Mp3VbrPage : public SettingsPage {
    Q_OBJECT
public:
    explicit Mp3VbrPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

protected:
    void updateEnabled() override;

private:
    QComboBox* method_;
    QComboBox* bitrate_;
    QSpinBox* quality_;
    QCheckBox* header_;
    QCheckBox* enforceMin_;
};

class Mp3FilterPage : public SettingsPage {
    Q_OBJECT
public:
    explicit Mp3FilterPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

protected:
    void updateEnabled() override;

private:
    QCheckBox* highOn_;
    QSpinBox* highFrequency_;
    QSpinBox* highWidth_;
    QLabel* highWidthCaption_;
    QCheckBox* lowOn_;
    QSpinBox* lowFrequency_;
    QSpinBox* lowWidth_;
    QLabel* lowWidthCaption_;
};

class Mp3ExpertPage : public SettingsPage {
    Q_OBJECT
public:
    explicit Mp3ExpertPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

private:
    QCheckBox* crc_;
    QCheckBox* comply_;
    QCheckBox* allow_;
    QCheckBox* shortBlocks_;
    QCheckBox* reservoir_;
    QComboBox* ath_;
    QComboBox* deEmphasis_;
};

// A preset and an alt-preset exclude each other: while one is on, the other
// cannot be switched on.
class Mp3PresetsPage : public SettingsPage {
    Q_OBJECT
public:
    explicit Mp3PresetsPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

protected:
    void updateEnabled() override;

private:
    QCheckBox* presetOn_;
    RadioGroup* preset_;
    QCheckBox* altOn_;
    RadioGroup* altPreset_;
};

// Extra encoder options typed by the user. Not a key of the file: the text is
// read as it stands when a file is encoded, and it survives Cancel and reopening.
class CommandLinePage : public SettingsPage {
    Q_OBJECT
public:
    explicit CommandLinePage(QWidget* parent = nullptr);
    void load(const SettingsStore&, const FadeSettings&) override {}
    void save(SettingsBatch&, FadeSettings&) const override {}

    QPlainTextEdit* memo() const { return memo_; }

private:
    QPlainTextEdit* memo_;
};

class WavPage : public SettingsPage {
    Q_OBJECT
public:
    explicit WavPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

protected:
    void updateEnabled() override;

private:
    RadioGroup* mode_;
    QComboBox* frequency_;
    QComboBox* channel_;
    QComboBox* bits_;
};

class WmaRmPage : public SettingsPage {
    Q_OBJECT
public:
    explicit WmaRmPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

    void setRmCodecs(const QStringList& names);

private:
    QComboBox* profile_;
    QComboBox* rmCodecs_;
    // The user typed in the profile field: no listed profile is chosen.
    bool profileEdited_ = false;
};

// VBR and quality mode exclude each other like the MP3 presets.
class OggPage : public SettingsPage {
    Q_OBJECT
public:
    explicit OggPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

protected:
    void updateEnabled() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* frequency_;
    QComboBox* channel_;
    QComboBox* bitrate_;
    QCheckBox* vbr_;
    QCheckBox* qualityOn_;
    QComboBox* minBitrate_;
    QComboBox* maxBitrate_;
    QSpinBox* quality_;
};

// FLAC: lossless, so only how hard the encoder works.
class FlacPage : public SettingsPage {
    Q_OBJECT
public:
    explicit FlacPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

private:
    QSpinBox* level_;
};

class OpusPage : public SettingsPage {
    Q_OBJECT
public:
    explicit OpusPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

private:
    QSpinBox* bitrate_;
    QComboBox* mode_;
};

class AacPage : public SettingsPage {
    Q_OBJECT
public:
    explicit AacPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

private:
    QSpinBox* bitrate_;
};

// ReplayGain tags and normalisation: what a run measures, and the gain it
// gives. Controls that only matter while normalising are disabled without it.
class LoudnessPage : public SettingsPage {
    Q_OBJECT
public:
    explicit LoudnessPage(QWidget* parent = nullptr);
    void load(const SettingsStore& settings, const FadeSettings& fades) override;
    void save(SettingsBatch& batch, FadeSettings& fades) const override;

protected:
    void updateEnabled() override;

private:
    void showTarget(int lufs);

    QComboBox* tags_;
    QComboBox* peak_;
    QLabel* peakCaption_;
    QCheckBox* normalise_;
    QComboBox* target_;
    QComboBox* album_;
    QDoubleSpinBox* ceiling_;
    std::vector<QLabel*> normaliseCaptions_;
};

}  // namespace varnel::gui
