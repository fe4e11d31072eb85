/*
 * Drives the client's contact windows end to end: the find-and-add window, the block list and
 * privacy page, the profile viewer, the custom-message forms and the find window's banner.
 * initTestCase seeds accounts, contacts and banners through the server's admin command before
 * starting it. It then records each account's id and writes the banner and profile pages that a
 * local Python HTTP server serves from a temporary directory. Most tests log in a full
 * ContactWindowsClient and watch the effect through a scripted TestClient member on the other
 * side. Two tests instead read the client's raw bytes on a LoopbackPeer and decode them with
 * Frames and Commands. The server, the site and the id table are shared across tests rather than
 * rebuilt for each.
 */
#include "ContactActions.h"
#include "ContactWindowsClient.h"
#include "CustomMessageRules.h"
#include "FindFilter.h"
#include "LoopbackPeer.h"
#include "PrivacyPage.h"
#include "PythonServer.h"
#include "ServerProcess.h"
#include "TAddForm.h"
#include "TComClient.h"
#include "TConfigForm.h"
#include "TInfoForm.h"
#include "TestClient.h"
#include "TestFiles.h"
#include "TfrmCustomMessage.h"
#include "TfrmManageCustom.h"
#include "WebPane.h"
#include "WireCodec.h"
#include "WireMessage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// The names of the rows of the find window's result table, in order.
QStringList ResultNames(const TAddForm &form)
{
    // Reads the "Name" column row by row from the form's AddTable, so the order is the stored
    // order of the answers; an empty table gives an empty list.
    QStringList names;
    for (int row = 0; row < form.AddTable.RecordCount(); ++row)
        names << form.AddTable.TextAt(row, u"Name");
    return names;
}

// Collects every item's text in row order; the list pointer must not be null, and an empty list
// gives an empty result.
QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// Every wire message of every frame in the bytes, one list per frame.
QList<QList<WireMessage>> Frames(QByteArray bytes)
{
    // Each frame, as parsed here, is one 0xB1 byte, seven bytes of decimal length text, and a body
    // of that length handed to OpenFrameBody. For example, a header of 0xB1 then "0000012" covers
    // 8 + 12 = 20 bytes. `bytes` is a copy, so callers keep their whole buffer and decode it again
    // from the start each time more arrives.
    QList<QList<WireMessage>> frames;
    // Stops at the first position that lacks the marker or has fewer than eight bytes left;
    // whatever remains is left undecoded rather than reported.
    while (bytes.size() >= 8 && quint8(bytes.at(0)) == 0xB1) {
        const int length = bytes.mid(1, 7).toInt();
        // A body still partly in flight ends the scan here, so a later call with more bytes picks
        // the frame up whole.
        if (bytes.size() < 8 + length)
            break;
        std::optional<QByteArray> text = OpenFrameBody(bytes.mid(8, length));
        // The frame is cut from the copy before its messages are read, so the loop moves on even
        // when the body cannot be opened; such a frame is still added, as an empty list.
        bytes.remove(0, 8 + length);
        QList<WireMessage> messages;
        WireMessage message;
        // Each successful NextWireMessage call yields the next message of the opened body into
        // `message`, which is appended until the call reports no more.
        while (text && NextWireMessage(*text, message))
            messages << message;
        frames << messages;
    }
    return frames;
}

// Renders each message as its command, then its first field, plus its second only when non-empty.
// GetInfo with "bob" and "" gives "GetInfo[bob]"; RDelBLists with "alice" and "carol" gives
// "RDelBLists[alice,carol]". An empty first field still shows as "[]".
QStringList Commands(const QList<WireMessage> &messages)
{
    QStringList commands;
    for (const WireMessage &m : messages) {
        QStringList fields{m.Field(1)};
        if (!m.Field(2).isEmpty())
            fields << m.Field(2);
        commands << m.Command + u'[' + fields.join(u',') + u']';
    }
    return commands;
}

} // namespace

// Qt Test object whose private slots are the test cases; Qt runs initTestCase once before them,
// and the members below live for the whole run.
class TestContactWindows : public QObject
{
    Q_OBJECT

private:
    // The server under test, made in initTestCase; every login, admin call and log check goes
    // through it.
    std::unique_ptr<ServerProcess> m_server;
    // Holds the pages the HTTP server serves; the files are written into it in initTestCase.
    QTemporaryDir m_siteDir;
    PythonServer m_http;
    // Account name to user id, filled from the admin account list once the server runs; profile
    // pages, paging text and profile ids are checked against it.
    QHash<QString, QString> m_ids;

    // The HTTP server's address as host:port, handed to every client as its site, so banner and
    // profile pages load from the temporary directory.
    QString Site() const { return QStringLiteral("127.0.0.1:%1").arg(m_http.Port()); }
    QUrl SitePage(const QString &path) const { return QUrl(QStringLiteral("http://") + Site() + path); }

    // The optional seed goes to the client's constructor so a test can prepare the client's data,
    // as the block test does by adding an account record.
    std::unique_ptr<ContactWindowsClient> NewClient(const std::function<void(Client &)> &seed = {})
    {
        return std::make_unique<ContactWindowsClient>(m_server->TextPort(), Site(), seed);
    }

    // A scripted member, logged in with its contact list.
    std::unique_ptr<TestClient> Member(const QString &name, const QString &password)
    {
        auto member = std::make_unique<TestClient>(m_server->TextPort());
        // A failed login returns null, so every caller checks the pointer before use.
        if (!member->LogInWithList(name, password))
            return nullptr;
        return member;
    }

    // What a search through the find window found: waits for the answer.
    static bool WaitAnswer(TAddForm &form)
    {
        // The find button is disabled while a search is outstanding and enabled again by its
        // answer, so this waits up to ten seconds; false means no answer came.
        return QTest::qWaitFor([&] { return form.FindBut->isEnabled(); }, 10000);
    }

    // True only if the account list still shows each of these five names as a tab-delimited
    // column; the hostile-filter tests call it to show no account was lost or renamed.
    bool AccountsIntact()
    {
        const QString list = m_server->Admin({QStringLiteral("account"), QStringLiteral("list")}).Out;
        for (const QString name : {"anna", "annette", "andrew", "o'neil", "alice"})
            if (!list.contains(u'\t' + name + u'\t'))
                return false;
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<ServerProcess>();
        // Every account gets the password "secret-" plus its name, which is what every login below
        // uses; options pass through to the admin command.
        const auto add = [this](const QString &name, const QStringList &options = {}) {
            return m_server->AddAccount(name, QStringLiteral("secret-") + name, options);
        };
        // Search subjects, in user-id order.
        QVERIFY(add("anna", {"--sex", "F", "--age", "25", "--country", "004"}));
        QVERIFY(add("annette", {"--sex", "F", "--age", "19", "--country", "008"}));
        QVERIFY(add("andrew", {"--sex", "M", "--age", "30", "--country", "004"}));
        // The quote in this name is what the "quote in the name" filter row searches for.
        QVERIFY(add("o'neil", {"--sex", "M", "--age", "40"}));
        for (const QString name :
             {"alice", "bob", "carol", "dave", "frank", "gina", "hank", "ivan", "judy", "zed"})
            QVERIFY(add(name));
        // helper's level 2 is the case in which the find window keeps its banner hidden.
        QVERIFY(add("helper", {"--level", "2"}));
        // Owner, then contact: gina and ivan both list bob and dave, for the block and profile
        // tests, and bob lists judy, so bob sees judy's custom message.
        for (const auto &[owner, other] : QList<QPair<QString, QString>>{
                 {"gina", "bob"}, {"gina", "dave"}, {"ivan", "bob"}, {"ivan", "dave"}, {"bob", "judy"}})
            QVERIFY(m_server->AddContact(owner, other));
        // The banners' seconds reappear as the find window's timer intervals, 3000 and 5000 ms, in
        // bannerOfTheFindWindow.
        QVERIFY(m_server->Admin({"banner", "add", "First banner", "--seconds", "3"}).ExitCode == 0);
        QVERIFY(m_server->Admin({"banner", "add", "Second banner", "--seconds", "5"}).ExitCode == 0);
        // Accounts, contacts and banners are added before Start; on failure the server log is
        // printed with the message.
        QVERIFY2(m_server->Start(), qPrintable(m_server->Log()));

        // Each line of the list is tab-separated with the id first and the name second; lines with
        // fewer than two fields are skipped.
        const QString list = m_server->Admin({QStringLiteral("account"), QStringLiteral("list")}).Out;
        for (const QString &line : list.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u'\t');
            if (parts.size() > 1)
                m_ids.insert(parts.at(1), parts.at(0));
        }
        // bob and dave need ids because their profile pages are named by them.
        QVERIFY(m_ids.contains(QStringLiteral("bob")) && m_ids.contains(QStringLiteral("dave")));

        // The banner test reads this page's text back as "Banner strip".
        WriteAll(m_siteDir.filePath(QStringLiteral("ParlomexBanners.pmx")), "<p>Banner strip</p>");
        // Each profile page is named Profile-User- plus the id and says "Profile of" and the name,
        // which the profile test compares.
        for (const QString name : {"bob", "dave"})
            WriteAll(m_siteDir.filePath(QStringLiteral("Profile-User-") + m_ids.value(name)),
                     "<p>Profile of " + name.toUtf8() + "</p>");
        // The server starts last, after every file it serves exists.
        QVERIFY(m_http.Start(QStringLiteral("http_server.py"), {m_siteDir.path()}));
    }

    // ---------------------------------------------------------------------------------
    // Find

    void filterSpellingIsWhatTheServerReads_data()
    {
        // Each row gives the five find-window fields, the exact filter text FindFilter::Build must
        // produce, and the names the server returns for it, in user-id order.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("minAge");
        QTest::addColumn<QString>("maxAge");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("male only") << ""
                                   << "Male"
                                   << ""
                                   << ""
                                   << ""
                                   << "Sex = 'M'" << QStringList{"andrew", "o'neil"};
        QTest::newRow("name, sex and lowest age")
            << "ann"
            << "Female"
            << "20"
            << ""
            << ""
            << "Name like 'ann%' and Sex = 'F' and Age>='20'" << QStringList{"anna"};
        QTest::newRow("name and country") << "ann"
                                          << ""
                                          << ""
                                          << ""
                                          << "004"
                                          << "Name like 'ann%' and Country = '004'" << QStringList{"anna"};
        QTest::newRow("every criterion")
            << "a"
            << "Female"
            << "18"
            << "30"
            << "004"
            << "Name like 'a%' and Sex = 'F' and Age>='18' and Age<='30' and Country = '004'"
            << QStringList{"anna"};
        // Spacing depends on position: an age after another criterion is written "Age>='20'",
        // while one that opens the filter is "Age >= '20'" or "Age <= '20'"; the rows pin both.
        QTest::newRow("ages only") << ""
                                   << ""
                                   << "20"
                                   << "35"
                                   << ""
                                   << "Age >= '20' and Age<='35'" << QStringList{"anna", "andrew"};
        QTest::newRow("highest age first") << ""
                                           << ""
                                           << ""
                                           << "20"
                                           << ""
                                           << "Age <= '20'" << QStringList{"annette"};
        // A sex of a single blank adds no criterion, so the country opens the filter.
        QTest::newRow("country first") << ""
                                       << " "
                                       << ""
                                       << ""
                                       << "008"
                                       << "Country = '008'" << QStringList{"annette"};
        // The quote is doubled inside the pattern, and the trailing % makes the name a prefix
        // match.
        QTest::newRow("quote in the name") << "o'n"
                                           << ""
                                           << ""
                                           << ""
                                           << ""
                                           << "Name like 'o''n%'" << QStringList{"o'neil"};
        // A lowest age of 0 is left out, so only the name remains.
        QTest::newRow("age zero is no criterion") << "and"
                                                  << ""
                                                  << "0"
                                                  << ""
                                                  << ""
                                                  << "Name like 'and%'" << QStringList{"andrew"};
    }

    void filterSpellingIsWhatTheServerReads()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, minAge);
        QFETCH(QString, maxAge);
        QFETCH(QString, country);
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        // The brace list follows the data columns: name, sex, lowest age, highest age, country.
        const QString built = FindFilter::Build({name, sex, minAge, maxAge, country});
        QCOMPARE(built, filter);

        // The server's grammar takes the text as it stands and finds the right members.
        const std::unique_ptr<TestClient> zed = Member(QStringLiteral("zed"), QStringLiteral("secret-zed"));
        QVERIFY(zed);
        // The filter goes to the server directly with an empty second field; each matching member
        // comes back as an RFind whose first field is OK and second the name.
        zed->Send(u"Find", {built, QString()});
        QVERIFY(zed->Sync());
        QStringList names;
        // Answers other than OK are skipped, so a refused filter shows up here as an empty list.
        for (const WireMessage &m : zed->TakeAll(u"RFind"))
            if (m.Field(1) == u"OK")
                names << m.Field(2);
        QCOMPARE(names, found);
    }

    void findThroughTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("minAge");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QStringList>("row");
        // The expected grid row holds name, country name, age, sex and status, in column order; a
        // country code is shown by its name.
        QTest::newRow("name in capitals, sex, age")
            << "ANN"
            << "Female"
            << "20"
            << "" << QStringList{"anna", "Afghanistan", "25", "F", "OFFLINE"};
        QTest::newRow("country chosen by name")
            << ""
            << " "
            << ""
            << "Albania" << QStringList{"annette", "Albania", "19", "F", "OFFLINE"};
    }

    void findThroughTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, sex);
        QFETCH(QString, minAge);
        QFETCH(QString, country);
        QFETCH(QStringList, row);
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        // Clicking the main window's add-buddy button opens the find window here; later tests call
        // ShowAddForm directly.
        QTest::mouseClick(c->client.window->spAddBuddy, Qt::LeftButton);
        TAddForm *form = c->windows->AddForm();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Parlomex Find/Add Friends..."));
        // The box has one entry beyond the rows of the country table.
        QCOMPARE(form->CountryBox->count(), c->dm().CountryTable.RecordCount() + 1);

        QTest::keyClicks(form->NameEdit, name);
        // Setting text on the combo boxes picks the matching entry; typed keys go to the name and
        // age fields.
        form->SexBox->setCurrentText(sex);
        QTest::keyClicks(form->AgeBox, minAge);
        form->CountryBox->setCurrentText(country);
        // Enter in any field starts the search.
        QTest::keyClick(form->NameEdit, Qt::Key_Return);
        // The button is disabled as soon as the request leaves, before any answer.
        QVERIFY(!form->FindBut->isEnabled());
        QVERIFY(WaitAnswer(*form));
        // Both the stored result and the grid's first row are checked, the grid across all five
        // columns.
        QCOMPARE(ResultNames(*form), QStringList{row.first()});
        QAbstractItemModel *grid = form->AddGrid->model();
        QCOMPARE(grid->columnCount(), 5);
        QStringList shown;
        for (int column = 0; column < 5; ++column)
            shown << grid->index(0, column).data().toString();
        QCOMPARE(shown, row);
        // Column 3 holds the sex but is headed "Gender".
        QCOMPARE(grid->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Gender"));
        // A search that finds someone shows no message box.
        QVERIFY(c->dialogs().shown.isEmpty());
    }

    void pagingFollowsOneFilter()
    {
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TAddForm *form = c->windows->ShowAddForm();
        form->NameEdit->setText(QStringLiteral("ann"));
        form->FindButClick();
        QVERIFY(WaitAnswer(*form));
        QCOMPARE(ResultNames(*form), (QStringList{"anna", "annette"}));
        // After a page of results the form keeps the last member's id as paging text, here
        // annette's, and the next request with the same filter starts after it.
        QCOMPARE(form->PagingText, m_ids.value(QStringLiteral("annette")));

        // The same filter again goes on after the last member: there is nobody more.
        form->FindButClick();
        QVERIFY(WaitAnswer(*form));
        QVERIFY(ResultNames(*form).isEmpty());
        // The empty answer shows text 26 of the client's text table in a box, the same text the
        // hostile-name test expects.
        QCOMPARE(c->dialogs().Texts(), QStringList{c->dm().Text(26)});
        // After "nothing more" the next search starts from the beginning.
        form->FindButClick();
        QVERIFY(WaitAnswer(*form));
        QCOMPARE(ResultNames(*form), (QStringList{"anna", "annette"}));

        // Another filter never continues the last one's paging: andrew comes before
        // annette in id order, yet is found.
        form->NameEdit->setText(QStringLiteral("and"));
        form->FindButClick();
        QVERIFY(WaitAnswer(*form));
        QCOMPARE(ResultNames(*form), QStringList{"andrew"});
    }

    void hostileNamesFindNothingAndChangeNothing_data()
    {
        QTest::addColumn<QString>("name");
        // Each name tries to leave the quoted pattern; typed into the window, its quotes are
        // doubled by the filter builder.
        QTest::newRow("a quote") << "'";
        QTest::newRow("a second statement") << "x'; DROP TABLE accounts; --";
        QTest::newRow("always true") << "' OR 1=1 --";
        QTest::newRow("widened pattern") << "a' or Name like '%";
        QTest::newRow("joined criterion") << "an%' and Sex = 'M";
        QTest::newRow("sub-select") << "an' and Sex = (SELECT sex FROM accounts) and '";
    }

    void hostileNamesFindNothingAndChangeNothing()
    {
        QFETCH(QString, name);
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TAddForm *form = c->windows->ShowAddForm();
        QTest::keyClicks(form->NameEdit, name);
        QTest::keyClick(form->NameEdit, Qt::Key_Return);
        QVERIFY(WaitAnswer(*form));
        QVERIFY(ResultNames(*form).isEmpty());
        QCOMPARE(c->dialogs().Texts(), QStringList{c->dm().Text(26)});
        // The quote was doubled, so the server read a name, not a changed filter.
        QVERIFY(!m_server->Log().contains(QStringLiteral("outside the grammar: \"Name like '") + name));
        QVERIFY(AccountsIntact());
    }

    void rawHostileFiltersAreRefusedByTheServer_data()
    {
        QTest::addColumn<QString>("filter");
        // These go to the server straight from a member, past the window's builder; each breaks
        // the shape or order of criteria the server accepts, as the last row does by putting Sex
        // before Name.
        QTest::newRow("or") << "Name like 'a%' or 1=1";
        QTest::newRow("second statement") << "Name like 'a%'; DROP TABLE accounts";
        QTest::newRow("quote left open") << "Name like 'a' OR '1'='1%'";
        QTest::newRow("sub-select") << "Sex = 'M' and Age>=(SELECT 1)";
        QTest::newRow("bare condition") << "1=1";
        QTest::newRow("criteria out of order") << "Sex = 'M' and Name like 'a%'";
    }

    void rawHostileFiltersAreRefusedByTheServer()
    {
        QFETCH(QString, filter);
        const std::unique_ptr<TestClient> zed = Member(QStringLiteral("zed"), QStringLiteral("secret-zed"));
        QVERIFY(zed);
        zed->Send(u"Find", {filter, QString()});
        QVERIFY(zed->Sync());
        const QList<WireMessage> answers = zed->TakeAll(u"RFind");
        // Exactly one answer comes back, and it is NO: no member row is returned for any of them.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().Field(1), QStringLiteral("NO"));
        // WaitForLog waits for the refusal line naming the whole filter in quotes.
        QVERIFY(m_server->WaitForLog(QStringLiteral("outside the grammar: \"") + filter + u'"'));
        QVERIFY(AccountsIntact());
    }

    // Refusals of the find window, its boxes, and Escape.
    void findRefusals()
    {
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("alice"), QStringLiteral("secret-alice")));
        TAddForm *form = c->windows->ShowAddForm();

        // No criterion: the sex list's blank counts as none.
        form->SexBox->setCurrentText(QStringLiteral(" "));
        form->FindButClick();
        // Text 25 is the box for a search with no criterion; no request is sent, so the button
        // stays enabled.
        QCOMPARE(c->dialogs().Texts(), QStringList{c->dm().Text(25)});
        // The box belongs to the find window, not to the main window behind it.
        QCOMPARE(c->dialogs().shown.first().over.data(), form);
        QVERIFY(form->FindBut->isEnabled());

        // The age fields take digits only, however they are typed.
        QTest::keyClicks(form->AgeBox, QStringLiteral("2x-5 "));
        QCOMPARE(form->AgeBox->text(), QStringLiteral("25"));
        form->AgeEdit->insert(QStringLiteral("abc"));
        QCOMPARE(form->AgeEdit->text(), QString());

        // The sales desk is never searched for, in any letter case; the last results go.
        form->AgeBox->clear();
        form->NameEdit->setText(QStringLiteral("ann"));
        form->FindButClick();
        QVERIFY(WaitAnswer(*form));
        QVERIFY(!ResultNames(*form).isEmpty());
        c->dialogs().shown.clear();
        // This name, with its words in mixed case, is not searched: the earlier results clear, the
        // button is never disabled and no box appears.
        form->NameEdit->setText(QStringLiteral("sales Department desk"));
        // Enter on the keypad starts the search like Return.
        QTest::keyClick(form->NameEdit, Qt::Key_Enter);
        QVERIFY(ResultNames(*form).isEmpty());
        QVERIFY(form->FindBut->isEnabled());
        QVERIFY(c->dialogs().shown.isEmpty());

        // Escape closes it, wherever the focus is; closed, the window is freed and
        // forgotten; the next opening makes a new one.
        QTest::keyClick(form->NameEdit, Qt::Key_Escape);
        // The windows object drops its pointer after the close; the wait lets the event loop carry
        // that out.
        QVERIFY(QTest::qWaitFor([&] { return c->windows->AddForm() == nullptr; }, 5000));
        QTest::mouseClick(c->client.window->spAddBuddy, Qt::LeftButton);
        QVERIFY(c->windows->AddForm() && c->windows->AddForm()->NameEdit->text().isEmpty());
    }

    void addingFromTheResults()
    {
        const auto c = NewClient();
        // frank logs in with himself as the only online row, which makes the counted list size 1
        // in the limit message.
        QVERIFY(c->LogIn(QStringLiteral("frank"), QStringLiteral("secret-frank"), {QStringLiteral("frank")}));
        TAddForm *form = c->windows->ShowAddForm();
        form->NameEdit->setText(QStringLiteral("carol"));
        form->FindButClick();
        QVERIFY(WaitAnswer(*form));
        QCOMPARE(ResultNames(*form), QStringList{"carol"});

        // Clicks once, then double-clicks, on the centre of the first row's first cell.
        const auto doubleClickFirstRow = [form] {
            const QRect cell = form->AddGrid->visualRect(form->AddGrid->model()->index(0, 0));
            QTest::mouseClick(form->AddGrid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(form->AddGrid->viewport(), Qt::LeftButton, {}, cell.center());
        };

        // The contact limit counts the online table (here frank's own row).
        const int limit = c->dm().UserRights.contactLimit;
        // A limit of 0 is below the one row already counted, so the add is refused; the limit is
        // restored before the real add.
        c->dm().UserRights.contactLimit = 0;
        doubleClickFirstRow();
        QCOMPARE(c->dialogs().Texts(), QStringList{"You can not exceed list limit of 1"});
        c->dm().UserRights.contactLimit = limit;

        c->dialogs().shown.clear();
        doubleClickFirstRow();
        // The leading blank is part of the text as shown.
        QCOMPARE(c->dialogs().Texts(), QStringList{" Added successfully"});
        // The new contact reaches the tree through the server's answer, so it is waited for.
        QVERIFY(c->WaitTree({}, {QStringLiteral("carol")}));

        // Known now: not added twice.
        c->dialogs().shown.clear();
        doubleClickFirstRow();
        QCOMPARE(c->dialogs().shown.size(), 1);
        QCOMPARE(c->dialogs().shown.first().kind, Dialogs::Kind::Information);
        // Texts 19 and 20 frame the name: the box reads text 19, then " carol ", then text 20.
        QCOMPARE(c->dialogs().shown.first().text, c->dm().Text(19) + " carol " + c->dm().Text(20));

        // Deleting asks first; No keeps the contact, Yes removes it.
        c->dialogs().shown.clear();
        QVERIFY(c->Select(QStringLiteral("carol")));
        QCOMPARE(c->client.window->VTS->SelectedOfflineContact(), QStringLiteral("carol"));
        // answers queues the reply to the next question; false means No.
        c->dialogs().answers = {false};
        // The false flag matches the offline row carol sits on.
        QVERIFY(c->Choose(QStringLiteral("Delete Buddy"), false));
        QCOMPARE(c->dialogs().Texts(), QStringList{"Are you sure you want to delete carol? "});
        c->dialogs().answers = {true};
        QVERIFY(c->Choose(QStringLiteral("Delete Buddy"), false));
        // The delete waits for the server: first the PIM group empties in the tree, then the
        // client's offline table.
        QVERIFY(QTest::qWaitFor([&] { return c->client.TreeTexts(QStringLiteral("PIM")).isEmpty(); }, 10000));
        QVERIFY(c->dm().PUserTable.IsEmpty());

        // The service's host is never deleted, nor asked about.
        c->dialogs().shown.clear();
        // No question and no box appear for "Host".
        c->windows->Actions().DeleteBuddy(QStringLiteral("Host"));
        QVERIFY(c->dialogs().shown.isEmpty());
    }

    // ---------------------------------------------------------------------------------
    // Block list and privacy

    void blockingAndUnblockingFromBothMenus()
    {
        const std::unique_ptr<TestClient> bob = Member(QStringLiteral("bob"), QStringLiteral("secret-bob"));
        QVERIFY(bob);
        // The block messages are shown for a remembered account only.
        const auto c = NewClient([](Client &client) { client.dm->AccountTable.AppendRecord({"gina"}); });
        QVERIFY(c->LogIn(QStringLiteral("gina"), QStringLiteral("secret-gina"), {QStringLiteral("bob")},
                         {QStringLiteral("dave")}));
        // bob writes to gina; `expected` true means delivery, checked as no RNotPrivateMsg among
        // bob's answers after Sync. Clear drops older messages so each call sees only its own
        // answer.
        const auto bobReaches = [&bob](bool expected) {
            bob->Clear();
            bob->Send(u"PrivMsg", {QStringLiteral("gina"), QStringLiteral("bob"), QStringLiteral("hi"),
                                   QStringLiteral("t1")});
            return bob->Sync() && bob->TakeAll(u"RNotPrivateMsg").isEmpty() == expected;
        };
        QVERIFY(bobReaches(true));

        QVERIFY(c->Select(QStringLiteral("bob")));
        QVERIFY(c->Choose(QStringLiteral("Block List this Buddy"), true));
        // The confirmation text is matched exactly, double blank included.
        QVERIFY(c->WaitShown(QStringLiteral("User : bob  Blocked OK")));
        QVERIFY(bobReaches(false));

        // Unblocking an online contact asks first.
        c->dialogs().shown.clear();
        c->dialogs().answers = {false};
        QVERIFY(c->Choose(QStringLiteral("UnBlock list this Buddy"), true));
        // The question runs the name straight on after "Block List", with no blank.
        QCOMPARE(c->dialogs().Texts(), QStringList{"Are you sure you want to remove from Block Listbob"});
        // With No chosen the block stays, so bob is still refused.
        QVERIFY(bobReaches(false));
        c->dialogs().answers = {true};
        QVERIFY(c->Choose(QStringLiteral("UnBlock list this Buddy"), true));
        QVERIFY(c->WaitShown(QStringLiteral("User bobBlock User Deleted OK")));
        QVERIFY(bobReaches(true));

        // From the offline menu both go at once.
        c->dialogs().shown.clear();
        QVERIFY(c->Select(QStringLiteral("dave")));
        // The offline menu's items are spelled with this spacing and case, unlike the online ones.
        QVERIFY(c->Choose(QStringLiteral("Block List  this Buddy"), false));
        QVERIFY(c->WaitShown(QStringLiteral("User : dave  Blocked OK")));
        QVERIFY(c->Choose(QStringLiteral("UnBlock List this Buddy"), false));
        QVERIFY(c->WaitShown(QStringLiteral("User daveBlock User Deleted OK")));
        // No question comes between: the box list holds only the two results.
        QCOMPARE(c->dialogs().Texts(),
                 (QStringList{"User : dave  Blocked OK", "User daveBlock User Deleted OK"}));
        // Blocking leaves the contact list as it was.
        QCOMPARE(c->client.TreeTexts(QStringLiteral("PIM")), QStringList{"dave"});
        QVERIFY(c->client.TreeTexts(QStringLiteral("AIM")).contains(QStringLiteral("bob")));
    }

    void privacyPageShowsAndChangesTheServersState()
    {
        const auto c = NewClient();
        // hank's own name is his only online row.
        QVERIFY(c->LogIn(QStringLiteral("hank"), QStringLiteral("secret-hank"), {QStringLiteral("hank")}));
        // Blocks go through the actions directly, before any settings window exists.
        c->windows->Actions().BlockBuddy(QStringLiteral("bob"));
        c->windows->Actions().BlockBuddy(QStringLiteral("dave"));
        // The windows' copy of the block list is not filled by blocking; it comes from the privacy
        // page's request, as the checks below show.
        QVERIFY(!c->windows->BlockedListHolds(QStringLiteral("bob")));

        QAction *preferences = c->client.window->MenuAction(QStringLiteral("Setup Preferences..."));
        QVERIFY(preferences && preferences->isVisible());
        preferences->trigger();
        TConfigForm *config = c->windows->ConfigForm();
        QVERIFY(config && config->isVisible());
        QCOMPARE(config->windowTitle(), QStringLiteral("Parlomex Settings and Preferences"));
        QCOMPARE(config->CurrentPageTitle(), QStringLiteral("General"));
        PrivacyPage *privacy = config->Privacy();
        // The blocked names come from the server, so the list is waited for.
        QVERIFY(QTest::qWaitFor([&] { return ListTexts(privacy->BlockedList).size() == 2; }, 10000));
        QCOMPARE(ListTexts(privacy->BlockedList), (QStringList{"bob", "dave"}));
        // rdoContactAll is the level hank starts with.
        QVERIFY(privacy->rdoContactAll->isChecked());
        QVERIFY(c->windows->BlockedListHolds(QStringLiteral("bob")));
        QVERIFY(!c->windows->BlockedListHolds(QStringLiteral("carol")));

        // Remove needs a selection; then the name leaves the list and the server's list.
        privacy->RemoveClick();
        QCOMPARE(c->dialogs().Texts(), QStringList{"Please select a user to remove From Black List"});
        privacy->BlockedList->setCurrentRow(0);
        // Clicking the button by object name runs the removal with row 0, bob, selected.
        QTest::mouseClick(config->findChild<QPushButton *>(QStringLiteral("btnRemove")), Qt::LeftButton);
        QCOMPARE(ListTexts(privacy->BlockedList), QStringList{"dave"});
        // Removing also drops the name from the windows' copy.
        QVERIFY(!c->windows->BlockedListHolds(QStringLiteral("bob")));

        // Refresh adds what the server holds, without showing a name twice; the level
        // answer comes after the list, so once it is shown the list is complete.
        privacy->RadioButton20->setChecked(true);
        QTest::mouseClick(config->SendBut, Qt::LeftButton);
        privacy->rdoContactAll->setChecked(true);
        QTest::mouseClick(config->findChild<QPushButton *>(QStringLiteral("btnRefresh")), Qt::LeftButton);
        // Refresh and RequestState both ask the server; the wait ends when the stored level,
        // RadioButton20, is back on the page, and dave is still listed once.
        privacy->RequestState();
        QVERIFY(QTest::qWaitFor([&] { return privacy->RadioButton20->isChecked(); }, 10000));
        QCOMPARE(ListTexts(privacy->BlockedList), QStringList{"dave"});

        // "OK" applies and closes; the window is forgotten.
        privacy->rdoContactOnly->setChecked(true);
        // OK sends rdoContactOnly and closes; the windows' copy of the block list goes with the
        // window.
        QTest::mouseClick(config->OkBut, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return c->windows->ConfigForm() == nullptr; }, 5000));
        QVERIFY(!c->windows->BlockedListHolds(QStringLiteral("dave")));

        // Level 2: a member outside the contact list cannot write.
        const std::unique_ptr<TestClient> carol =
            Member(QStringLiteral("carol"), QStringLiteral("secret-carol"));
        QVERIFY(carol);
        carol->Send(u"PrivMsg", {QStringLiteral("hank"), QStringLiteral("carol"), QStringLiteral("hi"),
                                 QStringLiteral("t1")});
        // Next waits for carol's refusal; rdoContactOnly is the level that refuses members outside
        // hank's list.
        QVERIFY(carol->Next(u"RNotPrivateMsg").has_value());

        // Opened again, it shows the stored state.
        config = c->windows->ShowConfigForm();
        privacy = config->Privacy();
        // The reopened page reads the level from the server, so it is waited for.
        QVERIFY(QTest::qWaitFor([&] { return privacy->rdoContactOnly->isChecked(); }, 10000));
        QCOMPARE(ListTexts(privacy->BlockedList), QStringList{"dave"});
        // Cancel closes without sending.
        privacy->rdoContactAll->setChecked(true);
        // XiButton1 is the cancel button here; the reopened page still shows rdoContactOnly, so
        // the local rdoContactAll was never sent.
        QTest::mouseClick(config->XiButton1, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return c->windows->ConfigForm() == nullptr; }, 5000));
        config = c->windows->ShowConfigForm();
        QVERIFY(QTest::qWaitFor([&] { return config->Privacy()->rdoContactOnly->isChecked(); }, 10000));
    }

    // ---------------------------------------------------------------------------------
    // Profiles

    void viewProfileOpensTheMembersPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("online");
        QTest::newRow("online contact") << "bob" << true;
        QTest::newRow("offline contact") << "dave" << false;
    }

    void viewProfileOpensTheMembersPage()
    {
        QFETCH(QString, name);
        QFETCH(bool, online);
        const std::unique_ptr<TestClient> bob = Member(QStringLiteral("bob"), QStringLiteral("secret-bob"));
        QVERIFY(bob);
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("ivan"), QStringLiteral("secret-ivan"), {QStringLiteral("bob")},
                         {QStringLiteral("dave")}));
        QVERIFY(c->Select(name));
        // The second argument picks the online or offline contact menu, matching where the contact
        // sits: bob online, dave offline.
        QVERIFY(c->Choose(QStringLiteral("View Profile"), online));
        // The profile id is set from the row's id at once, before the window opens.
        QCOMPARE(c->dm().ProfileId, m_ids.value(name));
        QVERIFY(QTest::qWaitFor([&] { return c->windows->InfoForm() != nullptr; }, 10000));
        TInfoForm *info = c->windows->InfoForm();
        QCOMPARE(info->windowTitle(), QStringLiteral("Profile..."));
        // The page address is the site plus Profile-User- and the member's id.
        QCOMPARE(info->htmlProf->Url(), SitePage(QStringLiteral("/Profile-User-") + m_ids.value(name)));
        QVERIFY(QTest::qWaitFor(
            [&] { return info->htmlProf->toPlainText() == QStringLiteral("Profile of ") + name; }, 10000));
        // The tree row keeps the id it was found with.
        ContactModel *model = c->client.window->VTS->Model();
        bool stored = false;
        // Walks every tree row; the last row whose text is the name decides.
        for (const QModelIndex &index : model->RowsInTreeOrder())
            if (model->Row(index)->DisplayText == name)
                stored = QString::number(model->Row(index)->Id) == m_ids.value(name);
        QVERIFY(stored);
        // Closing frees the window and the windows object forgets it.
        info->close();
        QVERIFY(QTest::qWaitFor([&] { return c->windows->InfoForm() == nullptr; }, 5000));
    }

    // The requests as they leave the client, read by a plain loopback peer.
    void requestsOnTheWire()
    {
        // The peer listens on a local port and the client connects to it as its server; nothing
        // answers but what the test sends.
        LoopbackPeer peer;
        Client client(peer.Port());
        // ContactWindows is built here over the client's data module, resources, dialogs, shell
        // and main window.
        ContactWindows windows(*client.dm, *client.res, client.dialogs, client.shell, *client.window);
        QVERIFY(peer.Accept());
        // Requests are only written once the main connection is active.
        QVERIFY(QTest::qWaitFor([&] { return client.dm->MainClient->Active(); }, 5000));
        TDM &dm = *client.dm;
        dm.OwnName = QStringLiteral("alice");
        // bob's online name carries a bracketed status, which ViewProfile sees past: "bob" finds
        // "bob[at lunch]" with id 42.
        dm.AUserTable.AppendRecord({QStringLiteral("bob[at lunch]")});
        dm.AUserTable.SetText(u"id", QStringLiteral("42"));
        dm.PUserTable.AppendRecord({QStringLiteral("carol")});
        dm.PUserTable.SetText(u"id", QStringLiteral("43"));
        // The groups are built before nodes are added to AIM and PIM.
        client.window->VTS->BuildContactGroups();
        client.window->VTS->AddContactNode(QStringLiteral("AIM"), QStringLiteral("bob[at lunch]"), 0, {}, {});
        client.window->VTS->AddContactNode(QStringLiteral("PIM"), QStringLiteral("carol"), 0, {}, {});

        ContactActions &actions = windows.Actions();
        // The first three calls aim at the user himself and at Host and send nothing; no call in
        // this block shows a box.
        actions.BlockBuddy(QStringLiteral("alice"));
        actions.UnblockBuddy(QStringLiteral("alice"), true);
        actions.DeleteBuddy(QStringLiteral("Host"));
        // ViewProfile returns false when no row of the chosen kind holds the name: "nobody" is in
        // no table, and carol is not an online row.
        QVERIFY(!actions.ViewProfile(QStringLiteral("nobody"), true));
        QVERIFY(!actions.ViewProfile(QStringLiteral("carol"), true)); // not an online row
        QVERIFY(actions.ViewProfile(QStringLiteral("bob"), true));
        QCOMPARE(dm.ProfileId, QStringLiteral("42"));
        QVERIFY(actions.ViewProfile(QStringLiteral("carol"), false));
        QCOMPARE(dm.ProfileId, QStringLiteral("43"));
        // Unblocking from the offline side sends at once, without a question, as RDelBLists with
        // the user and the name.
        actions.UnblockBuddy(QStringLiteral("carol"), false);
        QVERIFY(client.dialogs.shown.isEmpty());

        QList<QList<WireMessage>> frames;
        QByteArray bytes;
        // Bytes arrive in pieces, so each poll appends them and decodes the whole buffer again;
        // the wait ends when the last frame starts with RDelBLists, the last request made.
        QVERIFY(QTest::qWaitFor(
            [&] {
                bytes += peer.Socket()->readAll();
                frames = Frames(bytes);
                return !frames.isEmpty() && Commands(frames.last()).first().startsWith(u"RDelBLists");
            },
            5000));
        // Past the handshake: one envelope with both profile requests, one with the
        // offline one, and nothing for the user himself or for "Host".
        QStringList sent;
        // Frames whose first command starts with CLIENT_ belong to the connection handshake and
        // are left out; each other frame becomes one line of its commands joined by blanks.
        for (const QList<WireMessage> &frame : frames)
            if (!frame.first().Command.startsWith(u"CLIENT_"))
                sent << Commands(frame).join(u' ');
        // bob's two requests share one frame, GetInfo then GetPhoto; carol's offline profile sends
        // GetInfo alone.
        QCOMPARE(sent,
                 (QStringList{"GetInfo[bob] GetPhoto[bob]", "GetInfo[carol]", "RDelBLists[alice,carol]"}));

        // A banner answer ends its body: the message after it in the same frame is
        // dropped; the next frame is handled.
        windows.ShowAddForm();
        // The first frame holds the banner answer and a second message; the fields are the text,
        // banner id 7, the window's name and 4 seconds.
        peer.Send(SealRequest(
            BuildWireMessage(u"addBuddyBanner", {QStringLiteral("text"), QStringLiteral("7"),
                                                 QStringLiteral("Add Buddy Window"), QStringLiteral("4")}) +
            BuildWireMessage(u"RSysShowMsg", {QStringLiteral("dropped")})));
        peer.Send(SealRequest(BuildWireMessage(u"RSysShowMsg", {QStringLiteral("after")})));
        QVERIFY(
            QTest::qWaitFor([&] { return client.dialogs.Texts().contains(QStringLiteral("after")); }, 5000));
        // Only "after" was shown, so the dropped message never reached the dialogs.
        QCOMPARE(client.dialogs.Texts(), QStringList{"after"});
        QCOMPARE(windows.AddForm()->BannerId, QStringLiteral("7"));
        QVERIFY(windows.AddForm()->BannerTimer->isActive());
        // The 4 seconds become 4000 ms.
        QCOMPARE(windows.AddForm()->BannerTimer->interval(), 4000);
    }

    // The manager's "Set" and "Remove", request by request, in order: each one sealed on
    // its own, every field as the server reads it.
    void customMessageManagerOnTheWire()
    {
        LoopbackPeer peer;
        Client client(peer.Port());
        ContactWindows windows(*client.dm, *client.res, client.dialogs, client.shell, *client.window);
        QVERIFY(peer.Accept());
        QVERIFY(QTest::qWaitFor([&] { return client.dm->MainClient->Active(); }, 5000));
        client.dm->OwnName = QStringLiteral("alice");

        // Opening the manager sends GetCustomMessage, the first expected request.
        TfrmManageCustom *manager = windows.ShowManageCustom();
        manager->AddMessage(QStringLiteral("Gone, fishing"));
        manager->AddMessage(QStringLiteral("At the cinema"));
        // Set on row 0 and Remove on row 1 leave only the first message in the list.
        manager->ListBox1->setCurrentRow(0);
        manager->SetMessageClick();
        manager->ListBox1->setCurrentRow(1);
        manager->RemoveMessageClick();
        QCOMPARE(ListTexts(manager->ListBox1), QStringList{"Gone, fishing"});

        // Three fields joined by | keep a comma inside a message readable, as in "Gone, fishing".
        const auto text = [](const WireMessage &m) {
            QStringList fields;
            for (int n = 1; n <= 3; ++n)
                fields << m.Field(n);
            return m.Command + u'[' + fields.join(u'|') + u']';
        };
        const QStringList expected{
            "GetCustomMessage[alice||]",
            "changeMeMessage[alice||OriginalAgain]",
            "makeOfflineStatus[alice||]",
            "addCustomMessage[alice|Gone, fishing|]",
            "makeOnlineStatus[alice||]",
            "changeMeMessage[alice|[Gone, fishing]|]",
            "changeMeMessage[alice||OriginalAgain]",
            "makeOfflineStatus[alice||]",
            "setNoCustomMessage[alice||]",
            "removeCustomMessage[alice|At the cinema|]",
            "makeOnlineStatus[alice||]",
        };
        QStringList sent;
        QByteArray bytes;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The whole buffer is decoded again on each poll; a frame holding more than one
                // message is recorded as a marker line, so the comparison below fails if any two
                // requests shared an envelope.
                bytes += peer.Socket()->readAll();
                sent.clear();
                for (const QList<WireMessage> &frame : Frames(bytes)) {
                    if (frame.size() != 1) {
                        sent << QStringLiteral("(%1 messages in one envelope)").arg(frame.size());
                        continue;
                    }
                    if (!frame.first().Command.startsWith(u"CLIENT_"))
                        sent << text(frame.first());
                }
                // The wait ends once enough lines exist; the lists must then match exactly, extra
                // lines included.
                return sent.size() >= expected.size();
            },
            5000));
        QCOMPARE(sent, expected);
    }

    // ---------------------------------------------------------------------------------
    // Banner

    void bannerOfTheFindWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("banner");
        QTest::newRow("level 0") << "alice" << true;
        QTest::newRow("level 2") << "helper" << false;
    }

    void bannerOfTheFindWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, banner);
        const auto c = NewClient();
        QVERIFY(c->LogIn(name, QStringLiteral("secret-") + name));
        TAddForm *form = c->windows->ShowAddForm();
        // Both levels load the banner page at the same address and height 71; only its visibility
        // differs.
        QCOMPARE(form->WebBrowser1->Url(), SitePage(QStringLiteral("/ParlomexBanners.pmx")));
        QCOMPARE(form->WebBrowser1->height(), 71);
        QCOMPARE(form->WebBrowser1->isVisible(), banner);
        if (!banner) {
            // A search's answer comes after any banner answer would have.
            form->NameEdit->setText(QStringLiteral("ann"));
            form->FindButClick();
            QVERIFY(WaitAnswer(*form));
            // No banner answer arrived before the search's answer, so there is no banner id and
            // the timer is idle.
            QVERIFY(form->BannerId.isEmpty());
            QVERIFY(!form->BannerTimer->isActive());
            return;
        }
        // The page content and the banner answer arrive separately, so each is waited for.
        QVERIFY(QTest::qWaitFor([&] { return form->WebBrowser1->toPlainText() == u"Banner strip"; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !form->BannerId.isEmpty(); }, 10000));
        const QString first = form->BannerId;
        QVERIFY(form->BannerTimer->isActive());
        // The first banner's 3 seconds are the interval.
        QCOMPARE(form->BannerTimer->interval(), 3000);
        // The timer slot is called directly rather than waiting the three seconds.
        form->BannerTimerTimer();
        // The timer stops itself; the next banner's answer starts it again.
        QVERIFY(!form->BannerTimer->isActive());
        // The next banner has a different id and brings its own 5 seconds.
        QVERIFY(QTest::qWaitFor([&] { return form->BannerId != first; }, 10000));
        QCOMPARE(form->BannerTimer->interval(), 5000);
        QVERIFY(form->BannerTimer->isActive());
    }

    // ---------------------------------------------------------------------------------
    // Custom messages

    void reservedCustomMessages_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("dash anywhere") << "back-soon" << true;
        QTest::newRow("brackets") << "[busy]" << true;
        QTest::newRow("room announcement, any case") << "i Am In The Room lobby" << true;
        QTest::newRow("room announcement after a blank") << " I am in the room" << false;
        QTest::newRow("do not disturb") << "please donot distrub me" << true;
        QTest::newRow("away") << "Away now" << true;
        QTest::newRow("letters and blanks") << "Gone fishing" << false;
    }

    void reservedCustomMessages()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reserved);
        // IsReserved is checked alone, with no window or server involved.
        QCOMPARE(CustomMessageRules::IsReserved(typed), reserved);
    }

    void customMessagesMadeListedSetAndRemoved()
    {
        const std::unique_ptr<TestClient> bob = Member(QStringLiteral("bob"), QStringLiteral("secret-bob"));
        QVERIFY(bob);
        const auto c = NewClient();
        QVERIFY(c->LogIn(QStringLiteral("judy"), QStringLiteral("secret-judy")));
        // bob has judy as a contact, so judy's login shows up in bob's view; waiting for it lets
        // bob's later checks start from judy's plain name.
        QVERIFY(
            QTest::qWaitFor([&] { return bob->View.OnlineNames().contains(QStringLiteral("judy")); }, 10000));

        QAction *create = nullptr;
        QAction *manage = nullptr;
        // The two menu items are found by their texts, & mnemonic included.
        for (QAction *action : c->client.window->pmUserStatus->actions()) {
            if (action->text() == u"&Create Custom Message")
                create = action;
            if (action->text() == u"&Manage Your Customer Messages")
                manage = action;
        }
        QVERIFY(create && create->isVisible() && manage && manage->isVisible());

        create->trigger();
        TfrmCustomMessage *form = c->windows->CustomMessageForm();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Create Custom Message For Buddy List"));
        // A text of blanks gets the prompt; "back-soon" has a dash and is refused as reserved with
        // a warning. The window stays open after both.
        form->txtMessage->setText(QStringLiteral("   "));
        QTest::mouseClick(form->btnMake, Qt::LeftButton);
        form->txtMessage->setText(QStringLiteral("back-soon"));
        QTest::mouseClick(form->btnMake, Qt::LeftButton);
        QCOMPARE(
            c->dialogs().Texts(),
            (QStringList{"Please Enter Custom Message For Buddy List",
                         "Error: This Custom Message is reserved, or disallowed words.\nPlease try again!"}));
        QCOMPARE(c->dialogs().shown.last().kind, Dialogs::Kind::Warning);
        QVERIFY(form->isVisible());

        // Accepted: the server's answer closes the window.
        form->txtMessage->setText(QStringLiteral("  Gone fishing "));
        QTest::mouseClick(form->btnMake, Qt::LeftButton);
        // The window closes only on the server's answer.
        QVERIFY(QTest::qWaitFor([&] { return c->windows->CustomMessageForm() == nullptr; }, 10000));
        create->trigger();
        c->windows->CustomMessageForm()->txtMessage->setText(QStringLiteral("At the cinema"));
        // MakeMessageClick does what the button click does.
        c->windows->CustomMessageForm()->MakeMessageClick();
        QVERIFY(QTest::qWaitFor([&] { return c->windows->CustomMessageForm() == nullptr; }, 10000));
        // Neither refused text reached the server (it would have answered with a box).
        QCOMPARE(c->dialogs().shown.size(), 2);

        manage->trigger();
        TfrmManageCustom *manager = c->windows->ManageCustomForm();
        QVERIFY(manager && manager->isVisible());
        QCOMPARE(manager->windowTitle(), QStringLiteral("Manange Custom Message"));
        // The list is filled from the server's answer, so it is waited for; the order is creation
        // order.
        QVERIFY(QTest::qWaitFor([&] { return manager->ListBox1->count() == 2; }, 10000));
        QCOMPARE(ListTexts(manager->ListBox1), (QStringList{"Gone fishing", "At the cinema"}));

        c->dialogs().shown.clear();
        manager->SetMessageClick();
        // Set with no row chosen prompts instead of sending.
        QCOMPARE(c->dialogs().Texts(), QStringList{"Please Select Your Custom Message"});
        manager->RemoveMessageClick(); // nothing selected: nothing happens
        QCOMPARE(manager->ListBox1->count(), 2);

        // Set: the contacts see the message in brackets after the name.
        manager->ListBox1->setCurrentRow(0);
        // bob then sees the message in brackets after judy's name, and judy's own status field
        // shows it the same way.
        QTest::mouseClick(manager->btnSet, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] { return bob->View.OnlineNames().contains(QStringLiteral("judy[Gone fishing]")); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return c->client.window->edStatusMsg->text() == u"[Gone fishing]"; },
                                10000));

        // Remove: off the list, off the server, and the contacts see the plain name.
        QTest::mouseClick(manager->btnRemove, Qt::LeftButton);
        QCOMPARE(ListTexts(manager->ListBox1), QStringList{"At the cinema"});
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList names = bob->View.OnlineNames();
                return names.contains(QStringLiteral("judy")) &&
                       !names.contains(QStringLiteral("judy[Gone fishing]"));
            },
            10000));
        manager->close();
        QVERIFY(QTest::qWaitFor([&] { return c->windows->ManageCustomForm() == nullptr; }, 5000));
        // Reopening asks the server again and gets only the remaining message.
        manager = c->windows->ShowManageCustom();
        QVERIFY(QTest::qWaitFor([&] { return manager->ListBox1->count() == 1; }, 10000));
        QCOMPARE(ListTexts(manager->ListBox1), QStringList{"At the cinema"});
    }
};

// QTEST_MAIN builds the application and runs the test object's slots; the moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestContactWindows)
#include "tst_contactwindows.moc"
