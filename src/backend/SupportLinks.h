#pragma once

#include <QString>
#include <QUrl>

// The links the app hands to the desktop to leave it: the store's review page, a page of
// the maker's, a support or feedback mail. Shared by the settings and the milestone card.
namespace SupportLinks {

// "<store base>/app/id<identifier>?action=write-review". The identifier is not checked: an
// empty one still makes a link (which the store cannot resolve); other characters than
// letters, digits and "._-" are percent-encoded so they stay inside the path.
QUrl reviewUrl(const QString &identifier);

// The page at text when it is an absolute http or https link with a host, or a mailto link;
// empty otherwise (file:, javascript:, relative or unparsable text).
QUrl outsideLink(const QString &text);

// "mailto:<address>?subject=<subject>&body=<body>". Each part is percent-encoded on its own
// with the characters a query allows, less the query's own delimiters ("&", "=", "?", "+",
// "#"), so such characters in a part stay text; spaces, line feeds and square brackets are
// encoded, parentheses, colons and commas stay. An empty address leaves the recipient open.
QUrl mailUrl(const QString &address, const QString &subject, const QString &body);

// "[<name> - Version: <version> - OS: <system>]": the running program's display name (else
// its name, else "App"), its version (else "Unknown") and the system's pretty name.
QString supportSubject();
QString supportSubject(const QString &name, const QString &version, const QString &system);

} // namespace SupportLinks
