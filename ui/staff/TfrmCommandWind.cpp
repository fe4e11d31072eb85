/*
 * Runs typed staff commands. The only form understood is "GET UID" followed by a member name,
 * which is sent as a GetSInfo request. The answer, handed in through ShowUserInfo, is written as
 * captioned lines. StaffCommand holds the parsing and the formatting apart from the window, so
 * neither needs a widget.
 */
#include "TfrmCommandWind.h"

#include "TDM.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

namespace StaffCommand {

std::optional<QString> MemberOfGetUid(const QString &command)
{
    // The match ignores case and allows spaces around and between the words. The name runs from
    // its first to its last non-space character; for example, "  get uid  Bob Smith " gives "Bob
    // Smith", while "GET UID" with no name does not match.
    static const QRegularExpression form(QStringLiteral("^\\s*GET\\s+UID\\s+(\\S(?:.*\\S)?)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(command);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QStringList DetailLines(const WireMessage &m)
{
    // A "NO" in field 1 gives a single line in place of all the details.
    if (m.Field(1) == u"NO")
        return {QStringLiteral("User does not Exist........... Try Again")};
    // Each pair is a caption and the field it shows, written out in this order.
    const std::pair<const char *, int> fields[] = {
        {"NickName: ", 1},     {"UID: ", 32},      {"Status: ", 8},       {"Email Address: ", 15},
        {"Member Since: ", 29}, {"Last Login: ", 30}, {"Total Login: ", 31}, {"IP: ", 9},
        {"Expire On: ", 6},
    };
    QStringList lines;
    for (const auto &[caption, field] : fields)
        lines << QString::fromLatin1(caption) + m.Field(field);
    // The room line always comes last, with field 12 in parentheses after field 13.
    lines << QStringLiteral("In Room: ") + m.Field(13) + u'(' + m.Field(12) + u')';
    return lines;
}

} // namespace StaffCommand

TfrmCommandWind::TfrmCommandWind(TDM &dm, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmCommandWind"));
    setWindowTitle(QStringLiteral("Admin's Commands For Users"));
    auto *group = new QGroupBox(QStringLiteral("Command's Output Window"), this);
    memOutput = new QPlainTextEdit(group);
    memOutput->setObjectName(QStringLiteral("memOutput"));
    memOutput->setReadOnly(true);
    auto *inside = new QVBoxLayout(group);
    inside->addWidget(memOutput);
    txtCommands = new QLineEdit(this);
    txtCommands->setObjectName(QStringLiteral("txtCommands"));
    btnSend = new QPushButton(QStringLiteral("Send"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    connect(btnSend, &QPushButton::clicked, this, &TfrmCommandWind::SendClick);
    // Enter in the input box sends through returnPressed; keyPressEvent covers Enter while the
    // window itself has the focus.
    connect(txtCommands, &QLineEdit::returnPressed, this, &TfrmCommandWind::SendClick);
    auto *line = new QHBoxLayout;
    line->addWidget(txtCommands, 1);
    line->addWidget(btnSend);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(line);
    resize(480, 360);
}

void TfrmCommandWind::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    txtCommands->setFocus();
}

void TfrmCommandWind::keyPressEvent(QKeyEvent *event)
{
    // Enter while the window itself has the focus sends too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SendClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmCommandWind::SendClick()
{
    const QString command = txtCommands->text();
    // The box is cleared and refocused before any check, so even a blank or unknown command leaves
    // it empty.
    txtCommands->clear();
    txtCommands->setFocus();
    if (command.trimmed().isEmpty())
        return;
    // Each non-blank command is echoed with "> " before it is parsed, so an unknown one still
    // shows what was typed.
    memOutput->appendPlainText(QStringLiteral("> ") + command);
    const std::optional<QString> member = StaffCommand::MemberOfGetUid(command);
    if (!member) {
        memOutput->appendPlainText(QStringLiteral("Unknown command"));
        return;
    }
    // m_asked is set only when SendRequest returns true. A failed send writes a notice and leaves
    // m_asked as it was.
    if (m_dm.SendRequest(u"GetSInfo", {*member, QStringLiteral("1")}))
        m_asked = *member;
    else
        memOutput->appendPlainText(QStringLiteral("Not connected to the server"));
}

void TfrmCommandWind::ShowUserInfo(const WireMessage &m)
{
    // An answer that arrives with no question pending is ignored. Clearing m_asked means each
    // request shows at most one answer.
    if (m_asked.isEmpty())
        return;
    m_asked.clear();
    for (const QString &line : StaffCommand::DetailLines(m))
        memOutput->appendPlainText(line);
}
