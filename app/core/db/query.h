#pragma once

// Filters and orderings of the typed statements, named by row fields so that
// the table is known from the field and a field of another table does not
// compile:
//
//   auto where = eq(&CachedChannel::sourceId, id) && eq(&CachedChannel::kind, QStringLiteral("live"));
//   auto order = OrderBy<CachedChannel>{asc(&CachedChannel::position)};
//   auto later = isNotNull(&CachedChannel::addedAt) || eq(&CachedChannel::kind, QStringLiteral("live"));
//
// Every value ends up as a bound parameter; column names come only from the
// table descriptors.

#include "core/db/table_schema.h"

#include <QtGlobal>

#include <memory>
#include <type_traits>
#include <vector>

namespace morvet {

struct FilterNode {
    enum class Op { Equals, NotNull, And, Or };
    Op op = Op::Equals;
    int column = -1; // Equals, NotNull
    SqlValue value;  // Equals
    std::shared_ptr<const FilterNode> left, right; // And, Or
};

// A condition on the rows of one table; empty means every row.
template <class Row>
class Filter {
public:
    Filter() = default;
    explicit Filter(std::shared_ptr<const FilterNode> node) : m_node(std::move(node)) {}

    bool isEmpty() const { return !m_node; }
    const std::shared_ptr<const FilterNode> &node() const { return m_node; }

private:
    std::shared_ptr<const FilterNode> m_node;
};

namespace dbdetail {
template <class Row, class F>
int requireColumn(F Row::*field) {
    const int index = columnOf(field);
    Q_ASSERT_X(index >= 0, "morvet::db", "field is not a column of its table");
    return index;
}

template <class Row>
Filter<Row> combine(FilterNode::Op op, const Filter<Row> &a, const Filter<Row> &b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    auto node = std::make_shared<FilterNode>();
    node->op = op;
    node->left = a.node();
    node->right = b.node();
    return Filter<Row>(std::move(node));
}
} // namespace dbdetail

// The column equals the value ("col" = ?).
template <class Row, class T>
    requires(!dbdetail::IsOptional<T>::value)
Filter<Row> eq(T Row::*field, const std::type_identity_t<T> &value) {
    auto node = std::make_shared<FilterNode>();
    node->op = FilterNode::Op::Equals;
    node->column = dbdetail::requireColumn(field);
    node->value = toSqlValue(value);
    return Filter<Row>(std::move(node));
}

// A nullable column equals the value (a NULL never matches).
template <class Row, class T>
Filter<Row> eq(std::optional<T> Row::*field, const std::type_identity_t<T> &value) {
    auto node = std::make_shared<FilterNode>();
    node->op = FilterNode::Op::Equals;
    node->column = dbdetail::requireColumn(field);
    node->value = toSqlValue(value);
    return Filter<Row>(std::move(node));
}

// The column is not NULL.
template <class Row, class F>
Filter<Row> isNotNull(F Row::*field) {
    auto node = std::make_shared<FilterNode>();
    node->op = FilterNode::Op::NotNull;
    node->column = dbdetail::requireColumn(field);
    return Filter<Row>(std::move(node));
}

template <class Row>
Filter<Row> operator&&(const Filter<Row> &a, const Filter<Row> &b) {
    return dbdetail::combine(FilterNode::Op::And, a, b);
}

template <class Row>
Filter<Row> operator||(const Filter<Row> &a, const Filter<Row> &b) {
    return dbdetail::combine(FilterNode::Op::Or, a, b);
}

template <class Row>
struct OrderTerm {
    int column = -1;
    bool descending = false;
};

// Orderings: one or more terms, the first one deciding first.
template <class Row>
using OrderBy = std::vector<OrderTerm<Row>>;

template <class Row, class F>
OrderTerm<Row> asc(F Row::*field) {
    return {dbdetail::requireColumn(field), false};
}

template <class Row, class F>
OrderTerm<Row> desc(F Row::*field) {
    return {dbdetail::requireColumn(field), true};
}

// The column number that stands for the row id in an ordering.
inline constexpr int kRowidColumn = -2;

// The rows in the order they were written (by row id). A plain scan of the
// table gives them so, without sorting.
template <class Row>
OrderTerm<Row> inWriteOrder() {
    return {kRowidColumn, false};
}

} // namespace morvet
