#pragma once

#include "FileTransferState.h"
#include "MessageStyle.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class ColorDropDown;
class QBoxLayout;
class ConversationRegistry;
class Dialogs;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QTextEdit;
class QTimer;
class QToolButton;
class Shell;
class TDM;
class TResForm;
class JpegCodec;
class MediaLink;
class TSFileClient;
class TSFileServer;
class TranscriptView;
class TVideoCapture;
class VoiceLink;
class WebPane;

// The window of one private conversation: the transcript, the send box with its style
// controls, the status line, and the places of the voice, webcam and file-transfer
// controls. Its object name is its token ("msg" and a number), which the server echoes
// so that answers reach this very window. It is a top-level window of its own and frees
// itself when closed.
class TMsgForm : public QWidget
{
    Q_OBJECT

public:
    // The two notes that ShowSystemNote adds to the transcript.
    enum class Note
    {
        Offline,         // OfflineMsg
        ContactListOnly, // RNotPrivateMsg
    };

    // `ownPhoto`: the user's own profile picture as the main window shows it.
    TMsgForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, ConversationRegistry &registry,
             const QPixmap &ownPhoto, QWidget *parent = nullptr);
    ~TMsgForm() override;

    // The kind under which WindowPositions keeps where each peer's window was.
    static inline const QString PositionKind = QStringLiteral("conversation");

    // Window state set by the opener.
    QString Token() const { return objectName(); }
    QString PeerName() const { return m_peerName; }
    void SetPeerName(const QString &name);
    QString PeerId() const { return m_peerId; }
    void SetPeerId(const QString &id) { m_peerId = id; }
    bool PeerOnline() const { return m_peerOnline; }
    void SetPeerOnline(bool online);
    void ShowRestingIcon();

    const MessageStyle &Style() const { return m_style; }
    QString BannerKey(int n) const { return n == 0 ? m_bannerKeys[0] : m_bannerKeys[1]; }

    // Operations of the server messages and the other windows.
    void ResetConversationWindow();
    void AddConversationLine(const QString &name, const QString &html);
    void StartFlashing();
    void StopFlashing();
    // A message for this open window (the registry's part is the caller's).
    void ReceivePrivateMessage(const QString &sender, const QString &html);
    void ShowStatusText(const QString &text);
    void StartBuzz();
    // False when that note was shown already since a conversation window was last shown.
    bool ShowSystemNote(Note kind, const QString &peerName);
    void ShowPeerPhoto(const QString &fileName);
    void StartBannerTimer(int seconds, const QString &firstKey, const QString &secondKey);
    void RemoveLinesContaining(const QString &text);
    // Plays an event sound of Data/Sound and tells EventSoundPlayed.
    void PlaySound(const QString &fileName);

    // Handlers, public so that tests run them instead of waiting or clicking.
    void SendButClick();
    void SendTimerTimer();
    void FlashTimerTimer();
    void buzzTimerTimer();
    // The end of a buzz's shake: back home, and the second sound.
    void shakeTimerTimer();
    void timerTypingTimer();
    void BannerTimerTimer();
    void BButClick();
    void IButClick();
    void UButClick();
    void SizeBoxChange();
    void ColourChanged(const QColor &colour);
    void cmdBuzzClick();
    void SmileButClick();
    void SendMemoKeyUp();
    void AddBuddyClick();
    void AddBlockClick();
    void RemoveBlockClick();
    void SaveChatClick();
    void CopyClick();
    void ClearMyTextChatClick();
    void FormActivate();
    // Voice: asking the peer for the microphone, speaking, and answering the peer.
    void SpeakButtonClick();
    void speaksTimerTimer();
    void MicRequestReceived(const QString &question, const QString &requester);
    void MicRequestGranted();
    VoiceLink *Voice() const { return m_voice; }
    // Webcam (TMsgFormWebcam.cpp): the view of both sides' frames on the video link,
    // publishing the own camera, and the frames themselves.
    void buShowButtonClick();
    void PublishButtonClick();
    void CapTimerTimer();
    void VCaptureBitmapGrabbed(const QImage &picture);
    void DVClientRead(const QByteArray &blob);
    MediaLink *Video() const { return m_video; }
    bool Publishing() const;
    // File transfer: "&Send A File", an offer from the peer (`newWindow`: the window was
    // made for it), the peer's acceptance (RPrivFile OK) and refusal (NO).
    void SendAFileClick();
    void ReceiveFileOffer(const QString &sender, const QString &fileName, const QString &sizeText, bool newWindow);
    void StartFileUpload(const QString &address, const QString &port);
    void FileOfferRefused(const QString &peer);
    // Where arriving files are written (the user's received-files folder by default).
    void SetReceivedFilesFolder(const QString &folder);
    const FileTransferState &FileTransfer() const { return m_files; }

    // Controls, under their names.
    QMenuBar *MainMenu;
    TranscriptView *ChMemo;
    QTextEdit *SendMemo;
    QPushButton *SendBut;
    QToolButton *BBut;
    QToolButton *IBut;
    QToolButton *UBut;
    QPushButton *cmdBuzz;
    QToolButton *SmileBut;
    QComboBox *SizeBox;
    ColorDropDown *JvColorButton1;
    QLabel *StatusBar;
    QProgressBar *FileGauge;
    QPushButton *SpeakButton;
    QLabel *SoundStat;      // the voice link's state
    QProgressBar *MMLevel1; // what is played
    QProgressBar *MMLevel2; // what is captured
    QWidget *VPanel;
    QLabel *Cam1Image;
    QLabel *imProfileImage;
    QPushButton *buShowButton;
    QPushButton *PublishButton;
    TVideoCapture *VCapture; // the own camera's preview while publishing
    QLabel *VideoStat;       // the video link's state
    QWidget *BannerPanel;
    WebPane *wbFlash;
    QMenu *ChatMenu;
    QMenu *SendMenu;

    QTimer *FlashTimer;
    QTimer *SendTimer;
    QTimer *buzzTimer;
    QTimer *shakeTimer;
    QTimer *timerTyping;
    QTimer *BannerTimer;
    QTimer *speaksTimer;
    QTimer *CapTimer;

    TSFileClient *FileClient; // sends the file this window offered
    TSFileServer *FileServer; // receives the file this window accepted

    // A "&File" menu entry by its caption, or null.
    QAction *FileAction(const QString &caption) const;

Q_SIGNALS:
    void EventSoundPlayed(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *BuildStyleBar();
    QWidget *BuildMediaPanel();
    void BuildVoiceControls(QBoxLayout *column);
    // Opens the voice link when the session has a voice port.
    void StartVoice();
    void UpdateSoundStat();
    void BuildWebcamControls(QBoxLayout *column);
    void VideoLinkChanged(bool active);
    // The view's two states: "Show" (link down) and "Stop" (link up).
    void ShowView();
    void StopView();
    void EndWebcam();
    void BuildFileTransfer();
    // A SAVEFILE or CANCELFILE link; false for any other link.
    bool FileLinkClicked(const QString &link);
    void SaveFileLinkClicked(const QString &sender, const QString &fileName);
    void CancelFileLinkClicked(const QString &sender);
    void FileServerGetPacket(qint64 received, qint64 size);
    void FileServerGetFile(const QString &path, const QString &fileName);
    void FileServerTCPError();
    void FileClientSend();
    void FileClientTCPError();
    void CloseFileSockets();
    void ResetFileGauge(bool visible);
    void FlashUnlessActive();
    void BuildMenus();
    void ApplySendFont();
    // The font settings' chat font name for the send box and the transcript.
    void ApplyChatFontName();
    void FirstShow();
    void SendMessage(bool enterBreak);
    void SendPeerRequest(QStringView command);
    // The question with the peer's name; on yes, `command`[own name, peer].
    void AskAndSendBlockRequest(const QString &question, QStringView command);
    bool HandleKey(QObject *watched, QKeyEvent *key);
    void LinkClicked(const QUrl &url);
    // The style bar and the next message's style: that size, bold or not, neither
    // italic nor underlined (the size box tells no one).
    void ResetStyle(int size, bool bold);

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    Shell &m_shell;
    ConversationRegistry &m_registry;

    QString m_peerName;
    QString m_peerId;
    bool m_peerOnline = true;
    bool m_firstShowPending = true;
    bool m_flashPhase = false;
    MessageStyle m_style;
    QPoint m_shakeHome; // where a buzz's shake returns to
    QString m_bannerKeys[2];
    QString m_pendingPhoto;
    VoiceLink *m_voice = nullptr;
    MediaLink *m_video = nullptr;
    std::unique_ptr<JpegCodec> m_jpeg;
    FileTransferState m_files;
};
