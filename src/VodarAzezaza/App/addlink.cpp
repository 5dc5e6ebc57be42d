#include "addlink.h"

#include "textfile.h"
#include "textutil.h"

#include <QLocale>
#include <QUrlQuery>

namespace {

const QString ownScheme = QStringLiteral("vodarazezaza");

struct QueryItem {
    QString name;
    std::optional<QString> value;  // none without "="
};

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Percent-decoded UTF-8; none for a stray "%" or bytes that are no UTF-8. "+" stays "+".
std::optional<QString> decodeComponent(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        i += 2;
    }
    return pemby::decodeUtf8Strict(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// The query items of "vodarazezaza://add?...", read from the link as written: QUrl
// would lower-case the scheme and the host, and a link in capitals is not ours. None
// for any other link, and for one without a query.
std::optional<QList<QueryItem>> addLinkItems(QStringView link)
{
    const QString prefix = ownScheme + QStringLiteral("://");
    if (!link.startsWith(prefix))
        return std::nullopt;
    QStringView rest = link.mid(prefix.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    QStringView host = rest.left(end);
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.mid(at + 1);
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0)
        host = host.left(colon);
    if (host != u"add")
        return std::nullopt;
    rest = rest.mid(end);
    const qsizetype question = rest.indexOf(u'?');
    const qsizetype hash = rest.indexOf(u'#');
    if (question < 0 || (hash >= 0 && hash < question))
        return std::nullopt;
    QStringView query = rest.mid(question + 1);
    if (hash >= 0)
        query = query.left(hash - question - 1);
    if (query.isEmpty())
        return std::nullopt;

    QList<QueryItem> items;
    for (QStringView piece : query.split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        const auto name = decodeComponent(equals < 0 ? piece : piece.left(equals));
        if (!name)
            return std::nullopt;
        QueryItem item{*name, std::nullopt};
        if (equals >= 0) {
            item.value = decodeComponent(piece.mid(equals + 1));
            if (!item.value)
                return std::nullopt;
        }
        items.append(item);
    }
    return items;
}

QString tooMuch()
{
    return QStringLiteral("Too much at once. Nothing added.");
}

// 1000 as the toasts write it: 1,000.
QString grouped(qsizetype n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(n));
}

// The first item of that name decides; without a value it counts as absent.
std::optional<QString> valueOf(const QList<QueryItem>& items, QStringView name)
{
    for (const QueryItem& item : items) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

} // namespace

bool isOpenableLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https")
        return !url.host().isEmpty();
    return scheme == u"mailto" || scheme == ownScheme;
}

namespace {

// The fields of a mail link that every mail program reads alike (RFC 6068): anything
// else a link from elsewhere asks of the mail program (a file of ours to attach, a
// hidden copy) is not ours to pass on, whatever it is called.
bool isCommonMailField(const QString& encodedName)
{
    const QString name = QUrl::fromPercentEncoding(encodedName.toUtf8()).toLower();
    return name == u"to" || name == u"cc" || name == u"subject" || name == u"body";
}

// The addresses of a mail link's field, each as written, none blank.
QStringList addressesOf(const QString& decoded)
{
    QStringList addresses;
    for (const QString& piece : decoded.split(u',')) {
        const QString address = piece.trimmed();
        if (!address.isEmpty())
            addresses.append(address);
    }
    return addresses;
}

} // namespace

QUrl outgoingLink(const QUrl& url)
{
    if (url.scheme() != u"mailto" || !url.hasQuery())
        return url;
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    QUrlQuery kept;
    for (const auto& [key, value] : items) {
        if (isCommonMailField(key))
            kept.addQueryItem(key, value);
    }
    QUrl out = url;
    out.setQuery(kept.isEmpty() ? QString() : kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return out;
}

std::optional<QString> linkDestination(const QString& link)
{
    if (!isOpenableLink(link))
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (url.scheme() == ownScheme)
        return std::nullopt;
    if (url.scheme() == u"mailto") {
        // Every recipient the mail goes to as it is handed on, copies too.
        QStringList to = addressesOf(url.path(QUrl::FullyDecoded));
        QStringList cc;
        const QUrlQuery query(outgoingLink(url));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            const QString name = key.toLower();
            if (name == u"to")
                to += addressesOf(value);
            else if (name == u"cc")
                cc += addressesOf(value);
        }
        QString where = to.isEmpty() ? QStringLiteral("a new mail") : to.join(QStringLiteral(", "));
        if (!cc.isEmpty())
            where += QStringLiteral(" (cc ") + cc.join(QStringLiteral(", ")) + u')';
        return where;
    }
    // The encoded form of a host cannot pass for another one in look-alike letters.
    return url.host(QUrl::FullyEncoded);
}

bool isOwnLink(const QUrl& url)
{
    return url.scheme() == ownScheme;
}

std::optional<AddLink> AddLink::read(const QString& link)
{
    if (link.size() > maxText)
        return std::nullopt;
    const auto items = addLinkItems(link);
    if (!items)
        return std::nullopt;

    AddLink request;
    if (valueOf(*items, u"handoff")) {
        request.handoff = true;
    } else if (const auto payload = valueOf(*items, u"things")) {
        if (payload->size() > maxPayload) {
            request.refused = tooMuch();
        } else {
            request.things = PembyThings::thingsFromLinkPayload(*payload).value_or(QList<PembyThing>());
            request.refused = pastTheCaps(request.things);
            if (request.refused)
                request.things.clear();
        }
    } else if (const auto title = valueOf(*items, u"title")) {
        PembyThing thing;
        thing.title = pemby::titleText(*title);
        thing.note = valueOf(*items, u"note").value_or(QString());
        thing.link = valueOf(*items, u"from");
        if (!thing.title.isEmpty()) {
            request.refused = pastTheCaps({thing});
            if (!request.refused)
                request.things.append(thing);
        }
    }
    keepOpenableLinks(request.things);
    const std::optional<QString> dayText = valueOf(*items, u"day");
    request.day = dayText ? Day::fromIso(*dayText) : std::nullopt;
    request.toList = valueOf(*items, u"list").has_value();
    return request;
}

std::optional<QString> AddLink::pastTheCaps(const QList<PembyThing>& things)
{
    const auto nothing = [](const QString& what) { return what + QStringLiteral(". Nothing added."); };
    if (things.size() > maxThings)
        return nothing(QStringLiteral("More than ") + grouped(maxThings) + QStringLiteral(" things at once"));
    for (const PembyThing& thing : things) {
        if (thing.title.size() > maxTitle)
            return nothing(QStringLiteral("A title over ") + grouped(maxTitle) + QStringLiteral(" characters"));
        if (thing.note.size() > maxNote)
            return nothing(QStringLiteral("A note over ") + grouped(maxNote) + QStringLiteral(" characters"));
        if (thing.steps.size() > maxSteps)
            return nothing(QStringLiteral("More than ") + grouped(maxSteps) + QStringLiteral(" steps to a thing"));
        for (const PembyStep& step : thing.steps) {
            if (step.title.size() > maxTitle)
                return nothing(QStringLiteral("A step over ") + grouped(maxTitle) + QStringLiteral(" characters"));
        }
    }
    return std::nullopt;
}

void AddLink::keepOpenableLinks(QList<PembyThing>& things)
{
    // What comes from outside keeps only a link the planner would open.
    for (PembyThing& thing : things) {
        if (thing.link && (thing.link->size() > maxFrom || !isOpenableLink(*thing.link)))
            thing.link.reset();
    }
}
