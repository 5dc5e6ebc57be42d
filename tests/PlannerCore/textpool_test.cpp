#include "textpool.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Texts of every length up to past the longest that shares a block, enough of them to
// fill many blocks.
QStringList manyTexts()
{
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts.append(QString(i % 300, QChar(u'a' + i % 26)) + QString::number(i));
    return texts;
}

void expectSame(const QList<QString>& made, const QStringList& texts)
{
    ASSERT_EQ(made.size(), texts.size());
    for (qsizetype i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i], texts[i]) << i;
        ASSERT_EQ(made[i].utf16()[made[i].size()], u'\0') << i;
    }
}

} // namespace

// Each text is a string of its own: it reads as made, ends in a null character, and a
// change to it, however made, leaves every other text of its block as it was.
TEST(TextPoolTest, TextsStayTheirOwnWhateverHappensBesideThem)
{
    QStringList texts = manyTexts();
    QList<QString> made;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        made.append(i % 2 ? pemby::TextPool::copy(QStringView(texts[i]))
                          : pemby::TextPool::make(texts[i].size() + 5, [&](QChar* out) {
                                return std::copy(texts[i].begin(), texts[i].end(), out);
                            }));
    }
    expectSame(made, texts);
    EXPECT_TRUE(pemby::TextPool::copy(u"").isEmpty());

    // Every third text changed in place, grown or cut; every fifth let go of.
    for (qsizetype i = 0; i < made.size(); i += 3) {
        switch (i % 4) {
        case 0: made[i].append(u"+grown"); texts[i].append(u"+grown"); break;
        case 1: made[i].data()[0] = u'#'; texts[i].data()[0] = u'#'; break;
        case 2: made[i].truncate(1); texts[i].truncate(1); break;
        default: made[i].squeeze(); break;
        }
    }
    for (qsizetype i = 0; i < made.size(); i += 5) {
        made[i] = QString();
        texts[i] = QString();
    }
    expectSame(made, texts);

    // The last text left of its block may change where it stands.
    QList<QString> alone;
    for (qsizetype i = 0; i < made.size(); i += 40)
        alone.append(made[i]);
    made.clear();
    for (QString& text : alone) {
        const QString before = text;
        text.append(QString(50, u'x'));
        EXPECT_EQ(text, before + QString(50, u'x'));
    }
}

// Texts made on threads of their own outlive the threads and their blocks.
TEST(TextPoolTest, TextsOutliveTheThreadsThatMadeThem)
{
    const QStringList texts = manyTexts();
    QList<QList<QString>> made(4);
    std::vector<std::thread> threads;
    for (qsizetype t = 0; t < made.size(); ++t) {
        threads.emplace_back([&, t] {
            for (const QString& text : texts)
                made[t].append(pemby::TextPool::copy(QStringView(text)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const QList<QString>& each : made)
        expectSame(each, texts);
}

// The reader's copy, at every length around each way it copies and at both alignments:
// exactly the text, and nothing after it.
TEST(TextPoolTest, CopyCharsWritesTheTextAndNothingElse)
{
    QString source;
    for (int i = 0; i < 320; ++i)
        source.append(QChar(char16_t(0x41 + i % 50 + (i % 7 == 0 ? 0x400 : 0))));
    for (const qsizetype offset : {0, 1}) {
        for (qsizetype size = 0; size <= 300; ++size) {
            const QStringView text = QStringView(source).sliced(offset, size);
            QString buffer(size + 16, u'~');
            QChar* const out = buffer.data() + offset;
            const QChar* const end = pemby::copyChars(text, out);
            ASSERT_EQ(end, out + size) << size;
            ASSERT_EQ(QStringView(out, size), text) << size;
            ASSERT_EQ(QStringView(buffer).first(offset), QString(offset, u'~')) << size;
            ASSERT_EQ(QStringView(buffer).sliced(offset + size), QString(16 - offset, u'~')) << size;
        }
    }
}
