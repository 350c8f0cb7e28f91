// Lists of a struct's fields by member pointer, and the copies that walk them. A record that
// another thread needs a copy of keeps its list next to it, checked against the record's field
// count at compile time: a new field is added there, and every copy follows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace qorv::util {

// Fields of one struct, by member pointer.
template <auto... Members>
struct FieldList {
  static constexpr std::size_t size = sizeof...(Members);
  // f(member pointer) for every field, in list order.
  template <typename F>
  static constexpr void for_each(F&& f) {
    (f(Members), ...);
  }
};

// A count field and the std::array fields whose first `count` elements are in use (the count
// held to 0 .. the arrays' size).
template <auto Count, auto... Arrays>
struct CountedFields {
  static constexpr std::size_t size = 1 + sizeof...(Arrays);
};

namespace detail {

template <typename S, typename M>
M member_type(M S::*);
template <typename S, typename M>
S struct_type(M S::*);
template <auto Member>
using MemberType = decltype(detail::member_type(Member));
template <auto Member>
using StructType = decltype(detail::struct_type(Member));
template <auto First, auto...>
inline constexpr auto kFirst = First;

// Converts to any type: a brace list of n of them initialises an aggregate of at least n fields
// (implicitly, which is its purpose). Never defined: used in unevaluated brace lists only.
struct AnyField {
  template <typename T>
  operator T() const;  // NOLINT(google-explicit-constructor)
};

template <typename T, std::size_t... I>
constexpr bool initialisable(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyField{})...}; };
}

}  // namespace detail

// Fields of an aggregate: a std::array or struct field counts once (a C array field would count
// once per element).
template <typename T, std::size_t N = 0>
consteval std::size_t field_count() {
  static_assert(std::is_aggregate_v<T>, "fields are counted of an aggregate");
  if constexpr (detail::initialisable<T>(std::make_index_sequence<N + 1>{})) {
    return field_count<T, N + 1>();
  } else {
    return N;
  }
}

// from.*m to to.*m for every listed field.
template <auto... Members, typename S>
void copy_fields(FieldList<Members...>, const S& from, S& to) {
  ((to.*Members = from.*Members), ...);
}

// Element i of every counted array of `from` to element j of `to`'s.
template <auto Count, auto... Arrays, typename S>
void copy_element(CountedFields<Count, Arrays...>, const S& from, std::size_t i, S& to,
                  std::size_t j) {
  (((to.*Arrays)[j] = (from.*Arrays)[i]), ...);
}

// The values of listed fields, kept apart from their struct.
template <typename Fields>
class FieldsCopy;

template <auto... Members>
class FieldsCopy<FieldList<Members...>> {
 public:
  using Struct = detail::StructType<detail::kFirst<Members...>>;
  static_assert((std::is_same_v<detail::StructType<Members>, Struct> && ...),
                "the fields are fields of one struct");

  void keep(const Struct& from) { keep_all(from, std::index_sequence_for<decltype(Members)...>{}); }
  void restore(Struct& to) const {
    restore_all(to, std::index_sequence_for<decltype(Members)...>{});
  }

 private:
  template <std::size_t... I>
  void keep_all(const Struct& from, std::index_sequence<I...>) {
    ((std::get<I>(values_) = from.*Members), ...);
  }
  template <std::size_t... I>
  void restore_all(Struct& to, std::index_sequence<I...>) const {
    ((to.*Members = std::get<I>(values_)), ...);
  }

  std::tuple<detail::MemberType<Members>...> values_{};
};

// The elements in use of counted arrays, and the count, kept apart from their struct; the vectors
// keep their capacity from one use to the next.
template <typename Fields>
class CountedCopy;

template <auto Count, auto... Arrays>
class CountedCopy<CountedFields<Count, Arrays...>> {
 public:
  using Struct = detail::StructType<Count>;
  static_assert((std::is_same_v<detail::StructType<Arrays>, Struct> && ...),
                "the count and the arrays are fields of one struct");
  static constexpr std::size_t kExtent =
      std::tuple_size_v<detail::MemberType<detail::kFirst<Arrays...>>>;
  static_assert(((std::tuple_size_v<detail::MemberType<Arrays>> == kExtent) && ...),
                "the counted arrays are of one size");

  void keep(const Struct& from) {
    count_ = from.*Count;
    const auto n = static_cast<std::ptrdiff_t>(
        std::clamp<long long>(count_, 0, static_cast<long long>(kExtent)));
    keep_columns(from, n, std::index_sequence_for<decltype(Arrays)...>{});
  }
  // The count as kept, and the elements in use; those beyond stay as they are.
  void restore(Struct& to) const {
    to.*Count = count_;
    restore_columns(to, std::index_sequence_for<decltype(Arrays)...>{});
  }

 private:
  template <std::size_t... I>
  void keep_columns(const Struct& from, std::ptrdiff_t n, std::index_sequence<I...>) {
    (std::get<I>(columns_).assign((from.*Arrays).begin(), std::next((from.*Arrays).begin(), n)),
     ...);
  }
  template <std::size_t... I>
  void restore_columns(Struct& to, std::index_sequence<I...>) const {
    (std::copy(std::get<I>(columns_).begin(), std::get<I>(columns_).end(), (to.*Arrays).begin()),
     ...);
  }

  detail::MemberType<Count> count_{};
  std::tuple<std::vector<typename detail::MemberType<Arrays>::value_type>...> columns_;
};

// One element (one row) of every listed array field, kept apart from its struct.
template <typename Fields>
class RowCopy;

template <auto... Arrays>
class RowCopy<FieldList<Arrays...>> {
 public:
  using Struct = detail::StructType<detail::kFirst<Arrays...>>;
  static_assert((std::is_same_v<detail::StructType<Arrays>, Struct> && ...),
                "the arrays are fields of one struct");

  // Row `row` (0-based, within every array).
  void keep(const Struct& from, std::size_t row) {
    keep_rows(from, row, std::index_sequence_for<decltype(Arrays)...>{});
  }
  void restore(Struct& to, std::size_t row) const {
    restore_rows(to, row, std::index_sequence_for<decltype(Arrays)...>{});
  }

 private:
  template <std::size_t... I>
  void keep_rows(const Struct& from, std::size_t row, std::index_sequence<I...>) {
    ((std::get<I>(rows_) = (from.*Arrays)[row]), ...);
  }
  template <std::size_t... I>
  void restore_rows(Struct& to, std::size_t row, std::index_sequence<I...>) const {
    (((to.*Arrays)[row] = std::get<I>(rows_)), ...);
  }

  std::tuple<typename detail::MemberType<Arrays>::value_type...> rows_{};
};

}  // namespace qorv::util
