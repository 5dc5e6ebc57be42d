/*
 * Provides the shared spell checker and the checking logic that sits above any dictionary backend.
 * shared() returns the checker a caller set through setShared(), or else an Enchant checker made
 * on first use and deleted when the application object goes. check() splits a paragraph into
 * checkable words, tries them in the first language, and tries the other languages only when most
 * words fail. Suggestions, learning and ignoring first check the language index against
 * languages(). chooseLanguage() and ownTag() pick a dictionary name from the desktop's languages.
 */
#include "spellchecker.h"

#include "enchantspellchecker.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A QPointer, so a set checker that has been deleted reads as null and shared() falls back to
// Enchant.
QPointer<SpellChecker>& chosen()
{
    static QPointer<SpellChecker> checker;
    return checker;
}

// Made on first use, so a program that shows no note never loads a dictionary; let
// go with the application object, while the libraries it shares with Qt are whole.
EnchantSpellChecker*& enchantChecker()
{
    static EnchantSpellChecker* checker = nullptr;
    return checker;
}

void dropEnchant()
{
    // The pointer is cleared before the delete, so a later enchant() would build a new checker
    // instead of returning a dangling one.
    delete std::exchange(enchantChecker(), nullptr);
}

SpellChecker* enchant()
{
    if (!enchantChecker()) {
        enchantChecker() = new EnchantSpellChecker;
        // This is registered only when a checker is built, so each checker is freed once.
        qAddPostRoutine(dropEnchant);
    }
    return enchantChecker();
}

bool hasLetter(QStringView text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// Whether the run without spaces around [from, to) is an address of some kind: its
// words are no words of the language.
bool inAddress(QStringView paragraph, int from, int to)
{
    int start = from, end = to;
    while (start > 0 && !paragraph[start - 1].isSpace())
        --start;
    while (end < paragraph.size() && !paragraph[end].isSpace())
        ++end;
    const QStringView token = paragraph.sliced(start, end - start);
    return token.contains(u"://") || token.contains(u'@') || token.startsWith(u"www.", Qt::CaseInsensitive);
}

QString languageOf(const QString& tag)
{
    // The part before the first underscore, in lower case: "de_DE" gives "de" and "EN" gives "en".
    return tag.section(u'_', 0, 0).toLower();
}

} // namespace

SpellChecker::SpellChecker(QObject* parent) : QObject(parent) {}

SpellChecker* SpellChecker::shared()
{
    if (SpellChecker* checker = chosen())
        return checker;
    return enchant();
}

void SpellChecker::setShared(SpellChecker* checker)
{
    chosen() = checker;
}

QList<TextRange> SpellChecker::words(QStringView paragraph)
{
    QList<TextRange> list;
    if (paragraph.isEmpty())
        return list;
    const auto isWord = [&](int from, int to) {
        const QStringView word = paragraph.sliced(from, to - from);
        const bool number = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        // Capitals throughout: an acronym or a name ("CSV", "JSON"), as desktop
        // checkers leave them.
        const bool capitals = std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLower(); });
        // For example, "Tom's" passes; "CSV" has no lower-case letter, "a" is one character, and
        // "x2" has a digit, so these three are skipped.
        return word.size() > 1 && hasLetter(word) && !number && !capitals && !word.contains(u'_')
            && !inAddress(paragraph, from, to);
    };
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, paragraph.data(), int(paragraph.size()));
    int start = -1;
    // The finder stands at 0 first, which may begin a word.
    for (int at = 0; at >= 0; at = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        // A word closes at the first end boundary after a start. Resetting start keeps a boundary
        // that is both an end and a start from closing the same word twice.
        if (start >= 0 && (reasons & QTextBoundaryFinder::EndOfItem)) {
            if (isWord(start, at))
                list.append({start, at - start});
            start = -1;
        }
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = at;
    }
    return list;
}

SpellChecker::Check SpellChecker::check(QStringView paragraph)
{
    Check result;
    const int languageCount = int(languages().size());
    // With no languages, language stays -1 and nothing is marked.
    if (languageCount == 0)
        return result;
    const QList<TextRange> words = SpellChecker::words(paragraph);
    const auto wrongIn = [&](int language) {
        QList<TextRange> wrong;
        for (const TextRange& w : words) {
            if (!isCorrect(paragraph.sliced(w.location, w.length), language))
                wrong.append(w);
        }
        return wrong;
    };
    result.language = 0;
    result.misspelt = wrongIn(0);
    const qsizetype count = words.size();
    // A guess at the paragraph's language, from its words alone: only a paragraph that
    // the first language mostly rejects is tried in the others.
    if (languageCount > 1 && count >= 3 && result.misspelt.size() * 2 > count) {
        for (int language = 1; language < languageCount; ++language) {
            QList<TextRange> wrong = wrongIn(language);
            // A language must reject fewer than half the words and beat the best so far. With 4
            // wrong, 8 < 10 and 4 < 6, so it wins. A later language then needs fewer than 4.
            if (wrong.size() * 2 < count && wrong.size() < result.misspelt.size()) {
                result.language = language;
                result.misspelt = std::move(wrong);
            }
        }
    }
    return result;
}

QStringList SpellChecker::suggestions(const QString& word, int language)
{
    if (language < 0 || language >= languages().size())
        return {};
    QStringList list = guesses(word, language);
    // The word itself is removed before truncating, so up to five other words remain.
    list.removeAll(word);
    if (list.size() > suggestionCount)
        list.resize(suggestionCount);
    return list;
}

void SpellChecker::learn(const QString& word, int language)
{
    if (word.isEmpty() || language < 0 || language >= languages().size())
        return;
    addWord(word, language);
    emit wordsChanged(word);
}

void SpellChecker::ignore(const QString& word, int language)
{
    if (word.isEmpty() || language < 0 || language >= languages().size())
        return;
    ignoreWord(word, language);
    emit wordsChanged(word);
}

QString SpellChecker::ownTag(const QStringList& tags, const QSet<QString>& aliases)
{
    QStringList own;
    for (const QString& tag : tags) {
        if (!aliases.contains(tag))
            own.append(tag);
    }
    if (own.isEmpty())
        own = tags;
    for (const QString& tag : std::as_const(own)) {
        // The home region has the same code as the language: "de_DE" and "fr_FR" match, while
        // "de_AT" does not.
        if (tag.section(u'_', 1, 1).compare(languageOf(tag), Qt::CaseInsensitive) == 0)
            return tag;
    }
    for (const QString& tag : std::as_const(own)) {
        if (!tag.contains(u'_'))
            return tag;
    }
    return own.value(0);
}

QString SpellChecker::chooseLanguage(const QStringList& installed, const QStringList& desktop,
                                     const QSet<QString>& aliases)
{
    const auto find = [&](auto matches) -> QString {
        for (const QString& tag : installed) {
            if (matches(tag))
                return tag;
        }
        return {};
    };
    for (const QString& wanted : desktop) {
        const QString exact = find([&](const QString& tag) { return tag.compare(wanted, Qt::CaseInsensitive) == 0; });
        if (!exact.isEmpty())
            return exact;
        const QString language = languageOf(wanted);
        // The C and POSIX locales name no language, so they never match a dictionary by language.
        if (language.isEmpty() || language == u"c" || language == u"posix")
            continue;
        QStringList same;
        for (const QString& tag : installed) {
            if (languageOf(tag) == language)
                same.append(tag);
        }
        if (!same.isEmpty())
            return ownTag(same, aliases);
    }
    // When no desktop language is installed, en_US comes first, then any English dictionary.
    const QString american = find([](const QString& tag) { return tag.compare(u"en_US", Qt::CaseInsensitive) == 0; });
    if (!american.isEmpty())
        return american;
    return find([](const QString& tag) { return languageOf(tag) == u"en"; });
}

QStringList SpellChecker::desktopLanguages()
{
    QStringList list;
    for (QString name : QLocale::system().uiLanguages()) {
        // The locale gives names such as "de-DE", while dictionaries use "de_DE". Names that
        // become equal after this replacement are kept once.
        name.replace(u'-', u'_');
        if (!list.contains(name))
            list.append(name);
    }
    return list;
}
