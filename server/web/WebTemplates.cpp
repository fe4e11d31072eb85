/*
 * Supplies the site's HTML templates by name and fills them with values. A template comes from the
 * in-memory cache, else from a file in the "web" folder under the data directory, else from the
 * built-in default, which is then also written to that folder for editing. Filling replaces
 * {{key}} with the escaped value and {{{key}}} with a fragment of HTML as given. Page fills the
 * named template first and then puts the result into layout.html as its content, with the title.
 */
#include "WebTemplates.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// The page colour of the client (#ffffff) and plain HTML 4 markup that Qt's rich-text
// panes lay out as a browser does; no scripts anywhere.
const QHash<QString, QString> &Defaults()
{
    // Built once on first use; its keys are also what Names() lists. A triple-brace slot is one
    // where the caller passes HTML it has already built, such as the problems list or the photo.
    static const QHash<QString, QString> defaults{
        {QStringLiteral("layout.html"),
         QStringLiteral(
             "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>{{title}}</title>\n</head>\n"
             "<body bgcolor=\"#ffffff\" text=\"#000000\" style=\"background-color:#ffffff; color:#000000; "
             "font-family:Tahoma, Arial, sans-serif; font-size:10pt; margin:12px\">\n"
             "<h2 style=\"color:#1f4e79\">{{title}}</h2>\n{{{content}}}\n</body>\n</html>\n")},
        {QStringLiteral("home.html"),
         QStringLiteral("<p>Welcome to Parlomex.</p>\n<ul>\n"
                        "<li><a href=\"/NewAccount.pmx\">Register a new account</a></li>\n"
                        "<li><a href=\"/ForgetPassword.pmx\">Forgot your password?</a></li>\n"
                        "<li><a href=\"/EditProfile.pmx\">Edit your profile</a></li>\n"
                        "<li><a href=\"/Messages.pmx\">Messages</a></li>\n"
                        "<li><a href=\"/Support.pmx\">Support</a></li>\n</ul>\n")},
        {QStringLiteral("profile.html"),
         QStringLiteral("<table cellpadding=\"4\" cellspacing=\"0\">\n<tr>\n"
                        "<td valign=\"top\">{{{photo}}}</td>\n<td valign=\"top\">\n"
                        "<p style=\"font-size:14pt\"><b>{{name}}</b></p>\n"
                        "<p>{{{flag}}} {{country}}</p>\n<p>{{sex}}</p>\n<p>{{age}}</p>\n"
                        "</td>\n</tr>\n</table>\n<h3>About</h3>\n<p>{{{about}}}</p>\n")},
        // A strip about 70 pixels high: a whole page of its own, without the layout.
        {QStringLiteral("banner.html"),
         QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Parlomex</title>\n"
                        "</head>\n<body bgcolor=\"#ffffff\" text=\"#000000\" style=\"background-color:#ffffff; "
                        "color:#000000; font-family:Tahoma, Arial, sans-serif; font-size:10pt; margin:2px\">\n"
                        "<table width=\"100%\" cellpadding=\"2\"><tr><td align=\"center\">"
                        "{{{picture}}} {{{text}}}</td></tr></table>\n</body>\n</html>\n")},
        {QStringLiteral("messages.html"),
         QStringLiteral("<h3>News</h3>\n{{{news}}}\n<h3>Today</h3>\n{{{tickers}}}\n")},
        {QStringLiteral("text.html"), QStringLiteral("<p>{{text}}</p>\n")},
        {QStringLiteral("live.html"),
         QStringLiteral("<p><b>{{name}}</b></p>\n<p>{{welcome}}</p>\n<p>{{static}}</p>\n")},
        {QStringLiteral("notice.html"), QStringLiteral("<p>{{text}}</p>\n{{{more}}}\n")},
        {QStringLiteral("register.html"),
         QStringLiteral(
             "{{{problems}}}\n<form method=\"post\" action=\"{{action}}\">\n"
             "<input type=\"hidden\" name=\"csrf\" value=\"{{csrf}}\">\n<table cellpadding=\"3\">\n"
             "<tr><td>Member name</td><td><input type=\"text\" name=\"name\" maxlength=\"32\" value=\"{{name}}\"></td></tr>\n"
             "<tr><td>Password</td><td><input type=\"password\" name=\"password\" maxlength=\"128\"></td></tr>\n"
             "<tr><td>Password again</td><td><input type=\"password\" name=\"password2\" maxlength=\"128\"></td></tr>\n"
             "<tr><td>E-mail</td><td><input type=\"text\" name=\"email\" maxlength=\"254\" value=\"{{email}}\"></td></tr>\n"
             "<tr><td></td><td><input type=\"submit\" value=\"Create account\"></td></tr>\n"
             "</table>\n</form>\n<p>The e-mail address is only used to send you a link when you forget "
             "your password; nobody else sees it.</p>\n")},
        {QStringLiteral("forgot.html"),
         QStringLiteral("{{{problems}}}\n<p>Give your member name or the e-mail address of your account. "
                        "We mail you a link to choose a new password.</p>\n"
                        "<form method=\"post\" action=\"/ForgetPassword.pmx\">\n"
                        "<input type=\"hidden\" name=\"csrf\" value=\"{{csrf}}\">\n"
                        "<p><input type=\"text\" name=\"who\" maxlength=\"254\"> "
                        "<input type=\"submit\" value=\"Send the link\"></p>\n</form>\n")},
        {QStringLiteral("reset.html"),
         QStringLiteral(
             "{{{problems}}}\n<form method=\"post\" action=\"/ResetPassword.pmx\">\n"
             "<input type=\"hidden\" name=\"csrf\" value=\"{{csrf}}\">\n"
             "<input type=\"hidden\" name=\"token\" value=\"{{token}}\">\n<table cellpadding=\"3\">\n"
             "<tr><td>New password</td><td><input type=\"password\" name=\"password\" maxlength=\"128\"></td></tr>\n"
             "<tr><td>Password again</td><td><input type=\"password\" name=\"password2\" maxlength=\"128\"></td></tr>\n"
             "<tr><td></td><td><input type=\"submit\" value=\"Set the password\"></td></tr>\n</table>\n</form>\n")},
        {QStringLiteral("editprofile.html"),
         QStringLiteral(
             "{{{problems}}}\n<form method=\"post\" action=\"/EditProfile.pmx\">\n"
             "<input type=\"hidden\" name=\"csrf\" value=\"{{csrf}}\">\n<table cellpadding=\"3\">\n"
             "<tr><td>Member name</td><td><input type=\"text\" name=\"name\" maxlength=\"32\" value=\"{{name}}\"></td></tr>\n"
             "<tr><td>Password</td><td><input type=\"password\" name=\"password\" maxlength=\"128\"></td></tr>\n"
             "<tr><td valign=\"top\">About you</td><td><textarea name=\"about\" rows=\"6\" cols=\"40\">{{about}}</textarea></td></tr>\n"
             "<tr><td></td><td><input type=\"submit\" value=\"Save\"></td></tr>\n</table>\n</form>\n"
             "<p>Your photo is set in the program: double-click the picture in its main window.</p>\n")},
    };
    return defaults;
}

// A key missing from the hash is replaced by an empty string, because QHash::value returns a
// default QString. Example: "<p>{{text}}</p>" with text "a<b" gives "<p>a&lt;b</p>".
QString Fill(const QString &text, const QHash<QString, QString> &values, const QHash<QString, QString> &fragments)
{
    // One pass over the template, so that a value holding "{{key}}" stays text.
    static const QRegularExpression place(QStringLiteral("\\{\\{\\{(\\w+)\\}\\}\\}|\\{\\{(\\w+)\\}\\}"));
    QString result;
    result.reserve(text.size() * 2);
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = place.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // `at` marks the end of the previous match; the literal text between matches is copied
        // unchanged.
        result += QStringView(text).mid(at, match.capturedStart() - at);
        // Capture 1 is set only by the triple-brace alternative.
        if (match.hasCaptured(1))
            result += fragments.value(match.captured(1));
        else
            result += HtmlEscape(values.value(match.captured(2)));
        at = match.capturedEnd();
    }
    // The tail after the last match; a template with no slots is copied whole.
    result += QStringView(text).mid(at);
    return result;
}

} // namespace

// Replaces the five characters that could end a quoted attribute, whether double or single quoted,
// or open a tag or entity; every other character is copied. The reserve allows one in eight
// characters to grow.
QString HtmlEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += QStringLiteral("&amp;"); break;
        case u'<': escaped += QStringLiteral("&lt;"); break;
        case u'>': escaped += QStringLiteral("&gt;"); break;
        case u'"': escaped += QStringLiteral("&quot;"); break;
        case u'\'': escaped += QStringLiteral("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Only the folder path is built here; nothing is read or created until a template is first asked
// for.
WebTemplates::WebTemplates(const QString &dataDir) : m_folder(QDir(dataDir).filePath(QStringLiteral("web")))
{
}

QStringList WebTemplates::Names()
{
    // QHash keys come in no set order.
    return Defaults().keys();
}

QString WebTemplates::Template(const QString &name)
{
    // Once loaded, the cached text is returned, so this object does not read a file again after
    // the first load.
    if (const auto found = m_loaded.constFind(name); found != m_loaded.cend())
        return *found;
    const QString path = QDir(m_folder).filePath(name);
    QString text;
    QFile file(path);
    // The whole file is read as UTF-8, and an existing file wins over the default even when it is
    // empty.
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
    } else {
        // A name with no default gives an empty text, and an empty file is written under that
        // name.
        text = Defaults().value(name);
        // Written for the administrator to edit; the site works from the default
        // should the folder not be writable.
        QDir().mkpath(m_folder);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so an
        // interrupted write leaves no half file. Failing to open or commit is ignored, and the
        // default is still used and cached.
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(text.toUtf8());
            out.commit();
        }
    }
    // Cached whether the text came from the file or from the default.
    m_loaded.insert(name, text);
    return text;
}

QString WebTemplates::Fill(const QString &name, const QHash<QString, QString> &values,
                           const QHash<QString, QString> &fragments)
{
    // The leading :: picks the function in the unnamed namespace; without it, the member overloads
    // named Fill hide it and that call would not compile.
    return ::Fill(Template(name), values, fragments);
}

QString WebTemplates::Page(const QString &name, const QString &title, const QHash<QString, QString> &values,
                           const QHash<QString, QString> &fragments)
{
    // The page's own template is filled first, with its values escaped. Its result goes into the
    // layout as a fragment, so it is not escaped a second time, while the title goes in as a value
    // and is escaped in both of the layout's title slots.
    const QString content = Fill(name, values, fragments);
    return ::Fill(Template(QStringLiteral("layout.html")), {{QStringLiteral("title"), title}},
                  {{QStringLiteral("content"), content}});
}
