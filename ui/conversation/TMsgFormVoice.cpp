// The voice parts of the conversation window: its own voice link, the ask-and-grant
// flow before speaking, and the level meters.
#include "TMsgForm.h"

#include "ConversationRegistry.h"
#include "Dialogs.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "VoiceLink.h"
#include "WireMessage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// The button's caption is its state: SpeakButtonClick and MicRequestGranted compare it against
// these strings, so changing the texts changes the logic.
const QString kSpeakOn = QStringLiteral("Speak On");
const QString kSpeakOff = QStringLiteral("Speak Off");
// The conversation window always speaks this codec.
const QString kConversationCodec = QStringLiteral("Speex15");

// A vertical 0..100 meter. StartVoice feeds it the pipeline's level signals straight into
// setValue.
QProgressBar *MakeLevelMeter(const QString &name, QWidget *parent)
{
    auto *meter = new QProgressBar(parent);
    meter->setObjectName(name);
    meter->setOrientation(Qt::Vertical);
    meter->setRange(0, 100);
    meter->setValue(0);
    meter->setTextVisible(false);
    meter->setFixedWidth(10);
    meter->setStyleSheet(QStringLiteral("QProgressBar { background: olive; border: 0; }"
                                        "QProgressBar::chunk { background: yellow; }"));
    return meter;
}

} // namespace

void TMsgForm::BuildVoiceControls(QBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    SoundStat = new QLabel(VPanel);
    SoundStat->setObjectName(QStringLiteral("SoundStat"));
    row->addWidget(SoundStat);
    SpeakButton = new QPushButton(kSpeakOn, VPanel);
    SpeakButton->setObjectName(QStringLiteral("SpeakButton"));
    connect(SpeakButton, &QPushButton::clicked, this, &TMsgForm::SpeakButtonClick);
    row->addWidget(SpeakButton, 1);
    // The microphone meter comes before the speakers meter in the row.
    MMLevel2 = MakeLevelMeter(QStringLiteral("MMLevel2"), VPanel);
    MMLevel2->setToolTip(QStringLiteral("Microphone"));
    row->addWidget(MMLevel2);
    MMLevel1 = MakeLevelMeter(QStringLiteral("MMLevel1"), VPanel);
    MMLevel1->setToolTip(QStringLiteral("Speakers"));
    row->addWidget(MMLevel1);
    column->addLayout(row);

    // speaksTimer repeats every millisecond. MicRequestGranted starts it and "Speak Off" stops it.
    // Each tick calls StartCapture.
    speaksTimer = new QTimer(this);
    speaksTimer->setObjectName(QStringLiteral("speaksTimer"));
    speaksTimer->setInterval(1);
    connect(speaksTimer, &QTimer::timeout, this, &TMsgForm::speaksTimerTimer);
}

void TMsgForm::StartVoice()
{
    // The signals are connected before UpdateSoundStat, so the icon shows the starting state and
    // then follows LinkChanged.
    m_voice = new VoiceLink(m_dm.Audio, m_dm.Preferences.Audio(), this);
    m_voice->Pipeline().SetOptions({m_dm.Preferences.NoiseSuppression(), m_dm.Preferences.AutomaticGain(),
                                   m_dm.Preferences.LowLatencyVoice()});
    connect(m_voice, &VoiceLink::LinkChanged, this, &TMsgForm::UpdateSoundStat);
    connect(&m_voice->Pipeline(), &VoicePipeline::InputLevel, MMLevel2, &QProgressBar::setValue);
    connect(&m_voice->Pipeline(), &VoicePipeline::OutputLevel, MMLevel1, &QProgressBar::setValue);
    UpdateSoundStat();
    // When voice is barred, no codec is loaded, but the link below is still opened.
    if (!m_dm.Restrictions.voiceBarred)
        m_voice->Pipeline().LoadCodec(kConversationCodec);
    // Without a session there is no voice port to reach.
    if (m_dm.VoicePort == 0 || !m_dm.MainClient)
        return;
    // The message is built by a function, so m_peerName is read whenever the link calls it, not
    // now.
    m_voice->Connect(*m_dm.MainClient, m_dm.VoicePort,
                     [this] { return BuildWireMessage(u"PrivateSound", {m_dm.OwnName, m_peerName}); });
}

void TMsgForm::UpdateSoundStat()
{
    // With no voice link yet, the icon shows off.
    const bool up = m_voice && m_voice->Active();
    SoundStat->setPixmap(m_res.Pixmap(up ? TResForm::Picture::SoundON : TResForm::Picture::SoundOFF, 16));
}

void TMsgForm::SpeakButtonClick()
{
    // Stopping ends the ticks and the capture and zeroes the microphone meter. No message is sent
    // to the peer.
    if (SpeakButton->text() == kSpeakOff) {
        speaksTimer->stop();
        m_voice->Pipeline().StopCapture();
        MMLevel2->setValue(0);
        SpeakButton->setText(kSpeakOn);
        return;
    }
    // Nothing changes until the peer grants the microphone.
    m_dm.SendRequest(u"makeRequestOnMic", {m_dm.OwnName, windowTitle()});
}

void TMsgForm::speaksTimerTimer()
{
    // A capture that cannot start yet is asked again on the next tick.
    m_voice->Pipeline().StartCapture();
}

void TMsgForm::MicRequestReceived(const QString &question, const QString &requester)
{
    // A reply goes to the requester only on yes; a no sends nothing.
    if (m_dialogs.AskYesNo(Dialogs::Kind::Information, question, this))
        m_dm.SendRequest(u"MicRequestSuccess", {requester, QStringLiteral("OK")});
}

void TMsgForm::MicRequestGranted()
{
    // A grant that arrives while already speaking is ignored, so the timer is not restarted.
    if (SpeakButton->text() != kSpeakOn)
        return;
    speaksTimer->start();
    SpeakButton->setText(kSpeakOff);
}
