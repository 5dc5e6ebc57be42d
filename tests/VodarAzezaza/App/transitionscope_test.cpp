// The one transition the model and its parts join: nothing goes out before the whole
// operation is done, and what goes out comes in the ranks the parts declared.
#include "transitionscope.h"

#include <gtest/gtest.h>

namespace {

class Front : public QObject {
    Q_OBJECT
public:
    int a = 0;
    int b = 0;
signals:
    void aChanged();
    void bChanged();
};

class Back : public QObject {
    Q_OBJECT
public:
    QString c;
signals:
    void cChanged();
};

struct Heard {
    QList<QByteArray> notices;  // the signals the notices named
    QList<QByteArray> signalsHeard;  // the signals as they went out
};

struct Scope {
    ModelTransitions notice;
    TransitionScope scope{notice};
    Front front;
    Back back;
    Heard heard;

    Scope()
    {
        // The back part joins first but goes last; the front's b goes after the back.
        scope.join(Back::staticMetaObject, 20);
        scope.join(Front::staticMetaObject, 10);
        scope.join(Front::staticMetaObject, 30, QMetaMethod::fromSignal(&Front::bChanged).methodIndex());
        QObject::connect(&notice, &ModelTransitions::ended, [this](const ModelChanges& changes) {
            for (const ModelChanges::Signal& s : changes.changed())
                heard.notices.append(s.name());
        });
        QObject::connect(&front, &Front::aChanged, [this] { heard.signalsHeard.append("aChanged"); });
        QObject::connect(&front, &Front::bChanged, [this] { heard.signalsHeard.append("bChanged"); });
        QObject::connect(&back, &Back::cChanged, [this] { heard.signalsHeard.append("cChanged"); });
    }
};

TEST(TransitionScope, SignalsWaitForTheOutermostEndAndGoOutInTheDeclaredRanks)
{
    Scope s;
    {
        const TransitionScope::Guard outer(s.scope);
        s.scope.assign(&s.front, s.front.b, 1, &Front::bChanged);
        {
            const TransitionScope::Guard inner(s.scope);
            s.scope.assign(&s.back, s.back.c, QStringLiteral("x"), &Back::cChanged);
            s.scope.assign(&s.front, s.front.a, 2, &Front::aChanged);
        }
        EXPECT_TRUE(s.heard.notices.isEmpty()) << "an inner operation joins the outer one";
        EXPECT_TRUE(s.heard.signalsHeard.isEmpty());
        EXPECT_EQ(s.front.a, 2) << "the state is new at once";
    }
    const QList<QByteArray> ranked{"aChanged", "cChanged", "bChanged"};
    EXPECT_EQ(s.heard.notices, ranked);
    EXPECT_EQ(s.heard.signalsHeard, ranked);
}

TEST(TransitionScope, OnlyWhatEndsUpDifferentIsTold)
{
    Scope s;
    {
        const TransitionScope::Guard t(s.scope);
        s.scope.assign(&s.front, s.front.a, 5, &Front::aChanged);
        s.scope.assign(&s.front, s.front.a, 0, &Front::aChanged);  // back where it began
        s.scope.assign(&s.front, s.front.b, 1, &Front::bChanged);
        s.scope.assign(&s.front, s.front.b, 2, &Front::bChanged);
        EXPECT_FALSE(s.scope.assign(&s.front, s.front.b, 2, &Front::bChanged)) << "an equal value is no change";
    }
    EXPECT_EQ(s.heard.notices, QList<QByteArray>{"bChanged"});
    EXPECT_EQ(s.heard.signalsHeard, QList<QByteArray>{"bChanged"}) << "once, for two changes";

    // No transition running, nothing with nothing to tell.
    s.heard = {};
    { const TransitionScope::Guard t(s.scope); }
    EXPECT_TRUE(s.heard.notices.isEmpty());
    s.scope.assign(&s.back, s.back.c, QStringLiteral("now"), &Back::cChanged);
    EXPECT_EQ(s.heard.notices, QList<QByteArray>{"cChanged"}) << "outside a transition, at once";
    EXPECT_EQ(s.heard.signalsHeard, QList<QByteArray>{"cChanged"});
}

TEST(TransitionScope, TheHooksFrameTheOutermostTransitionOnly)
{
    Scope s;
    QList<QByteArray> steps;
    s.scope.setHooks([&] { steps.append("began"); }, [&] {
        steps.append("ending");
        // What the model does at the end joins the transition that ends.
        s.scope.assign(&s.front, s.front.a, 7, &Front::aChanged);
    });
    {
        const TransitionScope::Guard outer(s.scope);
        const TransitionScope::Guard inner(s.scope);
        EXPECT_TRUE(s.scope.running());
    }
    EXPECT_FALSE(s.scope.running());
    EXPECT_EQ(steps, (QList<QByteArray>{"began", "ending"}));
    EXPECT_EQ(s.heard.notices, QList<QByteArray>{"aChanged"});
}

} // namespace

#include "transitionscope_test.moc"
