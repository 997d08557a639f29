#pragma once
// Heavy headers shared by most translation units. Keep project headers out:
// a change to one of them would rebuild the whole header.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#include <QtNetwork>
#include <QtConcurrent>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
