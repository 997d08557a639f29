#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// Stands in for a call whose feature this build does not have yet: the first
// call of each says so in the log, later ones stay quiet.
void notThereYet(const QString &feature);

namespace not_there_yet_detail {

template<typename R>
struct EmptyAnswer {
    static R make() { return R{}; }
};

template<>
struct EmptyAnswer<void> {
    static void make() {}
};

template<typename T>
struct EmptyAnswer<QCoro::Task<T>> {
    static QCoro::Task<T> make() { co_return T{}; }
};

template<>
struct EmptyAnswer<QCoro::Task<void>> {
    static QCoro::Task<void> make() { co_return; }
};

} // namespace not_there_yet_detail

// A slot's stand-in: says once that `feature` is not there yet and answers
// the empty value (nothing, false, 0, none, no widget).
template<typename R, typename... Args>
void fillWithStandIn(std::function<R(Args...)> &slot, const QString &feature)
{
    slot = [feature](Args...) -> R {
        notThereYet(feature);
        return not_there_yet_detail::EmptyAnswer<R>::make();
    };
}

} // namespace orvane
