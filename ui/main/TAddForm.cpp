/*
 * Runs the find-and-add window. The fields become a filter sent in a Find request, and each answer
 * row comes in through AddResultRow into a local table that the grid shows. A double click asks
 * the server to add the chosen member. PagingText carries the Room text of the latest row, so
 * repeating the same filter continues the search, while a changed filter or ShowNoResult starts
 * over. At account level "0" a banner pane is shown, and a timer whose interval the server sets
 * through StartBannerTimer refreshes it.
 */
#include "TAddForm.h"

#include "DataTables.h"
#include "Dialogs.h"
#include "FindFilter.h"
#include "LocalTableModel.h"
#include "SystemHelpers.h"
#include "TComClient.h"
#include "TDM.h"
#include "TResForm.h"
#include "UserRights.h"
#include "WebPane.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor WindowColour(193, 218, 242);
const QColor NameTint(255, 255, 225);
constexpr int kBannerHeight = 71;

// Room is stored in the table but is not one of the grid's columns; it feeds PagingText.
LocalTable MakeAddTable()
{
    return LocalTable(
        {LocalField::Text(QStringLiteral("Name"), 32), LocalField::Text(QStringLiteral("Country"), 24),
         LocalField::Text(QStringLiteral("Age"), 2), LocalField::Text(QStringLiteral("Sex"), 1),
         LocalField::Text(QStringLiteral("Status"), 8), LocalField::Text(QStringLiteral("Room"), 32)});
}

QLineEdit *AgeField(const QString &name, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setPlaceholderText(hint);
    // Digits only, however they come (typed or pasted), and at most three.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
    edit->setMaximumWidth(80);
    return edit;
}

} // namespace

TAddForm::TAddForm(TDM &dm, TResForm &res, Dialogs &dialogs, Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      AddTable(MakeAddTable()), m_dm(dm), m_res(res), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("AddForm"));
    // The window is deleted when closed, Escape included, so none of its state outlives one
    // opening.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Parlomex Find/Add Friends..."));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, WindowColour);
    setPalette(colours);

    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setToolTip(QStringLiteral("EMail/Nick name..."));
    NameEdit->setPlaceholderText(QStringLiteral("EMail/Nick name..."));
    SexBox = new QComboBox(this);
    SexBox->setObjectName(QStringLiteral("SexBox"));
    SexBox->setToolTip(QStringLiteral("Male/Female..."));
    // The first entry is a single blank, the list's text when no sex is chosen.
    SexBox->addItems({QStringLiteral(" "), QStringLiteral("Male"), QStringLiteral("Female")});
    CountryBox = new QComboBox(this);
    CountryBox->setObjectName(QStringLiteral("CountryBox"));
    CountryBox->setToolTip(QStringLiteral("Country from"));
    AgeBox = AgeField(QStringLiteral("AgeBox"), QStringLiteral("From age..."), this);
    AgeEdit = AgeField(QStringLiteral("AgeEdit"), QStringLiteral("To age..."), this);
    FindBut = new QPushButton(QStringLiteral("Find"), this);
    FindBut->setObjectName(QStringLiteral("FindBut"));
    connect(FindBut, &QPushButton::clicked, this, &TAddForm::FindButClick);

    // The model reads AddTable, so emptying it or appending rows shows in the grid once Reload is
    // called.
    m_model = new LocalTableModel(AddTable,
                                  {{QStringLiteral("Name"), QStringLiteral("Name")},
                                   {QStringLiteral("Country"), QStringLiteral("Country")},
                                   {QStringLiteral("Age"), QStringLiteral("Age")},
                                   {QStringLiteral("Sex"), QStringLiteral("Gender")},
                                   {QStringLiteral("Status"), QStringLiteral("Status")}},
                                  this);
    m_model->SetFirstColumnTint(NameTint);
    AddGrid = new QTableView(this);
    AddGrid->setObjectName(QStringLiteral("AddGrid"));
    AddGrid->setModel(m_model);
    AddGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AddGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AddGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AddGrid->verticalHeader()->hide();
    AddGrid->horizontalHeader()->setStretchLastSection(true);
    connect(AddGrid, &QTableView::doubleClicked, this, &TAddForm::AddGridDblClick);

    WebBrowser1 = new WebPane(shell, this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setFixedHeight(kBannerHeight);
    WebBrowser1->CollapseWhenUnavailable();
    WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WebBrowser1->Network()->setCache(MakeUrlCache(dm.ProgramFolder(), WebBrowser1->Network()));
    WebBrowser1->Navigate(dm.SitePage(QStringLiteral("/ParlomexBanners.pmx")));

    BannerTimer = new QTimer(this);
    BannerTimer->setObjectName(QStringLiteral("BannerTimer"));
    connect(BannerTimer, &QTimer::timeout, this, &TAddForm::BannerTimerTimer);

    auto *top = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{NameEdit, SexBox, CountryBox, AgeBox, AgeEdit, FindBut})
        top->addWidget(w);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(AddGrid, 1);
    layout->addWidget(WebBrowser1);
    resize(640, 420);
    setFixedSize(size());

    // The window previews every key of its controls: Enter anywhere starts a search.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // Centred on the primary screen's free area; without a screen the window stays where Qt places
    // it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TAddForm::~TAddForm() = default;

void TAddForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only shows the program asks for run FormShow; a show sent by the window system, such as a
    // restore from minimize, does not refill the box or fetch a banner again.
    if (!event->spontaneous())
        FormShow();
}

void TAddForm::FormShow()
{
    FillCountryBox();
    // Only at account level "0" is the banner pane shown and a first banner asked for, with id
    // "0".
    if (m_dm.AccountLevel == u"0") {
        WebBrowser1->show();
        m_dm.SendRequest(u"GetBanner", {QStringLiteral("0"), QStringLiteral("Add Buddy Window"),
                                        QStringLiteral("Buddy Form")});
    } else {
        WebBrowser1->hide();
    }
}

void TAddForm::FillCountryBox()
{
    const QString chosen = CountryBox->currentText();
    CountryBox->clear();
    // The first entry stands for no country.
    CountryBox->addItem(QString());
    const LocalTable &countries = m_dm.CountryTable;
    for (int row = 0; row < countries.RecordCount(); ++row)
        CountryBox->addItem(countries.TextAt(row, u"Name"));
    // The previous choice is kept when the refilled list still has it; otherwise findText gives -1
    // and qMax picks the blank entry at index 0.
    CountryBox->setCurrentIndex(qMax(0, CountryBox->findText(chosen)));
}

bool TAddForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are looked at; every other event passes on as usual.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Enter is consumed here, so the focused control never receives it.
        FindButClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TAddForm::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the window; with modifiers the key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TAddForm::FindButClick()
{
    // With the main link down the click does nothing, not even the empty-criteria message.
    if (!m_dm.MainClient->Active())
        return;
    const QString name = NameEdit->text();
    const QString sex = SexBox->currentText();
    const QString country = CountryBox->currentText();
    if (!FindFilter::HasCriterion(name, sex, AgeBox->text(), AgeEdit->text(), country)) {
        m_dialogs.Show(Dialogs::Kind::Message, m_dm.Text(25), this);
        return;
    }
    // The grid is cleared before the sales check, so a search for the sales desk empties it and
    // sends nothing.
    AddTable.EmptyTable();
    m_model->Reload();
    if (FindFilter::IsSalesDepartment(name))
        return;
    // The country box holds names, so the chosen name is turned back into its code through the
    // country table.
    const QString filter = FindFilter::Build(
        {name, sex, AgeBox->text(), AgeEdit->text(), CountryCodeOfName(m_dm.CountryTable, country)});
    // The paging text continues the search it came from; a new filter starts afresh,
    // or its first members would be skipped.
    if (filter != m_lastFilter)
        PagingText.clear();
    m_lastFilter = filter;
    // The button stays disabled until an answer row or the no-result answer enables it again.
    FindBut->setEnabled(false);
    m_dm.SendRequest(u"Find", {filter, PagingText});
}

void TAddForm::AddResultRow(const QString &name, const QString &countryCode, const QString &sex,
                            const QString &age, const QString &status, const QString &room)
{
    // The answer carries a country code, but the table keeps the country's name. Fields go in
    // table order: name, country, age, sex, status, room.
    AddTable.AppendRecord({name, CountryNameOfCode(m_dm.CountryTable, countryCode), age, sex, status, room});
    // After the append, the table's Room text becomes the paging text sent with the next Find of
    // the same filter.
    PagingText = AddTable.Text(u"Room");
    m_model->Reload();
    FindBut->setEnabled(true);
}

void TAddForm::ShowNoResult()
{
    // Nothing (more) found: the next search starts from the beginning again.
    PagingText.clear();
    FindBut->setEnabled(true);
    m_dialogs.Show(Dialogs::Kind::Message, m_dm.Text(26), this);
}

void TAddForm::AddGridDblClick()
{
    // The sound plays on every double click, before the limit check.
    m_res.PlayEventSound(QStringLiteral("add a contact.wav"));
    const int contacts = m_dm.AUserTable.RecordCount();
    // The limit check counts AUserTable only.
    if (!MayHaveContacts(m_dm.UserRights, contacts)) {
        m_dialogs.Show(Dialogs::Kind::Message,
                       QStringLiteral("You can not exceed list limit of ") + QString::number(contacts), this);
        return;
    }
    const QModelIndex current = AddGrid->currentIndex();
    // Without a current row, nothing is added.
    if (!current.isValid())
        return;
    const QString name = AddTable.TextAt(current.row(), u"Name");
    // A name already in AUserTable or PUserTable is not requested again; the information box names
    // it instead.
    if (m_dm.AUserTable.IndexOf(u"Name", name) < 0 && m_dm.PUserTable.IndexOf(u"Name", name) < 0) {
        m_dm.SendRequest(u"AddCList", {m_dm.OwnName, name});
        // Success is reported as soon as the request is sent, before any answer arrives.
        m_dialogs.Show(Dialogs::Kind::Message, QStringLiteral(" Added successfully"), this);
        return;
    }
    m_dialogs.Show(Dialogs::Kind::Information, m_dm.Text(19) + u' ' + name + u' ' + m_dm.Text(20), this);
}

void TAddForm::StartBannerTimer(const QString &bannerId, int seconds)
{
    BannerId = bannerId;
    // A zero or negative interval leaves the timer as it was; an interval of 30 gives 30000 ms.
    if (seconds > 0)
        BannerTimer->start(seconds * 1000);
}

void TAddForm::BannerTimerTimer()
{
    // The timer is stopped first, so each banner is asked for once; the next answer's
    // StartBannerTimer starts it again.
    BannerTimer->stop();
    // Unlike the first request in FormShow, this one names the banner id last received and "Add
    // Buddy".
    m_dm.SendRequest(u"GetBanner",
                     {BannerId, QStringLiteral("Add Buddy Window"), QStringLiteral("Add Buddy")});
}
