#pragma once
// The model's one transition, as the model and each of its parts join it. Every
// operation brings the whole model to its new state before any change signal goes out,
// so an observer never sees half an operation; then the notice (ModelTransitions) tells
// which properties ended up different, and each of those says so once, by rank: a part
// declares where its signals go when it joins, lower ranks first and, within one, in the
// order the part declares them. Operations that call operations join the outermost
// transition. A slot that runs an operation from one of those signals starts a
// transition of its own, which emits before the rest of the first one's.

#include "modelchanges.h"

#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

class TransitionScope {
public:
    // Emits the notice; it may be the model's child, which outlives no transition.
    explicit TransitionScope(ModelTransitions& notice) : notice_(&notice) {}
    TransitionScope(const TransitionScope&) = delete;
    TransitionScope& operator=(const TransitionScope&) = delete;

    // The signals of `part` from `fromSignal` on (its first without one) go at `rank`.
    // A signal of a class that never joined is a programming error, caught in debug
    // builds: it would otherwise go out in an order nobody chose.
    void join(const QMetaObject& part, int rank, int fromSignal = 0)
    {
        ranks_.append(Rank{&part, fromSignal, rank});
    }

    // Opens the transition, or joins the one running, for the guard's life.
    class Guard {
    public:
        explicit Guard(TransitionScope& scope) : scope_(scope) { scope_.begin(); }
        ~Guard() { scope_.end(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        TransitionScope& scope_;
    };

    // What the model does as its outermost transition starts, and as it ends before any
    // signal goes out (ending the references to what left).
    void setHooks(std::function<void()> began, std::function<void()> ending)
    {
        began_ = std::move(began);
        ending_ = std::move(ending);
    }

    bool running() const { return depth_ > 0; }

    // Things a re-read found again under new ids (old to new), told with the notice.
    void followReread(const QHash<QUuid, QUuid>& ids)
    {
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            // An id followed twice in one operation ends at its last.
            for (QUuid& to : reread_) {
                if (to == it.key())
                    to = it.value();
            }
            reread_.insert(it.key(), it.value());
        }
    }

    // Stores the value; unless it is equal, the object's signal follows, at the end of
    // the transition when one runs, else at once.
    template <class C, class T>
    bool assign(C* object, T& field, const T& value, void (C::*changed)())
    {
        if (field == value)
            return false;
        replace(object, field, T(value), changed);
        return true;
    }

    // The same for a value known to differ.
    template <class C, class T>
    void replace(C* object, T& field, T&& value, void (C::*changed)())
    {
        if (depth_ == 0) {
            field = std::move(value);
            emit notice_->ended(ModelChanges({ModelChanges::Signal(changed)}));
            emit(object->*changed)();
            return;
        }
        const ModelChanges::Signal signal(changed);
        const auto same = [&](const Changed& c) { return c.signal == signal; };
        if (std::none_of(changed_.cbegin(), changed_.cend(), same)) {
            changed_.append(Changed{signal, [&field, was = field] { return !(field == was); },
                                    [object, changed] { emit(object->*changed)(); }});
        }
        field = std::move(value);
    }

private:
    struct Changed {
        ModelChanges::Signal signal;
        std::function<bool()> differs;
        std::function<void()> tell;  // emits the signal
    };
    struct Rank {
        const QMetaObject* part;
        int fromSignal;
        int rank;
    };

    void begin()
    {
        if (depth_++ == 0 && began_)
            began_();
    }

    void end()
    {
        if (depth_ == 1 && ending_)
            ending_();
        if (--depth_ > 0)
            return;
        QList<Changed> changed = std::exchange(changed_, {});
        QHash<QUuid, QUuid> reread = std::exchange(reread_, {});
        std::stable_sort(changed.begin(), changed.end(),
                         [&](const Changed& a, const Changed& b) { return order(a.signal) < order(b.signal); });
        QList<ModelChanges::Signal> differing;
        for (const Changed& c : changed) {
            if (c.differs())
                differing.append(c.signal);
        }
        if (differing.isEmpty())
            return;
        // A slot may run another operation, or even let the model go.
        const QPointer<ModelTransitions> alive(notice_);
        emit notice_->ended(ModelChanges(std::move(differing), std::move(reread)));
        for (const Changed& c : changed) {
            if (!alive)
                return;
            if (c.differs())
                c.tell();
        }
    }

    std::tuple<int, int> order(const ModelChanges::Signal& signal) const
    {
        const QMetaMethod& method = signal.method();
        const int index = method.methodIndex();
        const Rank* found = nullptr;
        for (const Rank& r : ranks_) {
            if (r.part == method.enclosingMetaObject() && r.fromSignal <= index && (!found || found->fromSignal < r.fromSignal))
                found = &r;
        }
        Q_ASSERT_X(found, "TransitionScope", "a signal of a class that never joined the transition");
        return {found ? found->rank : std::numeric_limits<int>::max(), index};
    }

    ModelTransitions* notice_;
    QList<Rank> ranks_;
    int depth_ = 0;
    QList<Changed> changed_;
    QHash<QUuid, QUuid> reread_;
    std::function<void()> began_;
    std::function<void()> ending_;
};
