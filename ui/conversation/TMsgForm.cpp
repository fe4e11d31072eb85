/*
 * Implements the private conversation window. The constructor builds the transcript, the styled
 * send box, the media panel, the banner and the menus, creates six timers and routes every
 * focusable control's keys through one event filter. Typed text leaves through SendMessage, which
 * applies the MessageRules steps, sends a PrivMsg request through the data module and echoes the
 * HTML into the transcript. Arrivals come in through ReceivePrivateMessage, which flashes the icon
 * while the window is not in front. Buzz, photo and banner requests run off their own timers.
 * Closing saves the position, drops the window's registry rows and stops its timers and media.
 */
#include "TMsgForm.h"

#include "JpegCodec.h"
#include "TVideoCapture.h"

#include "ColorDropDown.h"
#include "ConversationRegistry.h"
#include "Dialogs.h"
#include "FileHelpers.h"
#include "FtpClient.h"
#include "MessageRules.h"
#include "ProgramFolder.h"
#include "Shell.h"
#include "TComClient.h"
#include "TDM.h"
#include "TFrmSmilesPopup.h"
#include "TResForm.h"
#include "TextHelpers.h"
#include "TranscriptView.h"
#include "VoiceLink.h"
#include "WebPane.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

// The speaker name under which system notes appear in the transcript.
const QString SystemName = QStringLiteral("Parlomex");

// The timer is created stopped and repeating; each caller decides when it starts.
QTimer *MakeTimer(QObject *owner, const QString &name, int interval)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(interval);
    return timer;
}

} // namespace

TMsgForm::TMsgForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, ConversationRegistry &registry,
                   const QPixmap &ownPhoto, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dm(dm), m_res(res), m_dialogs(dialogs), m_shell(shell),
      m_registry(registry)
{
    // Closing frees the window, so closeEvent must drop the registry rows that point to it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 420);

    // Intervals are in milliseconds. SendTimer's 200 lets Enter's line break reach the send box
    // before the text is read. BannerTimer stays at 0 until StartBannerTimer gives it a length.
    FlashTimer = MakeTimer(this, QStringLiteral("FlashTimer"), 300);
    SendTimer = MakeTimer(this, QStringLiteral("SendTimer"), 200);
    buzzTimer = MakeTimer(this, QStringLiteral("buzzTimer"), 300);
    shakeTimer = MakeTimer(this, QStringLiteral("shakeTimer"), 80);
    timerTyping = MakeTimer(this, QStringLiteral("timerTyping"), 4000);
    BannerTimer = MakeTimer(this, QStringLiteral("BannerTimer"), 0);
    connect(FlashTimer, &QTimer::timeout, this, &TMsgForm::FlashTimerTimer);
    connect(SendTimer, &QTimer::timeout, this, &TMsgForm::SendTimerTimer);
    connect(buzzTimer, &QTimer::timeout, this, &TMsgForm::buzzTimerTimer);
    connect(shakeTimer, &QTimer::timeout, this, &TMsgForm::shakeTimerTimer);
    connect(timerTyping, &QTimer::timeout, this, &TMsgForm::timerTypingTimer);
    connect(BannerTimer, &QTimer::timeout, this, &TMsgForm::BannerTimerTimer);
    // timerTyping is never stopped by its handler, so the status line is cleared every 4 seconds,
    // whenever its text was set.
    timerTyping->start();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(MainMenu);

    auto *middle = new QHBoxLayout;
    auto *chatColumn = new QVBoxLayout;
    ChMemo = new TranscriptView(dm, res, this);
    ChMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ChMemo, &TranscriptView::LinkClicked, this, &TMsgForm::LinkClicked);
    chatColumn->addWidget(ChMemo, 1);
    chatColumn->addWidget(BuildStyleBar());

    auto *sendRow = new QHBoxLayout;
    SendMemo = new QTextEdit(this);
    SendMemo->setObjectName(QStringLiteral("SendMemo"));
    // Plain text only, since SendMessage reads toPlainText and styles the whole message from
    // m_style.
    SendMemo->setAcceptRichText(false);
    // Until a first showing sets the user's size: what a window made for an arrival
    // keeps, bold as its reset style says.
    QFont sendFont(QStringLiteral("Tahoma"));
    sendFont.setPixelSize(13);
    sendFont.setBold(true);
    SendMemo->setFont(sendFont);
    SendMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    SendMemo->setFixedHeight(64);
    sendRow->addWidget(SendMemo, 1);
    SendBut = new QPushButton(QStringLiteral("Send"), this);
    SendBut->setObjectName(QStringLiteral("SendBut"));
    SendBut->setFixedHeight(64);
    connect(SendBut, &QPushButton::clicked, this, &TMsgForm::SendButClick);
    sendRow->addWidget(SendBut);
    chatColumn->addLayout(sendRow);

    FileGauge = new QProgressBar(this);
    FileGauge->setObjectName(QStringLiteral("FileGauge"));
    FileGauge->hide(); // file transfer shows it
    chatColumn->addWidget(FileGauge);
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // Plain text, so no status text can become markup.
    StatusBar->setTextFormat(Qt::PlainText);
    StatusBar->setStyleSheet(QStringLiteral("color: black"));
    chatColumn->addWidget(StatusBar);

    middle->addLayout(chatColumn, 1);
    middle->addWidget(BuildMediaPanel());
    layout->addLayout(middle, 1);

    BannerPanel = new QWidget(this);
    BannerPanel->setObjectName(QStringLiteral("BannerPanel"));
    auto *bannerLayout = new QVBoxLayout(BannerPanel);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    wbFlash = new WebPane(shell, BannerPanel);
    wbFlash->setObjectName(QStringLiteral("wbFlash"));
    wbFlash->setFixedHeight(71);
    wbFlash->CollapseWhenUnavailable();
    // The panel stays hidden until showEvent decides, from the account level, whether it shows.
    wbFlash->Navigate(dm.SitePage(QStringLiteral("/ParlomexBanners.pmx")));
    bannerLayout->addWidget(wbFlash);
    layout->addWidget(BannerPanel);
    BannerPanel->hide();

    // imProfileImage already exists, because BuildMediaPanel ran above.
    if (!ownPhoto.isNull())
        imProfileImage->setPixmap(ownPhoto.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    BuildMenus();
    connect(ChMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ChatMenu->popup(ChMemo->mapToGlobal(at)); });
    connect(SendMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { SendMenu->popup(SendMemo->mapToGlobal(at)); });

    if (dm.Ftp) {
        // Every open window gets every download result; only the window whose pending name matches
        // takes it, and clearing the name stops a repeat from being shown again.
        connect(dm.Ftp, &FtpClient::DownloadFinished, this,
                [this](const QString &remote, const QString &localPath, bool ok, const QString &) {
                    if (!ok || remote != m_pendingPhoto)
                        return;
                    m_pendingPhoto.clear();
                    const QPixmap photo(localPath);
                    if (!photo.isNull())
                        Cam1Image->setPixmap(
                            photo.scaled(Cam1Image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                });
    }

    // The window sees keys before its controls.
    const QList<QWidget *> children = findChildren<QWidget *>();
    // Only controls that exist and take focus now get the filter; controls added later do not.
    for (QWidget *child : children) {
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
    }
    // The transcript's viewport is filtered as well, so keys typed there can be passed on to the
    // send box by HandleKey.
    ChMemo->viewport()->installEventFilter(this);
    SetPeerOnline(true);
    StartVoice();
    BuildFileTransfer();
}

TMsgForm::~TMsgForm()
{
    EndWebcam();
    timerTyping->stop();
    buzzTimer->stop();
}

QWidget *TMsgForm::BuildStyleBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // The button is assigned through a reference to the member pointer, so BBut, IBut and UBut are
    // set before their fonts are changed below.
    const auto styleButton = [&](QToolButton *&button, const QString &name, const QString &caption,
                                 void (TMsgForm::*handler)()) {
        button = new QToolButton(bar);
        button->setObjectName(name);
        button->setText(caption);
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, handler);
        row->addWidget(button);
    };
    styleButton(BBut, QStringLiteral("BBut"), QStringLiteral("B"), &TMsgForm::BButClick);
    styleButton(IBut, QStringLiteral("IBut"), QStringLiteral("I"), &TMsgForm::IButClick);
    styleButton(UBut, QStringLiteral("UBut"), QStringLiteral("&U"), &TMsgForm::UButClick);
    QFont bold = BBut->font();
    bold.setBold(true);
    BBut->setFont(bold);
    QFont italic = IBut->font();
    italic.setItalic(true);
    IBut->setFont(italic);
    QFont underline = UBut->font();
    underline.setUnderline(true);
    UBut->setFont(underline);

    SizeBox = new QComboBox(bar);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    for (int size = 1; size <= 5; ++size)
        SizeBox->addItem(QString::number(size));
    // Index 1 is size 2, the MessageStyle default. The signal is connected only after this, so the
    // initial choice does not run SizeBoxChange.
    SizeBox->setCurrentIndex(1);
    connect(SizeBox, &QComboBox::currentIndexChanged, this, &TMsgForm::SizeBoxChange);
    // activated fires only on a user's pick, and it hands the focus back to the send box.
    connect(SizeBox, &QComboBox::activated, this, [this] { SendMemo->setFocus(); });
    row->addWidget(SizeBox);

    JvColorButton1 = new ColorDropDown(bar);
    JvColorButton1->setObjectName(QStringLiteral("JvColorButton1"));
    connect(JvColorButton1, &ColorDropDown::ColourChanged, this, &TMsgForm::ColourChanged);
    row->addWidget(JvColorButton1);

    SmileBut = new QToolButton(bar);
    SmileBut->setObjectName(QStringLiteral("SmileBut"));
    SmileBut->setIcon(QIcon(QPixmap::fromImage(m_res.SmileyPicture(1))));
    SmileBut->setToolTip(QStringLiteral("Smileys"));
    connect(SmileBut, &QToolButton::clicked, this, &TMsgForm::SmileButClick);
    row->addWidget(SmileBut);

    cmdBuzz = new QPushButton(QStringLiteral("Buzz"), bar);
    cmdBuzz->setObjectName(QStringLiteral("cmdBuzz"));
    connect(cmdBuzz, &QPushButton::clicked, this, &TMsgForm::cmdBuzzClick);
    row->addWidget(cmdBuzz);
    row->addStretch(1);
    return bar;
}

QWidget *TMsgForm::BuildMediaPanel()
{
    VPanel = new QWidget(this);
    VPanel->setObjectName(QStringLiteral("VPanel"));
    auto *column = new QVBoxLayout(VPanel);
    column->setContentsMargins(0, 0, 0, 0);
    Cam1Image = new QLabel(VPanel);
    Cam1Image->setObjectName(QStringLiteral("Cam1Image"));
    Cam1Image->setFixedSize(160, 120);
    Cam1Image->setAlignment(Qt::AlignCenter);
    Cam1Image->setFrameShape(QFrame::Box);
    column->addWidget(Cam1Image);
    BuildWebcamControls(column);
    BuildVoiceControls(column);
    imProfileImage = new QLabel(VPanel);
    imProfileImage->setObjectName(QStringLiteral("imProfileImage"));
    imProfileImage->setFixedSize(96, 96);
    imProfileImage->setAlignment(Qt::AlignCenter);
    column->addWidget(imProfileImage, 0, Qt::AlignHCenter);
    column->addWidget(VCapture, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return VPanel;
}

void TMsgForm::BuildMenus()
{
    QMenu *file = MainMenu->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("Add Buddie &Contact List")), &QAction::triggered, this,
            &TMsgForm::AddBuddyClick);
    connect(file->addAction(QStringLiteral("Add Buddy to &Block List")), &QAction::triggered, this,
            &TMsgForm::AddBlockClick);
    connect(file->addAction(QStringLiteral("Remove Buddy from Block List")), &QAction::triggered, this,
            &TMsgForm::RemoveBlockClick);
    connect(file->addAction(QStringLiteral("Save Chat")), &QAction::triggered, this,
            &TMsgForm::SaveChatClick);
    file->addSeparator();
    connect(file->addAction(QStringLiteral("&Send A File")), &QAction::triggered, this, &TMsgForm::SendAFileClick);
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

    ChatMenu = new QMenu(this);
    ChatMenu->setObjectName(QStringLiteral("ChatMenu"));
    connect(ChatMenu->addAction(QStringLiteral("C&opy")), &QAction::triggered, this, &TMsgForm::CopyClick);
    connect(ChatMenu->addAction(QStringLiteral("Select &All")), &QAction::triggered, ChMemo,
            &QTextBrowser::selectAll);
    ChatMenu->addSeparator();
    connect(ChatMenu->addAction(QStringLiteral("&Clear My Text Chat")), &QAction::triggered, this,
            &TMsgForm::ClearMyTextChatClick);

    SendMenu = new QMenu(this);
    SendMenu->setObjectName(QStringLiteral("SendMenu"));
    connect(SendMenu->addAction(QStringLiteral("Cut")), &QAction::triggered, SendMemo, &QTextEdit::cut);
    connect(SendMenu->addAction(QStringLiteral("C&opy")), &QAction::triggered, SendMemo, &QTextEdit::copy);
    connect(SendMenu->addAction(QStringLiteral("Paste")), &QAction::triggered, SendMemo, &QTextEdit::paste);
}

// The caption is compared exactly, including the "&" marker, across the actions of every top-level
// menu. The first match is returned, or null when there is none.
QAction *TMsgForm::FileAction(const QString &caption) const
{
    for (QAction *top : MainMenu->actions()) {
        if (!top->menu())
            continue;
        for (QAction *action : top->menu()->actions()) {
            if (action->text() == caption)
                return action;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------
// Window state

void TMsgForm::SetPeerName(const QString &name)
{
    m_peerName = name;
    setWindowTitle(name);
}

void TMsgForm::SetPeerOnline(bool online)
{
    m_peerOnline = online;
}

void TMsgForm::ShowRestingIcon()
{
    // Without a flash, the icon shows only whether the peer is online.
    setWindowIcon(m_res.Icon(m_peerOnline ? TResForm::Picture::NImage : TResForm::Picture::FRImage));
}

void TMsgForm::ApplySendFont()
{
    QFont font = SendMemo->font();
    font.setBold(m_style.bold);
    font.setItalic(m_style.italic);
    font.setUnderline(m_style.underline);
    SendMemo->setFont(font);
}

// The combo's signal is blocked, so SizeBoxChange does not run and the send box font is not
// touched. The caller applies the font if it needs to. Size 3 selects index 2. The colour is left
// as it is.
void TMsgForm::ResetStyle(int size, bool bold)
{
    {
        const QSignalBlocker blocker(SizeBox);
        SizeBox->setCurrentIndex(size - 1);
    }
    m_style.size = size;
    m_style.bold = bold;
    m_style.italic = false;
    m_style.underline = false;
    BBut->setChecked(bold);
    IBut->setChecked(false);
    UBut->setChecked(false);
}

// A window opened for a file offer is reset before it is first shown; clearing the flag stops
// showEvent from running FirstShow over it.
void TMsgForm::ResetConversationWindow()
{
    ChMemo->ClearView();
    ApplyChatFontName();
    m_firstShowPending = false;
    ResetStyle(3, true);
}

void TMsgForm::ApplyChatFontName()
{
    if (m_dm.FontName.isEmpty())
        return;
    QFont sendFont = SendMemo->font();
    sendFont.setFamily(m_dm.FontName);
    SendMemo->setFont(sendFont);
    QFont viewFont = ChMemo->font();
    viewFont.setFamily(m_dm.FontName);
    ChMemo->setFont(viewFont);
}

void TMsgForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show from the system, such as a restore, changes nothing.
    if (event->spontaneous())
        return;
    // These flags belong to the data module and are shared by all windows, so any window shown
    // again lets each note appear once more.
    m_dm.OfflineNoteShown = false;
    m_dm.ContactListNoteShown = false;
    if (m_firstShowPending)
        FirstShow();
    ApplyChatFontName();
    m_firstShowPending = false;
    // The banner is checked again on every programmatic show.
    BannerPanel->setVisible(m_dm.AccountLevel == u"0");
}

// Runs the full reset (size 3, bold), then overrides it with size 2 and no bold. SizeBoxChange
// then sets 10 points from size 2, and the peer's photo is requested.
void TMsgForm::FirstShow()
{
    ResetConversationWindow();
    ResetStyle(2, false);
    QFont font = SendMemo->font();
    font.setPointSize(10);
    SendMemo->setFont(font);
    ApplySendFont();
    SendMemo->setStyleSheet(QStringLiteral("background: white"));
    SendMemo->setFocus();
    SizeBoxChange();
    m_dm.SendRequest(u"GetPMUSERPhoto", {m_peerName});
}

void TMsgForm::closeEvent(QCloseEvent *event)
{
    // The shake is undone first, so the position written below is the window's home and not the
    // shifted spot.
    if (shakeTimer->isActive()) {
        shakeTimer->stop();
        move(m_shakeHome);
    }
    WindowPositions(m_dm.ProgramFolder()).Write(PositionKind, m_peerName, *this);
    // The title is the peer name that SetPeerName set.
    m_registry.RemoveRows(Token(), windowTitle());
    FlashTimer->stop();
    SendTimer->stop();
    BannerTimer->stop();
    speaksTimer->stop();
    if (m_voice)
        m_voice->Pipeline().StopCapture();
    EndWebcam();
    QWidget::closeEvent(event);
}

void TMsgForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // Coming back from minimized counts as the user seeing the window.
        if (!isMinimized() && (change->oldState() & Qt::WindowMinimized))
            FormActivate();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMinimized()) {
        // A minimized window that the system makes active is still unseen.
        FormActivate();
    }
}

void TMsgForm::FormActivate()
{
    // Stopping also puts the resting icon back, and the registry's flash mark is cleared with it.
    StopFlashing();
    m_registry.SetFlash(Token(), false);
    SendMemo->setFocus();
    SendMemo->moveCursor(QTextCursor::End);
}

// ---------------------------------------------------------------------------------
// Transcript

void TMsgForm::AddConversationLine(const QString &name, const QString &html)
{
    ChMemo->setVisible(true);
    ChMemo->AddConversationLine(name, html);
}

void TMsgForm::RemoveLinesContaining(const QString &text)
{
    ChMemo->RemoveLinesContaining(text);
}

void TMsgForm::ShowStatusText(const QString &text)
{
    StatusBar->setText(text);
}

void TMsgForm::timerTypingTimer()
{
    StatusBar->clear();
}

void TMsgForm::ReceivePrivateMessage(const QString &sender, const QString &html)
{
    SetPeerName(sender);
    SetPeerOnline(true);
    ShowRestingIcon();
    AddConversationLine(sender, html);
    ShowStatusText(m_dm.Text(30));
    // The window flashes only when the user is not already looking at it; a sound plays for every
    // message either way.
    if (isMinimized() || !isActiveWindow()) {
        m_registry.SetFlash(Token(), true);
        StartFlashing();
    }
    PlaySound(QStringLiteral("notification.wav"));
}

bool TMsgForm::ShowSystemNote(Note kind, const QString &peerName)
{
    // A reference to the shared flag for this kind, so setting it below also silences the note in
    // other windows.
    bool &shown = kind == Note::Offline ? m_dm.OfflineNoteShown : m_dm.ContactListNoteShown;
    if (shown)
        return false;
    shown = true;
    const QString what =
        kind == Note::Offline
            ? QStringLiteral(" is now offline.<br><b>Message will be delivered when they sign "
                             "on to  Parlomex</b>")
            : QStringLiteral(" is accepting messages from <b>contact list only</b>");
    // The peer name came from the network: it must not become markup.
    AddConversationLine(SystemName, QStringLiteral("<font size=\"3\" color=\"#727272\">") +
                                        peerName.toHtmlEscaped() + QStringLiteral(" ") + what +
                                        QStringLiteral("</font>"));
    // True only when the note was added.
    return true;
}

void TMsgForm::CopyClick()
{
    ChMemo->CopySelection();
    SendMemo->setFocus();
}

void TMsgForm::ClearMyTextChatClick()
{
    ChMemo->ClearTranscript();
}

void TMsgForm::SaveChatClick()
{
    const QString path =
        m_dialogs.AskSaveFileName(QStringLiteral("Save Chat"), QStringLiteral("Text (*.txt)"), this);
    if (path.isEmpty())
        return;
    const QString text = ChMemo->PlainText();
    // The transcript is written line by line, split on "\n".
    if (!WriteTextLines(path, text.split(u'\n')))
        m_dialogs.Show(Dialogs::Kind::Error, QStringLiteral("The chat could not be saved to ") + path, this);
}

void TMsgForm::LinkClicked(const QUrl &url)
{
    // File offers answer through their own links.
    if (FileLinkClicked(url.toString(QUrl::FullyEncoded)))
        return;
    // Every other link is handed to the system to open.
    m_shell.OpenUrl(url);
}

// ---------------------------------------------------------------------------------
// Composing and sending

void TMsgForm::BButClick()
{
    m_style.bold = !m_style.bold;
    // Setting the button from m_style keeps the two in step, including after ResetStyle.
    BBut->setChecked(m_style.bold);
    ApplySendFont();
}

void TMsgForm::IButClick()
{
    m_style.italic = !m_style.italic;
    IBut->setChecked(m_style.italic);
    ApplySendFont();
}

void TMsgForm::UButClick()
{
    m_style.underline = !m_style.underline;
    UBut->setChecked(m_style.underline);
    ApplySendFont();
}

void TMsgForm::SizeBoxChange()
{
    // Index 2 gives size 3, and SizePoints turns that into 12 points.
    m_style.size = SizeBox->currentIndex() + 1;
    QFont font = SendMemo->font();
    font.setPointSize(MessageRules::SizePoints(m_style.size));
    SendMemo->setFont(font);
}

void TMsgForm::ColourChanged(const QColor &colour)
{
    m_style.colour = colour;
    QPalette palette = SendMemo->palette();
    // The send box shows the chosen colour, and m_style carries it into the sent markup.
    palette.setColor(QPalette::Text, colour);
    SendMemo->setPalette(palette);
}

void TMsgForm::SmileButClick()
{
    // The picker frees itself when closed, so the pointer it returns is not kept.
    TFrmSmilesPopup::Open(m_res, SendMemo, SmileBut);
}

void TMsgForm::SendButClick()
{
    SendMessage(false);
}

void TMsgForm::SendTimerTimer()
{
    SendTimer->stop();
    SendMessage(true);
}

void TMsgForm::SendMessage(bool enterBreak)
{
    QString text = SendMemo->toPlainText();
    // QTextEdit uses "\n"; the rules and the wire use CR LF.
    text.replace(u'\n', QStringLiteral("\r\n"));
    const QString broken = MessageRules::BreakLongWords(text);
    // The send box is rewritten only when a break was added, so the user sees where the word was
    // split.
    if (broken != text) {
        text = broken;
        QString shown = text;
        SendMemo->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        SendMemo->moveCursor(QTextCursor::End);
    }
    // A blank text, or an inactive connection, returns early and leaves the text in the box.
    if (MessageRules::IsBlank(text) || !m_dm.MainClient->Active())
        return;
    const std::optional<QString> prepared = MessageRules::PrepareSendText(text, enterBreak);
    // Nothing is left after the bracket rule, so the text stays in the box and nothing is sent.
    if (!prepared) {
        SendMemo->setFocus();
        return;
    }
    const QString html = MessageRules::ComposeMessageHtml(m_style, *prepared);
    // The request carries the peer, the own name, the HTML and the window token, the last two
    // passed through StripMarkerSigns. The transcript gets the HTML unchanged.
    m_dm.SendRequest(u"PrivMsg",
                     {m_peerName, m_dm.OwnName, StripMarkerSigns(html), StripMarkerSigns(Token())});
    ShowStatusText(m_dm.Text(27));
    AddConversationLine(m_dm.OwnName, html);
    SendMemo->clear();
    // A hidden window does not take the focus.
    if (isVisible())
        SendMemo->setFocus();
}

void TMsgForm::SendPeerRequest(QStringView command)
{
    // Typing and buzz requests carry an empty third field where PrivMsg carries the message.
    m_dm.SendRequest(command, {m_peerName, m_dm.OwnName, QString(), StripMarkerSigns(Token())});
}

void TMsgForm::SendMemoKeyUp()
{
    SendPeerRequest(u"timerPrivatetyping");
}

void TMsgForm::cmdBuzzClick()
{
    SendPeerRequest(u"BuzzMessage");
}

// ---------------------------------------------------------------------------------
// Keys

bool TMsgForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (HandleKey(watched, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (event->type() == QEvent::KeyRelease && watched == SendMemo) {
        // Auto-repeat releases are skipped, so a held key sends one typing request when it is let
        // go.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            SendMemoKeyUp();
    }
    return QWidget::eventFilter(watched, event);
}

bool TMsgForm::HandleKey(QObject *watched, QKeyEvent *key)
{
    // The keypad flag is dropped, so keypad Enter matches the same cases as the main Enter key.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const int code = key->key();
    // Escape closes the window from any filtered control.
    if (code == Qt::Key_Escape) {
        close();
        return true;
    }
    if (code == Qt::Key_S && modifiers == Qt::AltModifier) {
        SendButClick();
        return true;
    }
    if (code == Qt::Key_Return || code == Qt::Key_Enter) {
        // Ctrl+Enter inserts a line break without sending. Other modifier combinations are left to
        // the control.
        if (modifiers == Qt::ControlModifier) {
            SendMemo->textCursor().insertText(QStringLiteral("\n"));
            SendMemo->setFocus();
            return true;
        }
        if (modifiers != Qt::NoModifier)
            return false;
        SendMemo->moveCursor(QTextCursor::End);
        SendTimer->start();
        // In the send box the control types the break itself; SendTimer sends 200 ms later, and
        // the trailing CR LF is then kept as enterBreak.
        if (watched == SendMemo)
            return false; // the line break is typed as well
        SendMemo->textCursor().insertText(QStringLiteral("\n"));
        SendMemo->setFocus();
        return true;
    }
    const bool copyKey = (code == Qt::Key_C && modifiers == Qt::ControlModifier) ||
                         (code == Qt::Key_Insert && modifiers == Qt::ControlModifier);
    if (copyKey) {
        // The transcript's selection is copied as plain text; without one the key is the
        // focused control's (copying in the send box keeps working).
        const QString selected = ChMemo->SelectedTextForCopy();
        if (selected.isEmpty())
            return false;
        QApplication::clipboard()->setText(selected);
        return true;
    }
    // A printable key typed in any other control is moved to the end of the send box, so typing in
    // the transcript still composes.
    if (watched != SendMemo && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            SendMemo->moveCursor(QTextCursor::End);
            SendMemo->insertPlainText(typed);
            SendMemo->setFocus();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Flashing, buzz, photo, banner

void TMsgForm::StartFlashing()
{
    FlashTimer->start();
}

void TMsgForm::StopFlashing()
{
    FlashTimer->stop();
    ShowRestingIcon();
}

void TMsgForm::FlashTimerTimer()
{
    // The phase flips every 300 ms between the flash picture and the resting icon. On the flash
    // phase a minimized window also asks the taskbar for attention.
    m_flashPhase = !m_flashPhase;
    if (m_flashPhase) {
        setWindowIcon(m_res.Icon(TResForm::Picture::FImage));
        if (isMinimized())
            QApplication::alert(this);
    } else {
        ShowRestingIcon();
    }
}

void TMsgForm::StartBuzz()
{
    // The buzz runs once, 300 ms later, because its handler stops the timer.
    buzzTimer->start();
}

void TMsgForm::buzzTimerTimer()
{
    buzzTimer->stop();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    PlaySound(QStringLiteral("buzz.wav"));
    // The window stays moved for a moment, so that the shake is seen (two moves in a
    // row are drawn as none); a second buzz during it keeps the first one's home.
    if (!shakeTimer->isActive())
        m_shakeHome = pos();
    // For a home of (100, 200) the window sits at (105, 190) for 80 ms before shakeTimer puts it
    // back.
    move(m_shakeHome + QPoint(5, -10));
    shakeTimer->start();
}

void TMsgForm::shakeTimerTimer()
{
    shakeTimer->stop();
    move(m_shakeHome);
    // A second sound plays as the window returns to its home.
    PlaySound(QStringLiteral("buzz.wav"));
}

void TMsgForm::PlaySound(const QString &fileName)
{
    m_res.PlayEventSound(fileName);
    // The signal is emitted after the sound was started.
    Q_EMIT EventSoundPlayed(fileName);
}

void TMsgForm::ShowPeerPhoto(const QString &fileName)
{
    // No connected FTP client, or a name SafeFileName rejects, means no download and the old photo
    // stays.
    if (!m_dm.Ftp || !m_dm.Ftp->IsConnected())
        return;
    const QString safe = FtpClient::SafeFileName(fileName);
    if (safe.isEmpty())
        return;
    // A newer request replaces the name, so only the latest download is shown.
    m_pendingPhoto = safe;
    m_dm.Ftp->Download(safe, m_dm.ProgramFolder() + Folder::WebImages);
}

void TMsgForm::StartBannerTimer(int seconds, const QString &firstKey, const QString &secondKey)
{
    m_bannerKeys[0] = firstKey;
    m_bannerKeys[1] = secondKey;
    // The keys are stored even when the length is 0 or less. A timer already running is then not
    // stopped, and it fires later with the new keys.
    if (seconds <= 0)
        return;
    BannerTimer->stop();
    // 30 seconds gives 30000 ms. The handler stops the timer, so it fires once.
    BannerTimer->setInterval(seconds * 1000);
    BannerTimer->start();
}

void TMsgForm::BannerTimerTimer()
{
    BannerTimer->stop();
    // The request carries only the first stored key.
    m_dm.SendRequest(u"GetBanner", {m_bannerKeys[0], QStringLiteral("Pirvate Message Wiindow"),
                                    QStringLiteral("Private Window")});
}

// ---------------------------------------------------------------------------------
// The File menu

void TMsgForm::AddBuddyClick()
{
    // A peer already in either user table gets the information message instead of a request.
    if (m_dm.AUserTable.IndexOf(u"Name", m_peerName) >= 0 ||
        m_dm.PUserTable.IndexOf(u"Name", m_peerName) >= 0) {
        m_dialogs.Show(Dialogs::Kind::Information, m_dm.Text(19) + u' ' + m_peerName + u' ' + m_dm.Text(20), this);
        return;
    }
    m_dm.SendRequest(u"AddCList", {m_dm.OwnName, m_peerName});
}

void TMsgForm::AddBlockClick()
{
    AskAndSendBlockRequest(QStringLiteral("Are you sure you want to mute "), u"RAddBUsers");
}

void TMsgForm::RemoveBlockClick()
{
    AskAndSendBlockRequest(QStringLiteral("Are you sure you want to remove "), u"RDelBLists");
}

void TMsgForm::AskAndSendBlockRequest(const QString &question, QStringView command)
{
    // For the user's own name, no question is asked and nothing is sent.
    if (m_peerName == m_dm.OwnName)
        return;
    // The request is sent only on a yes.
    if (m_dialogs.AskYesNo(Dialogs::Kind::Message, question + m_peerName, this))
        m_dm.SendRequest(command, {m_dm.OwnName, m_peerName});
}
