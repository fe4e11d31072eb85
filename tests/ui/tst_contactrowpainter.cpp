/*
 * Checks what ContactRowPainter would draw for each kind of contact tree row, without painting
 * anything. Draw returns a list of steps, and Describe flattens each step into one line that can
 * be compared. Each test gets a new TDM on the temporary folder, fills its online table
 * (AUserTable) or its offline table (PUserTable), and draws TIMData rows built by Row. Kinds AIM
 * and PIM are the group rows, and AIMU and PIMU the online and offline contacts. The painter keeps
 * auto-expand state from one Draw call to the next, so the last test draws with one painter
 * several times, in order.
 */
#include "ContactRowPainter.h"
#include "TDM.h"

#include <QTemporaryDir>
#include <QTest>

// What each contact tree row draws: pictures and texts at their positions, in order,
// read from the local user tables.
class TestContactRowPainter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in init and destroyed in cleanup, before the next test opens the same folder.
    std::unique_ptr<TDM> m_dm;

    // One line per step: "picture X Y N" (N the picture's number) or
    // "text X Y TEXT COLOUR FONT".
    static QStringList Describe(const QList<ContactDrawStep> &steps)
    {
        QStringList lines;
        for (const ContactDrawStep &s : steps) {
            if (s.StepKind == ContactDrawStep::Kind::Picture)
                lines << QString("picture %1 %2 %3").arg(s.X).arg(s.Y).arg(int(s.Picture));
            else
                lines << QString("text %1 %2 %3 %4 %5").arg(s.X).arg(s.Y).arg(s.Text, s.Colour.name(), s.FontName);
        }
        return lines;
    }

    // Builds an expected picture line the way Describe does, with the enum value printed as a
    // number.
    static QString Pic(int x, int y, TResForm::Picture picture)
    {
        return QString("picture %1 %2 %3").arg(x).arg(y).arg(int(picture));
    }

    // Kind decides how the painter treats the row. Colour defaults to 0, which prints as black in
    // these cases.
    static TIMData Row(const QString &kind, const QString &text, int colour = 0)
    {
        TIMData row;
        row.Kind = kind;
        row.DisplayText = text;
        row.Colour = colour;
        return row;
    }

    void AddOnline(const QString &name, const QString &status, const QString &icon)
    {
        // Status is the third field and icon the sixth. The other fields are fixed values.
        QVERIFY(m_dm->AUserTable.AppendRecord({name, "276", status, "M", "30", icon, "7"}));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_dm = std::make_unique<TDM>(m_dir.path() + "/");
    }

    void cleanup() { m_dm.reset(); }

    void groupRowsShowTheirCounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("offline");
        QTest::addColumn<QStringList>("expected");

        // A collapsed group draws GroupDown and an expanded one GroupUp, both at x 5.
        const QString up = Pic(5, 0, TResForm::Picture::GroupUp);
        const QString down = Pic(5, 0, TResForm::Picture::GroupDown);
        // The online count is written with a blank before the closing parenthesis and the offline
        // count without one. With both tables empty, both counts are 0.
        QTest::newRow("online, both tables empty")
            << "AIM" << false << 0 << 0 << QStringList{down, "text 20 1 Online Buddies (0 ) #000000 Tahoma"};
        QTest::newRow("offline, both tables empty")
            << "PIM" << false << 0 << 0 << QStringList{down, "text 20 1 Offline Buddies (0) #000000 Tahoma"};
        // Each group counts only its own table, so 2 online rows and 3 offline rows show as 2 and
        // 3.
        QTest::newRow("online counts the online table")
            << "AIM" << true << 2 << 3 << QStringList{up, "text 20 1 Online Buddies (2 ) #000000 Tahoma"};
        QTest::newRow("offline counts the offline table")
            << "PIM" << true << 2 << 3 << QStringList{up, "text 20 1 Offline Buddies (3) #000000 Tahoma"};
    }

    void groupRowsShowTheirCounts()
    {
        QFETCH(QString, kind);
        QFETCH(bool, expanded);
        QFETCH(int, online);
        QFETCH(int, offline);
        QFETCH(QStringList, expected);
        for (int i = 0; i < online; ++i)
            AddOnline("on" + QString::number(i), "ONLINE", "");
        for (int i = 0; i < offline; ++i)
            QVERIFY(m_dm->PUserTable.AppendRecord({"off" + QString::number(i)}));

        ContactRowPainter painter(*m_dm);
        // The caption is only the hint: the drawn title never shows it.
        TIMData row = Row(kind, " Caption ");
        QCOMPARE(Describe(painter.Draw(row, expanded).Steps), expected);
    }

    void onlineContact_data()
    {
        QTest::addColumn<QString>("displayText");
        QTest::addColumn<QString>("status");  // of the table row; "-" for no table row
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QStringList>("expected");

        using P = TResForm::Picture;
        // For an online contact, the status picture goes at x 21 and a plain name at x 44. The
        // status word in the table row picks the picture.
        QTest::newRow("plain name")
            << "Ann" << "ONLINE" << "" << 0 << QStringList{Pic(21, 0, P::StatusOnline), "text 44 0 Ann #000000 Tahoma"};
        QTest::newRow("away, icon murmel")
            << "Ann" << "AWAY" << "murmel" << 0 << QStringList{Pic(21, 0, P::StatusAway), "text 44 0 Ann #000000 Tahoma"};
        // Here icon 5 moves the picture down to y 2. Empty, blank and murmel icons keep it at y 0.
        QTest::newRow("do not disturb, other icon lowers the picture")
            << "Ann" << "DND" << "5" << 0 << QStringList{Pic(21, 2, P::StatusDoNotDisturb), "text 44 0 Ann #000000 Tahoma"};
        QTest::newRow("invisible")
            << "Ann" << "INV" << " " << 0 << QStringList{Pic(21, 0, P::StatusInvisible), "text 44 0 Ann #000000 Tahoma"};
        // An unknown status word draws the online picture.
        QTest::newRow("unknown presence word")
            << "Ann" << "BUSY" << "" << 0 << QStringList{Pic(21, 0, P::StatusOnline), "text 44 0 Ann #000000 Tahoma"};
        // A name followed by a bracketed message is split into two texts: the name at x 40 instead
        // of 44, and the message at x 70.
        QTest::newRow("three-letter name with a message")
            << "Bob[at lunch]" << "ONLINE" << "" << 0
            << QStringList{Pic(21, 0, P::StatusOnline), "text 40 0 Bob #000000 Tahoma",
                           "text 70 0 [at lunch] #000000 Tahoma"};
        // The row's colour is read with the low byte as red, so 0xFF0000 prints as #0000ff here
        // and 0x0000FF as #ff0000 below.
        QTest::newRow("room message in blue, name in its colour")
            << "Bob[:I AM IN The ROOM Lobby]" << "ONLINE" << "" << 0xFF0000
            << QStringList{Pic(21, 0, P::StatusOnline), "text 40 0 Bob #0000ff Tahoma",
                           "text 70 0 [:I AM IN The ROOM Lobby] #0000ff Tahoma"};
        // Without a closing bracket only the name part is drawn, still at x 40.
        QTest::newRow("message without closing bracket: name only")
            << "Bob[at lunch" << "ONLINE" << "" << 0
            << QStringList{Pic(21, 0, P::StatusOnline), "text 40 0 Bob #000000 Tahoma"};
        QTest::newRow("text after the message is not drawn")
            << "Bob[x] tail" << "ONLINE" << "" << 0
            << QStringList{Pic(21, 0, P::StatusOnline), "text 40 0 Bob #000000 Tahoma", "text 70 0 [x] #000000 Tahoma"};
        // The name part keeps its trailing blank, so it draws as "Al " and the message still
        // starts at x 70.
        QTest::newRow("name part keeps its blank: the message moves right")
            << "Al [hi]" << "ONLINE" << "" << 0
            << QStringList{Pic(21, 0, P::StatusOnline), "text 40 0 Al  #000000 Tahoma", "text 70 0 [hi] #000000 Tahoma"};
        // Without a table row there is no picture, and the text stays at x 44.
        QTest::newRow("not in the table: text only, in the row's colour")
            << "Ann" << "-" << "" << 0x0000FF << QStringList{"text 44 0 Ann #ff0000 Tahoma"};
    }

    void onlineContact()
    {
        QFETCH(QString, displayText);
        QFETCH(QString, status);
        QFETCH(QString, icon);
        QFETCH(int, colour);
        QFETCH(QStringList, expected);
        if (status != "-")
            AddOnline(displayText, status, icon);

        ContactRowPainter painter(*m_dm);
        TIMData row = Row("AIMU", displayText, colour);
        QCOMPARE(Describe(painter.Draw(row, false).Steps), expected);
    }

    void onlineContactTakesItsStatusFromTheTable()
    {
        AddOnline("Ann", "AWAY", "");
        ContactRowPainter painter(*m_dm);
        TIMData row = Row("AIMU", "Ann");
        row.Status = "ONLINE";
        // Draw writes the table's status back into the row, replacing the caller's ONLINE with
        // AWAY.
        painter.Draw(row, false);
        QCOMPARE(row.Status, QString("AWAY"));

        // Names match whole: a row whose name only begins with the text is not this one.
        TIMData shorter = Row("AIMU", "An");
        shorter.Status = "ONLINE";
        QCOMPARE(Describe(painter.Draw(shorter, false).Steps), QStringList{"text 44 0 An #000000 Tahoma"});
        QCOMPARE(shorter.Status, QString("ONLINE"));
    }

    void offlineContactIsGrey_data()
    {
        QTest::addColumn<bool>("inTable");
        QTest::addColumn<QStringList>("expected");
        // An offline contact draws the invisible picture at x 16 and its full text at x 40, in
        // grey.
        QTest::newRow("in the offline table")
            << true << QStringList{Pic(16, 0, TResForm::Picture::StatusInvisible), "text 40 0 Carl[x] #808080 Tahoma"};
        QTest::newRow("not in the table") << false << QStringList{"text 40 0 Carl[x] #808080 Tahoma"};
    }

    void offlineContactIsGrey()
    {
        QFETCH(bool, inTable);
        QFETCH(QStringList, expected);
        if (inTable)
            QVERIFY(m_dm->PUserTable.AppendRecord({"Carl[x]"}));
        ContactRowPainter painter(*m_dm);
        // The colour of an offline contact is never used, nor its bracketed part split.
        TIMData row = Row("PIMU", "Carl[x]", 0xFF);
        QCOMPARE(Describe(painter.Draw(row, false).Steps), expected);
    }

    void contactTextsUseTheFontSetting()
    {
        // Contact texts use TDM's FontName, while group captions stay in Tahoma whatever FontName
        // is set to.
        m_dm->FontName = "DejaVu Sans";
        ContactRowPainter painter(*m_dm);
        TIMData contact = Row("PIMU", "Carl");
        TIMData group = Row("PIM", " Offline ");
        QCOMPARE(painter.Draw(contact, false).Steps.last().FontName, QString("DejaVu Sans"));
        QCOMPARE(painter.Draw(group, false).Steps.last().FontName, QString("Tahoma"));
        // Every step of a contact row is bold at 8 points.
        for (const ContactDrawStep &step : painter.Draw(contact, false).Steps)
            QVERIFY(step.Bold && step.PointSize == 8);
    }

    void autoExpandHappensUntilAnExpandedRowIsDrawn()
    {
        ContactRowPainter painter(*m_dm);
        TIMData online = Row("AIM", " Online ");
        TIMData offline = Row("PIM", " Offline ");
        TIMData contact = Row("AIMU", "Ann");

        // A new painter starts with auto-expand pending. Only a collapsed online group asks for
        // everything to be expanded, and asking does not clear the pending flag.
        QVERIFY(painter.AutoExpandPending());
        QVERIFY(!painter.Draw(offline, false).ExpandAll); // only the online group asks
        QVERIFY(!painter.Draw(contact, false).ExpandAll);
        QVERIFY(painter.Draw(online, false).ExpandAll);
        QVERIFY(painter.AutoExpandPending());

        // Once expanded rows are drawn, the user's collapsing is left alone.
        QVERIFY(!painter.Draw(offline, true).ExpandAll);
        // Drawing any row expanded clears the flag, and after that a collapsed online group no
        // longer asks.
        QVERIFY(!painter.AutoExpandPending());
        QVERIFY(!painter.Draw(online, false).ExpandAll);
    }
};

QTEST_MAIN(TestContactRowPainter)
#include "tst_contactrowpainter.moc"
