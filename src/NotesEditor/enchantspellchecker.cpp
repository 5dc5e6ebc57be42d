/*
 * Checks spelling through the Enchant library, loading its dictionaries on a worker thread so that
 * the owner's thread never waits for them. prepare() starts the worker once; load() opens the
 * broker and fills dicts_ and tags_ side by side, and loaded(), queued back to the checker's
 * thread, joins the worker and sets ready_. After that, the `language` argument of isCorrect,
 * guesses, addWord and ignoreWord is an index into dicts_, which matches the same index in tags_.
 */
#include "enchantspellchecker.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>

#include <enchant.h>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSpelling, "app.pemby.planner.spelling")

QString languageOf(const QString& tag)
{
    return tag.section(u'_', 0, 0).toLower();
}

// Fits the callback shape of enchant_broker_list_dicts, which passes the list through `data`. A
// tag the broker reports more than once is kept only once.
void collect(const char* tag, const char*, const char*, const char*, void* data)
{
    auto* tags = static_cast<QStringList*>(data);
    const QString name = QString::fromUtf8(tag);
    if (!tags->contains(name))
        tags->append(name);
}

// The dictionaries installed under another one's name: Debian's German dictionary is
// "de_DE", with "de_BE" and "de_LU" as links to it. Enchant's Hunspell provider looks
// in these folders.
QSet<QString> aliasedDictionaries()
{
    QStringList folders;
    const QString config = qEnvironmentVariable("ENCHANT_CONFIG_DIR");
    if (!config.isEmpty())
        folders.append(config + QStringLiteral("/hunspell"));
    folders << QDir::homePath() + QStringLiteral("/.config/enchant/hunspell") << QStringLiteral("/usr/share/hunspell")
            << QStringLiteral("/usr/share/myspell") << QStringLiteral("/usr/share/myspell/dicts");
    QSet<QString> aliases;
    for (const QString& folder : std::as_const(folders)) {
        const QFileInfoList dictionaries = QDir(folder).entryInfoList({QStringLiteral("*.dic")}, QDir::Files | QDir::System);
        for (const QFileInfo& file : dictionaries) {
            if (file.isSymLink())
                aliases.insert(file.completeBaseName());
        }
    }
    return aliases;
}

} // namespace

EnchantSpellChecker::EnchantSpellChecker(QStringList desktop, QObject* parent)
    : SpellChecker(parent), desktop_(std::move(desktop))
{
}

EnchantSpellChecker::~EnchantSpellChecker()
{
    // Joining first means load() has stopped writing broker_ and dicts_ before they are freed
    // below.
    if (loader_.joinable())
        loader_.join();
    for (EnchantDict* dict : std::as_const(dicts_))
        enchant_broker_free_dict(broker_, dict);
    if (broker_)
        enchant_broker_free(broker_);
}

void EnchantSpellChecker::prepare()
{
    // A second call does nothing, so at most one worker thread ever exists.
    if (started_)
        return;
    started_ = true;
    loader_ = std::thread([this] {
        load();
        // Back on the thread the checker lives on; dropped if it is gone by then.
        QMetaObject::invokeMethod(this, [this] { loaded(); }, Qt::QueuedConnection);
    });
}

void EnchantSpellChecker::load()
{
    broker_ = enchant_broker_init();
    if (!broker_)
        return;
    QStringList installed;
    enchant_broker_list_dicts(broker_, collect, &installed);
    // Sorting puts the walk below, and each language's ofLanguage list, in tag order.
    installed.sort();
    const QSet<QString> aliases = aliasedDictionaries();
    const QString first = chooseLanguage(installed, desktop_, aliases);
    if (first.isEmpty()) {
        qCInfo(lcSpelling) << "no dictionary for" << desktop_ << "or English: spelling is not checked";
        return;
    }
    // The first language, then one dictionary for each other language there is, by
    // its own name, so that a word taught to it lands in that name's word list.
    QStringList wanted{first};
    // Example: with installed ["de_AT", "de_DE", "en_US"] and first "en_US", "de_AT" brings in
    // language "de", so ownTag picks from ["de_AT", "de_DE"]. "de_DE" is then skipped because "de"
    // is already wanted.
    for (const QString& tag : std::as_const(installed)) {
        const QString language = languageOf(tag);
        if (std::any_of(wanted.begin(), wanted.end(), [&](const QString& w) { return languageOf(w) == language; }))
            continue;
        QStringList ofLanguage;
        for (const QString& each : std::as_const(installed)) {
            if (languageOf(each) == language)
                ofLanguage.append(each);
        }
        wanted.append(ownTag(ofLanguage, aliases));
    }
    for (const QString& tag : std::as_const(wanted)) {
        EnchantDict* dict = enchant_broker_request_dict(broker_, tag.toUtf8().constData());
        // When the first dictionary fails, nothing has been appended yet, so dicts_ stays empty
        // and loaded() leaves ready_ false.
        if (!dict) {
            qCWarning(lcSpelling) << "cannot open the dictionary" << tag << enchant_broker_get_error(broker_);
            if (tag == first)
                return;
            continue;
        }
        // The two lists are appended together so that one index names the same dictionary in both.
        dicts_.append(dict);
        tags_.append(tag);
    }
}

void EnchantSpellChecker::loaded()
{
    if (loader_.joinable())
        loader_.join();
    // The worker has finished here, so dicts_ can be read on this thread.
    ready_ = !dicts_.isEmpty();
    if (ready_)
        emit wordsChanged(QString());
}

bool EnchantSpellChecker::isCorrect(QStringView word, int language)
{
    const QByteArray utf8 = word.toUtf8();
    // Negative is an error of the dictionary's: no reason to mark the word.
    return enchant_dict_check(dicts_[language], utf8.constData(), utf8.size()) <= 0;
}

QStringList EnchantSpellChecker::guesses(const QString& word, int language)
{
    const QByteArray utf8 = word.toUtf8();
    size_t count = 0;
    char** list = enchant_dict_suggest(dicts_[language], utf8.constData(), utf8.size(), &count);
    QStringList guesses;
    // At most suggestionCount + 1 guesses are kept. The whole list is freed afterwards, and it may
    // be null when count is 0.
    for (size_t i = 0; i < count && guesses.size() < suggestionCount + 1; ++i)
        guesses.append(QString::fromUtf8(list[i]));
    if (list)
        enchant_dict_free_string_list(dicts_[language], list);
    return guesses;
}

void EnchantSpellChecker::addWord(const QString& word, int language)
{
    const QByteArray utf8 = word.toUtf8();
    // The word goes into the dictionary's personal word list, which is kept beyond this run.
    enchant_dict_add(dicts_[language], utf8.constData(), utf8.size());
}

void EnchantSpellChecker::ignoreWord(const QString& word, int language)
{
    const QByteArray utf8 = word.toUtf8();
    // The word is accepted only for this dictionary's session and is not stored in a word list.
    enchant_dict_add_to_session(dicts_[language], utf8.constData(), utf8.size());
}
