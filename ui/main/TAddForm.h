#pragma once

#include "LocalTable.h"

#include <QWidget>

class Dialogs;
class LocalTableModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class Shell;
class TDM;
class TResForm;
class WebPane;

// The find/add window: a search over the service's members by name, sex, age and
// country, the results in a grid, a double-click adds the member as a contact. A level
// "0" account sees a banner strip along the bottom. Freed when closed.
class TAddForm : public QWidget
{
    Q_OBJECT

public:
    TAddForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, QWidget *parent = nullptr);
    ~TAddForm() override;

    // Handlers, public so that tests can run them as the controls and timer do.
    void FindButClick();
    // Adds the member of the grid's current row.
    void AddGridDblClick();
    void BannerTimerTimer();

    // Server answers (RFind, addBuddyBanner).
    void AddResultRow(const QString &name, const QString &countryCode, const QString &sex, const QString &age,
                      const QString &status, const QString &room);
    void ShowNoResult();
    void StartBannerTimer(const QString &bannerId, int seconds);

    // The search results: Name, Country (a country name), Age, Sex, Status, Room.
    LocalTable AddTable;
    // Sent with the next search of the same filter, so that it continues where the last
    // answer ended.
    QString PagingText;
    QString BannerId;

    QLineEdit *NameEdit;
    QComboBox *SexBox;
    QComboBox *CountryBox;
    QLineEdit *AgeBox;
    QLineEdit *AgeEdit;
    QPushButton *FindBut;
    QTableView *AddGrid;
    WebPane *WebBrowser1;
    QTimer *BannerTimer;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape closes the window, as a dialog's does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void FillCountryBox();

    TDM &m_dm;
    TResForm &m_res;
    Dialogs &m_dialogs;
    LocalTableModel *m_model;
    QString m_lastFilter; // the filter the paging text belongs to
};
