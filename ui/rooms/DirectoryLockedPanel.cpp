/*
 * Builds the locked-room password panel and lets the user drag it around its parent by its body.
 * The constructor lays out a fixed-size grid and routes the OK button, Enter in the password field
 * and the Close button to the panel's own OkClicked and CloseClicked signals. The three mouse
 * handlers share m_dragging and m_grab: a left press starts a drag, each move places the panel,
 * and a left release ends it.
 */
#include "DirectoryLockedPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

DirectoryLockedPanel::DirectoryLockedPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LockedPanel"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    // The size-all cursor marks the whole frame as a drag handle; the field and the buttons set
    // their own cursors below, so they still look like controls.
    setCursor(Qt::SizeAllCursor);

    auto *heading = new QLabel(QStringLiteral("** LOCKED ROOM **"), this);
    heading->setObjectName(QStringLiteral("lblLocked"));
    heading->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    heading->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(QStringLiteral("  You will need the magic password to enter this room. "), this);
    note->setWordWrap(true);
    auto *label = new QLabel(QStringLiteral("Room Password :"), this);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    // The platform's bullet otherwise; the panel promises asterisks.
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    edPassword->setCursor(Qt::IBeamCursor);
    label->setBuddy(edPassword);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Child widgets otherwise inherit the frame's size-all cursor, so the buttons get the arrow
    // back.
    for (QPushButton *b : {btnOk, btnClose})
        b->setCursor(Qt::ArrowCursor);

    auto *grid = new QGridLayout(this);
    grid->addWidget(heading, 0, 0, 1, 3);
    grid->addWidget(note, 1, 0, 1, 3);
    grid->addWidget(label, 2, 0);
    grid->addWidget(edPassword, 2, 1, 1, 2);
    grid->addWidget(btnOk, 3, 1);
    grid->addWidget(btnClose, 3, 2);
    // The clamping in mouseMoveEvent reads width() and height(), which this keeps constant.
    setFixedSize(300, 130);

    connect(btnOk, &QPushButton::clicked, this, &DirectoryLockedPanel::OkClicked);
    // Both routes emit the same signal, so a listener handles OK in one place.
    connect(edPassword, &QLineEdit::returnPressed, this, &DirectoryLockedPanel::OkClicked);
    connect(btnClose, &QPushButton::clicked, this, &DirectoryLockedPanel::CloseClicked);
}

void DirectoryLockedPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Stored in panel coordinates and subtracted on each move, so the panel keeps its offset
        // under the pointer instead of jumping its corner to it.
        m_grab = event->position().toPoint();
        raise();
    }
    QFrame::mousePressEvent(event);
}

void DirectoryLockedPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && parentWidget()) {
        // Example: the pointer at (150, 80) in the parent with m_grab (20, 10) puts the panel's
        // corner at (130, 70).
        QPoint to = mapToParent(event->position().toPoint()) - m_grab;
        // Kept inside the window, so that it can always be taken again.
        const QRect room = parentWidget()->rect();
        // qMax keeps the upper bound from going below 0: in a parent 250 wide a panel 300 wide is
        // pinned at x = 0.
        to.setX(qBound(0, to.x(), qMax(0, room.width() - width())));
        to.setY(qBound(0, to.y(), qMax(0, room.height() - height())));
        move(to);
    }
    QFrame::mouseMoveEvent(event);
}

void DirectoryLockedPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button ends the drag, so releasing another button mid-drag leaves it going.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}
