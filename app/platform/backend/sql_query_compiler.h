#pragma once

#include "app/platform/backend/query.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <variant>
#include <vector>

namespace orvane {

// A query of the embedded store as one SQL statement over its tables: the
// statement text depends only on the query's shape (how many filters, which
// operators, how many orderings); every path, field name and value is a
// bound parameter.
struct CompiledQuery {
    using Binding = std::variant<qint64, QByteArray, QString>; // integer, blob, text

    QByteArray sql;
    std::vector<Binding> bindings;
    // The effective orderings; result column 3 + i holds the sort key of
    // ordering i (the document id's UTF-8 bytes for the id ordering).
    std::vector<QueryOrder> orders;
};

class SqlQueryCompiler {
public:
    // Columns of every compiled query, in this order.
    enum Column { NameColumn = 0, DataColumn = 1, VersionColumn = 2, FirstSortColumn = 3 };

    // `onlyIds`, when given, narrows the result to those documents and drops
    // the limit: a live query uses it to look at just the documents a write
    // touched.
    // `pathId` gives the stored number of a field path (-1 when no document
    // has ever had that field, which then matches nothing).
    static CompiledQuery compile(const Query &query, qint64 collectionId,
                                 const std::function<qint64(const FieldPath &)> &pathId,
                                 const QStringList *onlyIds = nullptr);
};

} // namespace orvane
