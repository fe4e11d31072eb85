#pragma once

#include <QHash>
#include <QString>

// The site's page templates: HTML files in DIR/web/, written with the built-in defaults
// the first time each is needed, so that an administrator can restyle the site by
// editing them. "{{key}}" takes a value HTML-escaped; "{{{key}}}" takes a fragment the
// site has built itself (already escaped) as it is. Every page is a body template
// placed into "layout.html" as {{{content}}} with its {{title}}.
class WebTemplates
{
public:
    explicit WebTemplates(const QString &dataDir);

    QString Page(const QString &name, const QString &title, const QHash<QString, QString> &values = {},
                 const QHash<QString, QString> &fragments = {});
    // One template filled in, without the layout.
    QString Fill(const QString &name, const QHash<QString, QString> &values,
                 const QHash<QString, QString> &fragments = {});

    // The names of the built-in templates.
    static QStringList Names();

private:
    QString Template(const QString &name);

    QString m_folder;
    QHash<QString, QString> m_loaded;
};

// Text as HTML: & < > " ' become entities, so a value can stand in text and in a
// quoted attribute alike.
QString HtmlEscape(const QString &text);
