#pragma once

#include <QWidget>

class QUrl;
class Shell;
class TDM;
class WebPane;

// The profile window: a member's profile page of the web site. Creating it empties the
// program's web cache, so that a profile never shows an old photo. Freed when closed.
class TInfoForm : public QWidget
{
    Q_OBJECT

public:
    TInfoForm(TDM &dm, Shell &shell, QWidget *parent = nullptr);

    void ShowProfile(const QUrl &page);

    WebPane *htmlProf;
};
